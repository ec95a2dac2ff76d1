#!/usr/bin/env bash
# TMiniZip (bench_unzip) against `unzip -o -q` and `bsdtar -xf` on three archives:
# (a) one 256 MiB compressible file, (b) 5,000 files of 4-16 KiB in nested folders,
# (c) one 256 MiB incompressible file. Same archive for all, a fresh destination per run
# (removed and synced outside the timing), tools alternating in rotating order, medians.
# usage: bench/unzip/run.sh [BUILD_DIR] [ROUNDS] [MIB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rounds=${2:-7}
mib=${3:-256}
ours=$(cd "$build" && pwd)/bench/unzip/bench_unzip
[ -x "$ours" ] || { echo "build bench_unzip first ($ours)" >&2; exit 1; }

scratch=$(mktemp -d /tmp/vx_bench_unzip.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

python3 "$here/make_archives.py" "$scratch" "$mib"
for name in big small random; do
  (cd "$scratch/src-$name" && zip -q -r "$scratch/$name.zip" .)
  rm -rf "$scratch/src-$name"
done

extract() { # tool archive destination
  case $1 in
    ours) "$ours" "$2" "$3" ;;
    unzip) unzip -o -q "$2" -d "$3" ;;
    bsdtar) bsdtar -xf "$2" -C "$3" ;;
  esac
}

tools=(ours unzip bsdtar)
printf '%-8s %10s %10s %10s %12s %12s\n' archive ours_s unzip_s bsdtar_s ours/unzip ours/bsdtar
for name in big small random; do
  archive=$scratch/$name.zip
  declare -A times=()
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 3; k++)); do
      tool=${tools[$(((r + k) % 3))]}
      dest=$scratch/dest
      rm -rf "$dest"; mkdir "$dest"; sync
      start=$(date +%s%N)
      extract "$tool" "$archive" "$dest"
      end=$(date +%s%N)
      times[$tool]+="$(((end - start) / 1000)) "
    done
  done
  rm -rf "$scratch/dest"
  median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)] / 1e6}'; }
  o=$(median <<<"${times[ours]}"); u=$(median <<<"${times[unzip]}"); b=$(median <<<"${times[bsdtar]}")
  awk -v n="$name" -v o="$o" -v u="$u" -v b="$b" \
    'BEGIN {printf "%-8s %10.3f %10.3f %10.3f %12.2f %12.2f\n", n, o, u, b, o / u, o / b}'
  unset times
done
