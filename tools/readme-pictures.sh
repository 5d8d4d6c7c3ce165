#!/usr/bin/env bash
# Draws the README's pictures from the real editor: the test host opens the built VST3 under an
# X server of its own with a state of two reference tracks and plays a generated mix into it in
# real time, as a DAW would, then pictures the playback page and the spectrum page at 100 %.
#   tools/readme-pictures.sh [OUTPUT_FOLDER]   (default docs/images)
# Needs a Release build in build/ (or BUILD_DIR) with the VST3 and korvidan-host, ffmpeg and perl.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-$root/docs/images}" && cd "${1:-$root/docs/images}" && pwd)"
host="$build/tools/host/korvidan-host"
vst3="$build/Korvidan_artefacts/Release/VST3/ZARVO Korvidan.vst3"
for needed in "$host" "$vst3"; do
  [ -e "$needed" ] || { echo "missing $needed: build first (bash tools/build.sh)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The plug-in reads and writes its settings, presets and log in folders of their own here, so
# the pictures show the defaults and not whoever runs this.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

rate=48000
ffmpeg_quiet=(ffmpeg -hide_banner -loglevel error -y)

# Programme-like audio: a kick, a bass note and its chord (detuned a little between the
# channels), and pink noise pulsing in eighth notes, all scaled by a level expression of t.
song() { # output file, sample rate, seconds, root frequency, level, ffmpeg output arguments...
  local file="$1" r="$2" seconds="$3" f="$4" level="$5" beat=0.469
  shift 5
  local kick="0.45*exp(-mod(t,$beat)*16)*sin(2*PI*(50+80*exp(-mod(t,$beat)*40))*t)"
  local left="0.16*sin(2*PI*$f*t)+0.05*(sin(2*PI*$f*4*t)+sin(2*PI*$f*5.04*t)+sin(2*PI*$f*6*t)+0.5*sin(2*PI*$f*16*t))"
  local right="0.16*sin(2*PI*$f*t)+0.05*(sin(2*PI*$f*4.01*t)+sin(2*PI*$f*5.05*t)+sin(2*PI*$f*6.02*t)+0.5*sin(2*PI*$f*16.1*t))"
  "${ffmpeg_quiet[@]}" -f lavfi -i "aevalsrc=exprs='$level*($kick+$left)|$level*($kick+$right)':s=$r:d=$seconds" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.12:seed=1:s=$r:d=$seconds" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.12:seed=2:s=$r:d=$seconds" \
    -filter_complex "[1][2]join=inputs=2:channel_layout=stereo,lowpass=f=12000,\
volume='$level*(0.35+0.65*exp(-mod(t,$beat/2)*14))':eval=frame[noise];[0][noise]amix=inputs=2:normalize=0" \
    -ac 2 "$@" "$file"
}

# The mix (stream A): 11 s.
song "$work/mix.wav" "$rate" 11 55 1 -c:a pcm_s16le

# Two references of 90 s at 44.1 kHz with a song's sections (quiet intro, verses, louder
# choruses, fade-out), in another key each.
sections='(0.35+0.3*between(t,12,90)+0.35*(between(t,32,52)+between(t,66,84)))*min(1,(90-t)/6)'
song "$work/First Reference.wav" 44100 90 49 "$sections" -c:a pcm_s16le \
  -metadata title="First Reference" -metadata artist="Generated signal"
song "$work/Second Reference.flac" 44100 90 58.27 "$sections" -sample_fmt s16 \
  -metadata title="Second Reference" -metadata artist="Generated signal"

# The plug-in's own default state, with the two tracks, two cues and a loop on the first track,
# and the analysis pages showing both streams layered.
"${ffmpeg_quiet[@]}" -f lavfi -i "anullsrc=r=$rate:cl=stereo" -t 0.1 -c:a pcm_s16le "$work/silence.wav"
"$host" render "$vst3" "$work/silence.wav" "$work/out.wav" --state-out "$work/default.state" >/dev/null
# The VST3 wrapper wraps the plug-in's own block ("VC2!", byte count, text) in a chunk of its own.
start="$(grep -obUa 'VC2!' "$work/default.state" | head -1 | cut -d: -f1)"
length="$(od -An -tu4 -j $((start + 4)) -N4 "$work/default.state" | tr -d ' ')"
tail -c +$((start + 9)) "$work/default.state" | head -c "$length" | tr -d '\0' >"$work/default.xml"

FIRST="$work/First Reference.wav" SECOND="$work/Second Reference.flac" perl -0pe '
  my $samples = qq(<Sample index="0" path="$ENV{FIRST}"/><Sample index="1" path="$ENV{SECOND}"/>);
  s{<SampleManager\s*/>}{<SampleManager>$samples</SampleManager>} or s{<SampleManager>}{<SampleManager>$samples};
  s{(name="Analyser Stream Layout" mapped=")[^"]*}{${1}2};
  my %first = ("Cue 1 Active" => 1, "Cue 1 Frame" => 15 * 44100, "Cue 2 Active" => 1, "Cue 2 Frame" => 32 * 44100,
               "Cue 2 Loop Set" => 1, "Cue 2 Loop" => 1, "Cue 2 Loop Frame" => 52 * 44100,
               "Selected Cue" => 1);
  s{(<Track0>.*?</Track0>)}{ my $t = $1; $t =~ s{(name="\Q$_\E" mapped=")[^"]*}{$1$first{$_}} for keys %first; $t }se;
' "$work/default.xml" >"$work/two-tracks.xml"
grep -q 'Second Reference' "$work/two-tracks.xml" || { echo "could not add the tracks to the state" >&2; exit 1; }

# The state block as the plug-in writes it: "VC2!", the byte count (little-endian), the text.
{
  printf 'VC2!'
  n=$(($(wc -c <"$work/two-tracks.xml") + 1))
  printf "\\$(printf %03o $((n & 255)))\\$(printf %03o $((n >> 8 & 255)))\\$(printf %03o $((n >> 16 & 255)))\\$(printf %03o $((n >> 24 & 255)))"
  cat "$work/two-tracks.xml"
  printf '\0'
} >"$work/two-tracks.state"

# B selected and playing with the host's transport; the playback page pictured after 5 s, the
# spectrum page 4.5 s after it is turned up.
bash "$root/tools/xvfb-shard.sh" 1280x1024x24 "$host" editor "$vst3" "$work/end.png" \
  --state-in "$work/two-tracks.state" --input "$work/mix.wav" --playing \
  --param "UI Scale=Normal" --param "AB Switch=B" --param "Selected Tab=Playback" \
  --picture-at "5:$work/playback.png" --param-at "5.5:Selected Tab=Spectrum" --picture-at "10:$work/spectrum.png" \
  --timeout 120

# The README keeps its pictures small.
for page in playback spectrum; do
  bytes="$(wc -c <"$work/$page.png")"
  [ "$bytes" -lt 204800 ] || { echo "$page.png is $bytes bytes, over 200 KB" >&2; exit 1; }
  cp "$work/$page.png" "$out/$page.png"
  echo "$out/$page.png: $bytes bytes"
done
