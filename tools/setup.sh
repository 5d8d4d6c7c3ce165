#!/usr/bin/env bash
# Installs every package, builds Release and installs the plug-ins where Linux hosts look:
# ~/.vst3 (VST3 bundle) and ~/.vst (VST2 shared object).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" "$root/build"
art="$root/build/Korvidan_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/ZARVO Korvidan.vst3"
cp -a "$art/VST3/ZARVO Korvidan.vst3" "$HOME/.vst3/"
cp -a "$art/VST/libZARVO Korvidan.so" "$HOME/.vst/ZARVO Korvidan.so"
echo "Installed: $HOME/.vst3/ZARVO Korvidan.vst3 and $HOME/.vst/ZARVO Korvidan.so"
