#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  g++ clang cmake ninja-build pkg-config ccache git patch \
  juce-modules-source fst-dev libtag1-dev \
  libflac-dev libvorbis-dev libogg-dev libasound2-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev \
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  ffmpeg libavformat-dev libavcodec-dev libswresample-dev libavutil-dev \
  libebur128-dev libsamplerate0-dev libfftw3-dev \
  fonts-lato fonts-firacode fonts-dejavu-core \
  xvfb xauth x11-utils libgl1-mesa-dri locales \
  libclang-rt-14-dev \
  lsp-plugins-vst >/dev/null # the peer analyser of bench/whole_process.sh
