#!/usr/bin/env bash
# Download benchmark: builds a file under /tmp, serves it with update-server on 127.0.0.1 and
# runs bench_download. Usage: bench/download/run.sh [BUILD_DIR] [SIZE_MIB] [REPS]
set -euo pipefail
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
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/root/primary/files/big.bin"
"$build/tools/update-server/update-server" --root "$work/root" --port-file "$work/port" >/dev/null &
server_pid=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
port=$(cat "$work/port")
url="http://127.0.0.1:$port/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=big.bin&TToken=patcher-3-57"
"$build/bench/download/bench_download" --url "$url" --size "$((mib * 1024 * 1024))" \
  --dir "$work/out" --reps "$reps"
