#!/usr/bin/env bash
# Rebuilds the PE fixtures from their resource scripts with Debian's mingw-w64 binutils
# (binutils-mingw-w64-x86-64). Not run by the build: the .exe files are checked in.
#
# What the Windows API reports for them was taken once with verquery.c
# (x86_64-w64-mingw32-gcc -municode -o verquery.exe verquery.c -lversion, run under wine):
#   named_and_id1.exe 4.6.0.3
#   only_id2.exe ? (error 1812, no version resource found)
#   two_languages.exe 9.0.0.9
#   neutral_and_english.exe 1.0.0.1
# test_pe_version.cpp holds these values.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
x86_64-w64-mingw32-as -o "$tmp/entry.o" entry.s
for rc in *.rc; do
  name=${rc%.rc}
  x86_64-w64-mingw32-windres -i "$rc" -o "$tmp/$name.res.o"
  x86_64-w64-mingw32-ld --no-insert-timestamp -o "$name.exe" --subsystem console -e start "$tmp/entry.o" "$tmp/$name.res.o"
done
