#!/usr/bin/env bash
# Verification benchmark: a random update file under /tmp, a key and a prehashed signature
# made with minisign, then bench_verify (VerifyFile against `minisign -V -H`, same run).
# Usage: bench/verify/run.sh [BUILD_DIR] [SIZE_MIB] [REPS]
set -euo pipefail
build=${1:-build}
mib=${2:-512}
reps=${3:-5}
work=$(mktemp -d /tmp/vxbench-XXXXXX)
trap 'rm -rf "$work"' EXIT

head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/update.bin"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
minisign -S -s "$work/key.sec" -m "$work/update.bin" -t "bench ${mib} MiB" >/dev/null
echo "file: ${mib} MiB"
"$build/bench/verify/bench_verify" --file "$work/update.bin" --sig "$work/update.bin.minisig" \
  --pub "$work/key.pub" --reps "$reps"
