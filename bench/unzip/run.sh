#!/usr/bin/env bash
# TMiniZip (bench_unzip) against `unzip -o -q` and `bsdtar -xf` on three archives:
# (a) one 256 MiB compressible file, (b) 5,000 files of 4-16 KiB in nested folders,
# (c) one 256 MiB incompressible file. Same archive for all, a fresh destination per run
# (removed and synced outside the timing), tools alternating in rotating order, medians of
# the wall time and of the CPU time (user + system, 10 ms resolution; steadier on a shared
# machine). Then the peak resident memory of ours on each archive beside a one-byte member.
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

command_for() { # tool archive destination -> cmd[]
  case $1 in
    ours) cmd=("$ours" "$2" "$3") ;;
    unzip) cmd=(unzip -o -q "$2" -d "$3") ;;
    bsdtar) cmd=(bsdtar -xf "$2" -C "$3") ;;
  esac
}

tools=(ours unzip bsdtar)
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
report() { # label archive ours unzip bsdtar
  awk -v l="$1" -v n="$2" -v o="$3" -v u="$4" -v b="$5" \
    'BEGIN {printf "%-5s %-7s %9.3f %9.3f %9.3f %11.2f %12.2f\n", l, n, o, u, b, o / u, o / b}'
}
printf '%-5s %-7s %9s %9s %9s %11s %12s\n' time archive ours_s unzip_s bsdtar_s ours/unzip ours/bsdtar
for name in big small random; do
  archive=$scratch/$name.zip
  declare -A wall=() cpu=()
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 3; k++)); do
      tool=${tools[$(((r + k) % 3))]}
      dest=$scratch/dest
      rm -rf "$dest"; mkdir "$dest"; sync
      command_for "$tool" "$archive" "$dest"
      start=$(date +%s%N)
      /usr/bin/time -f '%U %S' -o "$scratch/time" "${cmd[@]}"
      end=$(date +%s%N)
      read -r u s <"$scratch/time"
      wall[$tool]+="$(awk -v ns=$((end - start)) 'BEGIN {printf "%.4f", ns / 1e9}') "
      cpu[$tool]+="$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}') "
    done
  done
  rm -rf "$scratch/dest"
  report wall "$name" "$(median <<<"${wall[ours]}")" "$(median <<<"${wall[unzip]}")" "$(median <<<"${wall[bsdtar]}")"
  report cpu "$name" "$(median <<<"${cpu[ours]}")" "$(median <<<"${cpu[unzip]}")" "$(median <<<"${cpu[bsdtar]}")"
  unset wall cpu
done

# Peak resident memory (KiB): what our extraction adds over extracting one tiny member.
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").writestr("tiny.txt", "x")' \
  "$scratch/tiny.zip"
peak() { # archive -> KiB
  rm -rf "$scratch/dest"; mkdir "$scratch/dest"
  /usr/bin/time -f '%M' -o "$scratch/rss" "$ours" "$1" "$scratch/dest"
  cat "$scratch/rss"
}
base=$(peak "$scratch/tiny.zip")
printf '%-5s %-7s %9s %9s\n' rss archive peak_kib growth_kib
for name in big small random; do
  kib=$(peak "$scratch/$name.zip")
  printf '%-5s %-7s %9d %9d\n' rss "$name" "$kib" $((kib - base))
done
rm -rf "$scratch/dest"
