# Helpers for driving the wizard in a real X window, as a person would: a private Xvfb, clicks
# and keys through xdotool, text read back through the clipboard, screenshots with import.
# Sourced by the end-to-end test and by scripts/demo. Every wait is bounded polling.

# Window geometry of the wizard (client coordinates; there is no window manager under Xvfb).
XD_CANCEL=(200 358)  # "Abbrechen": 149+4, 338+5, 101 x 30
XD_BACK=(306 358)    # "Zurück"
XD_NEXT=(409 358)    # "Weiter"
XD_FINISH=(512 358)  # "Fertig" / "Beenden"
XD_VERSION_EDIT=(387 137)  # page 0: "Aktuelle Version" field
XD_OFFERED_EDIT=(403 133)  # information page: "Update-Version" field
XD_INFO_MEMO=(379 253)     # information page: the information text
XD_STATUS_LINE=(198 322)   # information page: the status line below the text

xd_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

xd_need_tools() {
  local t
  for t in Xvfb xdotool xdpyinfo xclip import "$@"; do
    command -v "$t" >/dev/null 2>&1 || xd_fail "$t is missing (scripts/deps installs it)"
  done
}

# Starts Xvfb on a free display number; sets XD_XVFB_PID and exports DISPLAY.
# Ends one process we started ("" is nothing) and reaps it.
xd_stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}

# The end of a walk, for `trap xd_finish EXIT`: after a failure a picture of the screen and the
# logs that XD_LOGS names ("title:file" pairs below $work, "_" in a title read as a blank); then
# the processes whose ids the variables named in XD_STOP hold are stopped, in that order, and
# $work goes. Keeps the walk's exit status.
xd_finish() {
  local rc=$? entry title name
  if [ $rc -ne 0 ]; then
    [ -n "${DISPLAY:-}" ] && xd_shot root "$screens/failure.png"
    for entry in ${XD_LOGS:-}; do
      title=${entry%%:*}
      echo "--- ${title//_/ } output" >&2; cat "$work/${entry#*:}" >&2 2>/dev/null
    done
  fi
  for name in ${XD_STOP:-}; do
    xd_stop "${!name:-}"
  done
  rm -rf "$work"
  exit $rc
}

xd_start_xvfb() {
  local n tries=0
  while [ $tries -lt 20 ]; do
    tries=$((tries + 1))
    n=$((110 + RANDOM % 800))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XD_XVFB_PID=$!
    local i
    for i in $(seq 100); do
      kill -0 "$XD_XVFB_PID" 2>/dev/null || break  # lost the race for this number
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.05
    done
    kill "$XD_XVFB_PID" 2>/dev/null
    wait "$XD_XVFB_PID" 2>/dev/null
    XD_XVFB_PID=""
  done
  xd_fail "no free X display for Xvfb"
}

# Starts openbox on DISPLAY with its output in LOG and waits until it manages the screen; sets
# wm_pid. xd_start_openbox LOG
xd_start_openbox() {
  openbox --sm-disable >"$1" 2>&1 &
  wm_pid=$!
  local i
  for i in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  xd_fail "openbox did not start"
}

# True while the process runs (a zombie waiting to be reaped counts as ended).
xd_alive() {
  local s
  s=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $s != Z* ]]
}

# xd_wait_window TITLE SECONDS: prints the id of the visible window with exactly that title.
xd_wait_window() {
  local title=$1 limit=$(($2 * 20)) i w
  for ((i = 0; i < limit; i++)); do
    w=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# xd_wait_ended PID SECONDS
xd_wait_ended() {
  local limit=$(($2 * 20)) i
  for ((i = 0; i < limit; i++)); do
    xd_alive "$1" || return 0
    sleep 0.05
  done
  return 1
}

# xd_click WINDOW X Y: a left click at client coordinates.
xd_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# xd_copy_text WINDOW X Y: clicks into a text field, selects all, copies, prints the clipboard.
xd_copy_text() {
  printf '' | xclip -selection clipboard -i 2>/dev/null
  xd_click "$1" "$2" "$3"
  xdotool key ctrl+a ctrl+c
  local i
  for i in $(seq 20); do
    local text
    text=$(timeout 2 xclip -selection clipboard -o 2>/dev/null | tr -d '\r')
    if [ -n "$text" ]; then
      xd_click "$1" $(($2 + 30)) "$3" # drops the selection (away from the first click: no double click)
      printf '%s' "$text"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# xd_wait_text WINDOW X Y EXPECTED SECONDS: polls the field until its text matches the
# bash pattern EXPECTED; prints the last text read.
xd_wait_text() {
  local limit=$(($5 * 4)) i text=""
  for ((i = 0; i < limit; i++)); do
    text=$(xd_copy_text "$1" "$2" "$3") || text=""
    # shellcheck disable=SC2053
    if [[ $text == $4 ]]; then
      printf '%s' "$text"
      return 0
    fi
    sleep 0.2
  done
  printf '%s' "$text"
  return 1
}

# xd_shot WINDOW|root FILE
xd_shot() {
  import -window "$1" "$2" 2>/dev/null || return 1
}

# Polls until the window looks the same twice in a row (painting has settled), then takes the
# screenshot. xd_settled_shot WINDOW|root FILE
xd_settled_shot() {
  local prev="" cur i
  for i in $(seq 40); do
    cur=$(import -window "$1" rgb:- 2>/dev/null | md5sum)
    [ -n "$prev" ] && [ "$cur" = "$prev" ] && break
    prev=$cur
    sleep 0.1
  done
  xd_shot "$1" "$2"
}

# --- the stand-in update server, shared by the end-to-end scripts

# The two channels below ROOT: their passwords, the primary's information reply as given, and
# the alternative's, which offers 4.49.0.0. xd_channels ROOT PRIMARY_INFO
xd_channels() {
  mkdir -p "$1/primary/files" "$1/alternative/files"
  printf 'quilmar\r\n' >"$1/primary/password.txt"
  printf 'ost-brevik\r\n' >"$1/alternative/password.txt"
  printf '%s' "$2" >"$1/primary/info.txt"
  printf 'u:x;y;z;4.49.0.0<br>Stand vom 1. Juli<br>' >"$1/alternative/info.txt"
}

# Signs FILE with a publisher key made now (DIR/publisher.pub, DIR/publisher.key) through the
# publisher's tool, for the offered VERSION (default 4.6.0.3); the signature lands beside FILE as
# the server hands it out. xd_sign DIR FILE [VERSION]
xd_sign() {
  minisign -G -W -p "$1/publisher.pub" -s "$1/publisher.key" >/dev/null || xd_fail "minisign -G"
  "$(dirname "${BASH_SOURCE[0]}")/../../tools/sign-update" --key "$1/publisher.key" \
    --version "${3:-4.6.0.3}" "$2" >/dev/null || xd_fail "sign-update"
}

# The wizard's surroundings for a Linux walk: its own temporary, home and runtime folders below
# WORK, the X platform, both channels pointed at the stand-in server on PORT, no proxy from the
# caller's environment. xd_wizard_env WORK PORT
xd_wizard_env() {
  mkdir -p "$1/tmp" "$1/home" "$1/run"
  chmod 700 "$1/run"
  export TMPDIR="$1/tmp" HOME="$1/home" XDG_RUNTIME_DIR="$1/run" QT_QPA_PLATFORM=xcb
  export VEXTUPDATE_PRIMARY_HOST="http://127.0.0.1:$2"
  export VEXTUPDATE_ALTERNATIVE_HOST="http://127.0.0.1:$2"
  unset http_proxy HTTP_PROXY
}

# Starts the server on ROOT with its log in WORK/server.log; sets server_pid and port.
# xd_start_server SERVER ROOT WORK [SERVER OPTIONS...]
xd_start_server() {
  local server=$1 root=$2 work=$3
  shift 3
  "$server" --root "$root" --port 0 --port-file "$work/port" "$@" >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  port=$(cat "$work/port" 2>/dev/null)
  [ -n "$port" ] || xd_fail "update-server did not report its port"
}

# --- the signed update of the primary channel and what its install leaves

# The primary channel's update.zip below the server ROOT: an installer script that records how
# it was started (WORK/installer-record.txt) and a data file in a sub-folder, kept unpacked in
# WORK/payload. Signed by the publisher: a key made now (WORK/publisher.pub goes beside the
# program), the signature beside the update file on the server. xd_recording_update WORK ROOT
xd_recording_update() {
  local work=$1 root=$2 payload=$1/payload
  mkdir -p "$payload/daten"
  cat >"$payload/update.exe" <<EOF
#!/bin/sh
printf '%s\t%s\t%s\n' "\$(basename "\$0")" "\$(cd "\$(dirname "\$0")" && pwd -P)" "\$*" >>"$work/installer-record.txt"
EOF
  chmod 644 "$payload/update.exe" # arrives without execute bit, as from any server
  printf 'Diagramme und Export\n' >"$payload/daten/liesmich.txt"
  (cd "$payload" && zip -q -r "$root/primary/files/update.zip" update.exe daten) || xd_fail "zip"
  xd_sign "$work" "$root/primary/files/update.zip"
}

# After "Ja" on the install question: the installer of xd_recording_update ran once from the
# download folder DL with /silent, the archive is unpacked there and temp.fil is gone.
# xd_check_installed WORK DL
xd_check_installed() {
  local record=$1/installer-record.txt payload=$1/payload dl=$2 expected
  for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.05; done
  [ -s "$record" ] || xd_fail "the installer did not run"
  expected=$(printf 'update.exe\t%s\t/silent' "$dl")
  [ "$(cat "$record")" = "$expected" ] || xd_fail "installer record '$(cat "$record")', expected '$expected'"
  cmp -s "$dl/update.exe" "$payload/update.exe" || xd_fail "unpacked update.exe differs"
  cmp -s "$dl/daten/liesmich.txt" "$payload/daten/liesmich.txt" || xd_fail "daten/liesmich.txt not unpacked"
  [ ! -e "$dl/temp.fil" ] || xd_fail "temp.fil left in the download folder"
}
