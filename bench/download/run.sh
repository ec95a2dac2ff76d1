#!/usr/bin/env bash
# Download benchmark: builds a file under /tmp, serves it with update-server on 127.0.0.1 and
# runs bench_download. Usage: bench/download/run.sh [BUILD_DIR] [SIZE_MIB] [REPS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
mib=${2:-512}
reps=${3:-5}
# shellcheck source=../served_file.sh
source "$here/../served_file.sh"
bench_served_file "$build" "$mib" big.bin
bench_start_server
"$build/bench/download/bench_download" --url "$url" --size "$((mib * 1024 * 1024))" \
  --dir "$work/out" --reps "$reps"
