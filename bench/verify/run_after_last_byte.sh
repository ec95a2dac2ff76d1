#!/usr/bin/env bash
# The wait after the last byte of a signed download: a random update served by update-server on
# 127.0.0.1, signed with tools/sign-update, downloaded and checked by bench_after_last_byte.
# Usage: bench/verify/run_after_last_byte.sh [BUILD_DIR] [SIZE_MIB] [REPS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
mib=${2:-512}
reps=${3:-5}
# shellcheck source=../served_file.sh
source "$here/../served_file.sh"
bench_served_file "$build" "$mib" update.zip
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
"$here/../../tools/sign-update" --key "$work/key.sec" --version 4.6.0.3 "$file" >/dev/null
bench_start_server
echo "file: ${mib} MiB"
"$build/bench/verify/bench_after_last_byte" --url "$url" --size "$((mib * 1024 * 1024))" \
  --dir "$work/out" --sig "$file.minisig" --pub "$work/key.pub" --name update.zip \
  --version 4.6.0.3 --reps "$reps"
