#!/usr/bin/env bash
# The wait after the last byte of a signed download: a random update served by update-server on
# 127.0.0.1, signed with tools/sign-update, downloaded and checked by bench_after_last_byte.
# Usage: bench/verify/run_after_last_byte.sh [BUILD_DIR] [SIZE_MIB] [REPS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
mib=${2:-512}
reps=${3:-5}
work=$(mktemp -d /tmp/vxbench-XXXXXX)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root/primary/files" "$work/out"
echo quilmar > "$work/root/primary/password.txt"
file="$work/root/primary/files/update.zip"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$file"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
"$here/../../tools/sign-update" --key "$work/key.sec" --version 4.6.0.3 "$file" >/dev/null
"$build/tools/update-server/update-server" --root "$work/root" --port-file "$work/port" >/dev/null &
server_pid=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
port=$(cat "$work/port")
url="http://127.0.0.1:$port/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=update.zip&TToken=patcher-3-57"
echo "file: ${mib} MiB"
"$build/bench/verify/bench_after_last_byte" --url "$url" --size "$((mib * 1024 * 1024))" \
  --dir "$work/out" --sig "$file.minisig" --pub "$work/key.pub" --name update.zip \
  --version 4.6.0.3 --reps "$reps"
