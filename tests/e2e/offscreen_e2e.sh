#!/usr/bin/env bash
# The transfer window stays off the screen during a download under a real window manager
# (openbox in a private Xvfb): while the wizard shows the progress on its own page, no pixel of
# the transfer window, title bar and frame included, may be on the screen.
#
#   offscreen_e2e.sh WIZARD UPDATE_SERVER MAKE_SAMPLE_HOST SCREENS_DIR
#
# The server sends the update slowly (about 3 seconds), and the transfer window's outer frame
# is measured again and again while it is mapped. The wizard's own window, framed by openbox,
# shows that the window manager is at work.
set -uo pipefail

[ $# -eq 4 ] || { echo "usage: $0 WIZARD SERVER SAMPLE_HOST SCREENS" >&2; exit 2; }
wizard=$1 server=$2 samplehost=$3 screens=$4/offscreen

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xdrive.sh
source "$here/xdrive.sh"
xd_need_tools zip openbox xwininfo xprop head

work=$(mktemp -d /tmp/vx-e2e.XXXXXX)
server_pid="" wiz_pid="" wm_pid="" XD_XVFB_PID=""
rm -rf "$screens"
mkdir -p "$screens"

XD_LOGS="wizard:wizard.log server:server.log window_manager:openbox.log"
XD_STOP="wiz_pid server_pid wm_pid XD_XVFB_PID"
trap xd_finish EXIT
trap 'exit 1' INT TERM

# --- a primary channel whose update is about 1 MiB that cannot be compressed, sent slowly
srv="$work/server"
xd_channels "$srv" 'u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>'
mkdir -p "$work/payload"
printf '#!/bin/sh\n' >"$work/payload/update.exe"
head -c 1048576 /dev/urandom >"$work/payload/daten.bin"
(cd "$work/payload" && zip -q -0 "$srv/primary/files/update.zip" update.exe daten.bin) || xd_fail "zip"

xd_start_server "$server" "$srv" "$work" --drip 16384:45

host="$work/host"
"$samplehost" "$host" --version 4.5.0.12 >/dev/null || xd_fail "make-sample-host"
cp "$wizard" "$host/vextupdate"

xd_wizard_env "$work" "$port"

xd_start_xvfb
xd_start_openbox "$work/openbox.log"
root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')

"$host/vextupdate" >"$work/wizard.log" 2>&1 &
wiz_pid=$!
win=$(xd_wait_window "Assistent für Updatesuche" 20) || xd_fail "the wizard window did not appear"
xd_wait_text "$win" "${XD_VERSION_EDIT[@]}" 4.5.0.12 10 >/dev/null || xd_fail "page 0 not shown"
xd_click "$win" "${XD_NEXT[@]}"
xd_wait_text "$win" "${XD_INFO_MEMO[@]}" "Neu: Diagramme" 10 >/dev/null || xd_fail "no information page"

# The outermost window below the root that holds WINDOW: the window manager's frame.
outer_of() {
  local w=$1 parent
  while parent=$(xwininfo -tree -id "$w" 2>/dev/null | awk '/Parent window id:/ {print $4}'); do
    [ -n "$parent" ] || return 1
    [ $((parent)) -eq $((root_id)) ] && { echo "$w"; return 0; }
    w=$parent
  done
  return 1
}
# "y height border viewable" of a window, in root coordinates.
geometry_of() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left Y:/ {y=$4} /Height:/ {h=$2} /Border width:/ {b=$3}
    /Map State:/ {m=$3} END {print y, h, b, m}'
}

wizard_outer=$(outer_of "$win") || xd_fail "the wizard window has no parent chain"
[ "$wizard_outer" != "$win" ] || xd_fail "openbox does not manage the wizard window"

xd_click "$win" "${XD_NEXT[@]}"
samples=0 shot=""
end=$((SECONDS + 30))
while [ $SECONDS -lt $end ]; do
  xdotool search --name '^Bestätigung$' >/dev/null 2>&1 && break
  transfer=$(xdotool search --onlyvisible --name '^Download$' 2>/dev/null | head -n1)
  [ -n "$transfer" ] || { sleep 0.01; continue; }
  outer=$(outer_of "$transfer") || continue
  read -r y h b state < <(geometry_of "$outer")
  [ "$state" = IsViewable ] || continue
  samples=$((samples + 1))
  if [ $((y + h + 2 * b)) -gt 0 ]; then
    xd_shot root "$screens/on-screen.png"
    xd_fail "transfer window on screen: outer top $y, height $h, border $b (sample $samples)"
  fi
  if [ -z "$shot" ] && [ $samples -ge 10 ]; then
    xd_shot root "$screens/during-download.png"
    shot=1
  fi
done
dlg=$(xd_wait_window "Bestätigung" 20) || xd_fail "no install question after the download"
[ $samples -ge 10 ] || xd_fail "only $samples looks at the transfer window during the download"
cmp -s "$TMPDIR/vextorin/update.zip" "$srv/primary/files/update.zip" || xd_fail "download differs"
echo "PASS: the transfer window stayed off the screen in $samples looks under openbox"
