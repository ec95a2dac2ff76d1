# shellcheck shell=bash
# Sourced by the benchmarks that download a file over HTTP from update-server on 127.0.0.1.
#
#   bench_served_file BUILD MIB NAME  a work folder under /tmp (removed at exit, with the server)
#                                     and a random file of MIB MiB that the primary channel
#                                     serves as NAME; sets work and file
#   bench_start_server                starts BUILD's update-server on that folder; sets url, the
#                                     file's download address
bench_served_file() {
  bench_build=$1 bench_name=$3
  work=$(mktemp -d /tmp/vxbench-XXXXXX)
  server_pid=
  trap bench_cleanup EXIT
  mkdir -p "$work/root/primary/files" "$work/out"
  echo quilmar >"$work/root/primary/password.txt"
  file="$work/root/primary/files/$bench_name"
  head -c "$(($2 * 1024 * 1024))" /dev/urandom >"$file"
}

bench_cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}

bench_start_server() {
  "$bench_build/tools/update-server/update-server" --root "$work/root" --port-file "$work/port" >/dev/null &
  server_pid=$!
  for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
  local port
  port=$(cat "$work/port")
  # shellcheck disable=SC2034 # read by the script that sources this file
  url="http://127.0.0.1:$port/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=$bench_name&TToken=patcher-3-57"
}
