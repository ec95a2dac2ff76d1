#!/usr/bin/env bash
# End-to-end run of the built wizard: a real window under a private Xvfb, driven with xdotool,
# against update-server on 127.0.0.1 and a host folder laid out by make-sample-host.
#
#   wizard_e2e.sh primary|alternative WIZARD UPDATE_SERVER MAKE_SAMPLE_HOST SCREENS_DIR
#
# primary:     host 4.5.0.12, the server offers 4.6.0.3 with update.zip. Next, Next, "j" on the
#              install question: the installer from the archive runs with /silent, the archive
#              is unpacked in $TMPDIR/vextorin/, the wizard exits with 0 and restarts nobody.
# alternative: host 4.49.0.0, the server offers the same version: "Keine neue Version
#              gefunden!", and Finish closes the wizard (exit 0) without restarting the caller.
# Screenshots of every page stay in SCREENS_DIR/<scenario>/.
set -uo pipefail

[ $# -eq 5 ] || { echo "usage: $0 primary|alternative WIZARD SERVER SAMPLE_HOST SCREENS" >&2; exit 2; }
scenario=$1 wizard=$2 server=$3 samplehost=$4 screens=$5/$1
case $scenario in primary | alternative) ;; *) echo "unknown scenario $scenario" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xdrive.sh
source "$here/xdrive.sh"
xd_need_tools zip cmp minisign

work=$(mktemp -d /tmp/vx-e2e.XXXXXX)
server_pid="" wiz_pid="" XD_XVFB_PID=""
rm -rf "$screens"
mkdir -p "$screens"

XD_LOGS="wizard:wizard.log server:server.log"
XD_STOP="wiz_pid server_pid XD_XVFB_PID"
trap xd_finish EXIT
trap 'exit 1' INT TERM

# --- the update server's channels
srv="$work/server"
xd_channels "$srv" 'u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>Neu: Export nach CSV<br>'

xd_recording_update "$work" "$srv"
xd_start_server "$server" "$srv" "$work"

# --- the host folder, with a caller that must not be restarted by these runs
host="$work/host"
version=4.5.0.12
[ "$scenario" = alternative ] && version=4.49.0.0
"$samplehost" "$host" --version "$version" --picture >/dev/null || xd_fail "make-sample-host"
cp "$wizard" "$host/vextupdate"
cp "$work/publisher.pub" "$host/vextupdate.pub"
caller_record="$work/caller-record.txt"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$caller_record" >"$work/caller.exe"
chmod 755 "$work/caller.exe"

xd_wizard_env "$work" "$port"

xd_start_xvfb
"$host/vextupdate" "$work/caller.exe/abc" >"$work/wizard.log" 2>&1 &
wiz_pid=$!

win=$(xd_wait_window "Assistent für Updatesuche" 20) || xd_fail "the wizard window did not appear"

# Page 0 shows the installed version.
text=$(xd_wait_text "$win" "${XD_VERSION_EDIT[@]}" "$version" 5) ||
  xd_fail "page 0 shows version '$text', expected $version"
xd_settled_shot "$win" "$screens/page0-einleitung.png"

xd_click "$win" "${XD_NEXT[@]}"

expect_ended() { # the wizard process has ended by itself with exit code 0
  xd_wait_ended "$wiz_pid" 15 || xd_fail "the wizard is still running"
  wait "$wiz_pid"
  local rc=$?
  wiz_pid=""
  [ $rc -eq 0 ] || xd_fail "the wizard exited with $rc"
}

if [ "$scenario" = alternative ]; then
  text=$(xd_wait_text "$win" "${XD_INFO_MEMO[@]}" "Keine neue Version gefunden!" 10) ||
    xd_fail "information text is '$text'"
  text=$(xd_copy_text "$win" "${XD_OFFERED_EDIT[@]}")
  [ "$text" = 4.49.0.0 ] || xd_fail "offered version shows '$text'"
  xd_settled_shot "$win" "$screens/page1-keine-neue-version.png"

  xd_click "$win" "${XD_FINISH[@]}"
  expect_ended
  sleep 0.3 # a restarted caller would have written by now
  [ ! -e "$caller_record" ] || xd_fail "Finish restarted the caller: $(cat "$caller_record")"
  echo "PASS: alternative channel, no newer version, Finish closed the wizard"
  exit 0
fi

text=$(xd_wait_text "$win" "${XD_INFO_MEMO[@]}" "Neu: Diagramme"$'\n'"Neu: Export nach CSV" 10) ||
  xd_fail "information text is '$text'"
text=$(xd_copy_text "$win" "${XD_OFFERED_EDIT[@]}")
[ "$text" = 4.6.0.3 ] || xd_fail "offered version shows '$text'"
xd_settled_shot "$win" "$screens/page1-informationen.png"

xd_click "$win" "${XD_NEXT[@]}"
dlg=$(xd_wait_window "Bestätigung" 20) || xd_fail "no install question after the download"
xd_settled_shot root "$screens/page2-frage-installieren.png"

dl="$TMPDIR/vextorin"
cmp -s "$dl/update.zip" "$srv/primary/files/update.zip" ||
  xd_fail "downloaded $dl/update.zip differs from the server's file"
[ ! -e "$dl/update.zip.minisig" ] ||
  xd_fail "the signature file stayed in the download folder after it was read"
[ ! -e "$dl/update.exe" ] || xd_fail "unpacked before the answer"

# Answer with the "&Ja" accelerator, as a person at the keyboard would.
xdotool windowfocus --sync "$dlg" key j
expect_ended

xd_check_installed "$work" "$dl"
[ ! -e "$caller_record" ] || xd_fail "the caller was restarted after the install: $(cat "$caller_record")"
echo "PASS: primary channel, signed update.zip downloaded, verified, unpacked and its installer started"
