#!/usr/bin/env bash
# Writes the seed pictures of the jpeg fuzz target into fuzz/seeds/jpeg/ (run once; the files
# are committed). Each is a small JPEG behind one option byte (see jpeg.cpp): baseline colour,
# progressive, grey, CMYK with the Adobe marker, restart markers and 4:2:0 subsampling.
set -euo pipefail
out="$(dirname "$0")/seeds/jpeg"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
seed() { # option-byte name convert-arguments...
    local opt=$1 name=$2
    shift 2
    convert -size 24x16 "$@" "$tmp/p.jpg"
    { printf "\\x$opt"; cat "$tmp/p.jpg"; } >"$out/$name.bin"
}
seed 00 baseline gradient:red-blue -quality 80
seed 05 progressive-half-grey plasma:fractal -seed 7 -interlace JPEG
seed 0f grey-eighth-8bit gradient:white-black -colorspace Gray
seed 08 cmyk-8bit gradient:yellow-cyan -colorspace CMYK
seed 13 restart-420-fast gradient:green-white -define jpeg:restart-interval=1 -sampling-factor 2x2
