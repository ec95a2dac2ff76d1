#!/usr/bin/env bash
# End-to-end run of the Windows wizard under wine: vextupdate.exe in a real window under a
# private Xvfb and a fresh wine prefix, driven with xdotool, against the Linux update-server on
# 127.0.0.1 and a host folder laid out by make-sample-host on wine's Z: drive.
#
#   wine_e2e.sh primary|https|untrusted|alternative|finish|tampered|save DIST_DIR UPDATE_SERVER MAKE_SAMPLE_HOST FIXTURES_DIR SCREENS
#
# Every walk runs as the users have Windows: a German prefix (code page 1252), the wizard in
# "Vextorin Grün", %TEMP% in C:\users\Jürgen\Temp and the documents in C:\users\Jürgen\Dokumente;
# no file or folder under a misread name ("GrÃ¼n") may appear anywhere.
#
# DIST_DIR holds vextupdate.exe and everything it needs beside it; FIXTURES_DIR holds
# record-args.exe, which serves as the installer in the update archive and as the caller.
# primary:     host 4.5.0.12, the server offers 4.6.0.3 with update.zip. Next, Next, "j" on the
#              install question: update.exe from the archive runs with /silent, the archive is
#              unpacked in the wine user's %TEMP%\vextorin\, the wizard exits with 0 and
#              restarts nobody.
# tampered:    the same, but a byte of update.zip changed after it was signed: the publisher key
#              beside the program refuses it, nothing is unpacked or started, nothing is kept.
# save:        the same as primary, but "n" on the install question: the save dialog opens in
#              the documents folder, Enter saves there (the archive's members land in it), and
#              "Beenden" restarts the caller.
# https:       the primary walk over HTTPS with Schannel: the server's certificate (for
#              "localhost") comes from a CA made now, which CURL_CA_BUNDLE names.
# untrusted:   the same, but the server's certificate comes from another CA: the information
#              request is refused, the page keeps "---", nothing is offered, and the status
#              line says that the secure connection failed.
# alternative: host 4.49.0.0 (the version resource of vextorin4.exe picks the alternative
#              channel), the server offers the same version: "Keine neue Version gefunden!",
#              Finish closes the wizard (exit 0) without restarting the caller.
# finish:      host 4.5.0.12, the server answers "-" (no update for this installation): Finish
#              becomes "Beenden", and clicking it starts the caller, a real Windows program,
#              with its argument; the wizard ends with 0.
# Screenshots of every page stay in SCREENS/<scenario>/. VX_WINEDEBUG, when set, is the wizard's
# WINEDEBUG (e.g. "-all,err+all,warn+secur32" to see why a handshake failed).
set -uo pipefail

[ $# -eq 6 ] || {
  echo "usage: $0 primary|https|untrusted|alternative|finish|tampered|save DIST_DIR SERVER SAMPLE_HOST FIXTURES_DIR SCREENS" >&2
  exit 2
}
scenario=$1 dist=$2 server=$3 samplehost=$4 fixtures=$5 screens=$6/$1
case $scenario in primary | https | untrusted | alternative | finish | tampered | save) ;; *) echo "unknown scenario $scenario" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# shellcheck source=../../e2e/xdrive.sh disable=SC1091
source "$root/tests/e2e/xdrive.sh"
xd_need_tools zip cmp minisign openssl wine wineserver winepath timeout
[ -f "$dist/vextupdate.exe" ] || xd_fail "$dist/vextupdate.exe is missing"
[ -f "$fixtures/record-args.exe" ] || xd_fail "$fixtures/record-args.exe is missing"

work=$(mktemp -d /tmp/vx-wine-e2e.XXXXXX)
server_pid="" wiz_pid="" XD_XVFB_PID=""
rm -rf "$screens"
mkdir -p "$screens"

# A Linux path as the Windows programs see it (Z: is the Linux root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

cleanup() {
  local rc=$?
  if [ $rc -ne 0 ]; then
    [ -n "${DISPLAY:-}" ] && xd_shot root "$screens/failure.png"
    echo "--- wizard output" >&2; tr -d '\r' <"$work/wizard.log" >&2 2>/dev/null
    echo "--- server output" >&2; cat "$work/server.log" >&2 2>/dev/null
    echo "--- record" >&2; cat "$work/record.txt" >&2 2>/dev/null
  fi
  # Every Windows process of the prefix (the wizard, anything it started) ends with its server.
  [ -d "${WINEPREFIX:-}" ] && timeout 20 wineserver -k >/dev/null 2>&1
  xd_stop "$wiz_pid"
  xd_stop "$server_pid"
  xd_stop "$XD_XVFB_PID"
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# --- the update server's channels
srv="$work/server"
if [ "$scenario" = finish ]; then
  xd_channels "$srv" 'u:x;y;z;-<br>Kein Update<br>'
else
  xd_channels "$srv" 'u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>Neu: Export nach CSV<br>'
fi

# The update archive: a real Windows installer stand-in that records how it was started, and a
# data file in a sub-folder; signed by a publisher key made now.
payload="$work/payload"
mkdir -p "$payload/daten"
cp "$fixtures/record-args.exe" "$payload/update.exe"
printf 'Diagramme und Export\r\n' >"$payload/daten/liesmich.txt"
(cd "$payload" && zip -q -r "$srv/primary/files/update.zip" update.exe daten) || xd_fail "zip"
xd_sign "$work" "$srv/primary/files/update.zip"
if [ "$scenario" = tampered ]; then
  # One byte inside the installer's data, after signing; the size stays.
  printf 'X' | dd of="$srv/primary/files/update.zip" bs=1 seek=200 conv=notrunc status=none ||
    xd_fail "tampering"
fi

if [ "$scenario" = https ] || [ "$scenario" = untrusted ]; then
  # Two CAs and a server certificate for "localhost" (curl's Schannel code matches names, not
  # addresses) from the trusted one, or for "untrusted" from the other; EC keys are quick.
  key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  for ca in ca rogue; do
    openssl req -x509 "${key[@]}" -days 2 -keyout "$work/$ca.key" -out "$work/$ca.pem" \
      -subj "/CN=Vextupdate test $ca" -addext basicConstraints=critical,CA:TRUE \
      -addext keyUsage=critical,keyCertSign 2>/dev/null || xd_fail "openssl: $ca"
  done
  signer=ca
  [ "$scenario" = untrusted ] && signer=rogue
  openssl req -new "${key[@]}" -keyout "$work/srv.key" -out "$work/srv.csr" -subj /CN=localhost 2>/dev/null &&
    printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n' >"$work/srv.ext" &&
    openssl x509 -req -in "$work/srv.csr" -CA "$work/$signer.pem" -CAkey "$work/$signer.key" \
      -CAcreateserial -out "$work/srv.pem" -days 2 -extfile "$work/srv.ext" 2>/dev/null || xd_fail "openssl"
  xd_start_server "$server" "$srv" "$work" --tls-cert "$work/srv.pem" --tls-key "$work/srv.key"
  base="https://localhost:$port"
else
  xd_start_server "$server" "$srv" "$work"
  base="http://127.0.0.1:$port"
fi

# --- the host folder with the wizard in it, and a caller elsewhere
host="$work/Vextorin Grün"
version=4.5.0.12
[ "$scenario" = alternative ] && version=4.49.0.0
"$samplehost" "$host" --version "$version" --picture >/dev/null || xd_fail "make-sample-host"
cp -r "$dist"/. "$host/"
cp "$work/publisher.pub" "$host/vextupdate.pub"
mkdir -p "$work/caller"
cp "$fixtures/record-args.exe" "$work/caller/caller.exe"
caller_arg="$(winpath "$work/caller/caller.exe")/abc"

# --- the display first: wine's desktop process (it bridges the clipboard too) stays on the
# display it was started with
xd_start_xvfb

# --- a fresh prefix in German; both Windows programs write their lines into one record file
# shellcheck source=../../../scripts/wine-locale disable=SC1091
source "$root/scripts/wine-locale"
export WINEPREFIX="$work/prefix" WINEDEBUG=${VX_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix" "$WINEPREFIX" || xd_fail "scripts/wine-prefix"
# The user's temporary and documents folders where an umlaut is in every path.
user_dir="$WINEPREFIX/drive_c/users/Jürgen"
mkdir -p "$user_dir/Temp" "$user_dir/Dokumente"
for var in TEMP TMP; do
  timeout 60 wine reg add 'HKCU\Environment' /v "$var" /t REG_EXPAND_SZ /d 'C:\users\Jürgen\Temp' /f \
    </dev/null >/dev/null 2>&1 || xd_fail "reg add $var"
done
timeout 60 wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
  /v Personal /t REG_EXPAND_SZ /d 'C:\users\Jürgen\Dokumente' /f </dev/null >/dev/null 2>&1 ||
  xd_fail "reg add Personal"
timeout 30 wineserver -w </dev/null >/dev/null 2>&1
record="$work/record.txt"
export VX_RECORD_FILE
VX_RECORD_FILE=$(winpath "$record")
export VEXTUPDATE_PRIMARY_HOST="$base"
export VEXTUPDATE_ALTERNATIVE_HOST="$base"
if [ "$scenario" = https ] || [ "$scenario" = untrusted ]; then
  export CURL_CA_BUNDLE
  CURL_CA_BUNDLE=$(winpath "$work/ca.pem")
fi
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY
# The download folder: %TEMP%\vextorin\ of the prefix's user.
dl="$user_dir/Temp/vextorin"
docs="$user_dir/Dokumente"

# pass TEXT: the walk succeeded, and no name was misread on its way to Windows ("ü" read in
# code page 1252 gives "Ã¼"): nothing of that form below the prefix's users or the work folder.
pass() {
  local bad
  bad=$(find "$WINEPREFIX/drive_c/users" "$work" -name '*Ã*' 2>/dev/null | head -n3)
  [ -z "$bad" ] || xd_fail "a folder or file with a misread name appeared: $bad"
  echo "PASS: $*"
  exit 0
}

(cd "$host" && exec wine "$host/vextupdate.exe" "$caller_arg") </dev/null >"$work/wizard.log" 2>&1 &
wiz_pid=$!

# wizard_window TITLE SECONDS: like xd_wait_window, but gives up as soon as the wizard has ended.
wizard_window() {
  local i w
  for ((i = 0; i < $2; i++)); do
    w=$(xd_wait_window "$1" 1) && { echo "$w"; return 0; }
    xd_alive "$wiz_pid" || xd_fail "the wizard ended before the window '$1' appeared"
  done
  return 1
}
# A Qt program's first start in a fresh prefix takes a while under wine.
win=$(wizard_window "Assistent für Updatesuche" 90) || xd_fail "the wizard window did not appear"
# Without a window manager nobody gives wine's window the keyboard focus, and wine takes keys
# only while it has it.
xdotool windowfocus --sync "$win" || xd_fail "the wizard window does not take the focus"

text=$(xd_wait_text "$win" "${XD_VERSION_EDIT[@]}" "$version" 20) ||
  xd_fail "page 0 shows version '$text', expected $version"
xd_settled_shot "$win" "$screens/page0-einleitung.png"

xd_click "$win" "${XD_NEXT[@]}"

expect_ended() { # the wizard process has ended by itself with exit code 0
  xd_wait_ended "$wiz_pid" 30 || xd_fail "the wizard is still running"
  wait "$wiz_pid"
  local rc=$?
  wiz_pid=""
  [ $rc -eq 0 ] || xd_fail "the wizard exited with $rc"
}
# wait_record LINES SECONDS: the record file holds that many lines (the programs started by the
# wizard run on after it ended).
wait_record() {
  local i
  for ((i = 0; i < $2 * 20; i++)); do
    [ -f "$record" ] && [ "$(wc -l <"$record")" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

if [ "$scenario" = untrusted ]; then
  # The refused request leaves the page as it was built; give it time to fail, then look.
  sleep 5
  text=$(xd_copy_text "$win" "${XD_OFFERED_EDIT[@]}")
  [ "$text" = --- ] || xd_fail "offered version shows '$text' although the certificate is not trusted"
  text=$(xd_copy_text "$win" "${XD_INFO_MEMO[@]}")
  [ "$text" = --- ] || xd_fail "information text is '$text' although the certificate is not trusted"
  text=$(xd_copy_text "$win" "${XD_STATUS_LINE[@]}")
  [[ $text == *"Die sichere Verbindung zu localhost ist fehlgeschlagen"* ]] ||
    xd_fail "the status line says '$text', not why the connection failed"
  xd_settled_shot "$win" "$screens/page1-nicht-vertrauenswuerdig.png"
  pass "a server certificate from an unknown CA was refused over Schannel; nothing was offered"
fi

if [ "$scenario" = alternative ]; then
  text=$(xd_wait_text "$win" "${XD_INFO_MEMO[@]}" "Keine neue Version gefunden!" 20) ||
    xd_fail "information text is '$text'"
  text=$(xd_copy_text "$win" "${XD_OFFERED_EDIT[@]}")
  # Only the alternative channel's server offers 4.49.0.0.
  [ "$text" = 4.49.0.0 ] || xd_fail "offered version shows '$text'"
  xd_settled_shot "$win" "$screens/page1-keine-neue-version.png"

  xd_click "$win" "${XD_FINISH[@]}"
  expect_ended
  sleep 1 # a restarted caller would have written by now
  [ ! -e "$record" ] || xd_fail "Finish restarted the caller: $(cat "$record")"
  pass "alternative channel from vextorin4.exe's version resource, no newer version, Finish closed the wizard"
fi

if [ "$scenario" = finish ]; then
  text=$(xd_wait_text "$win" "${XD_INFO_MEMO[@]}" "Kein Update" 20) ||
    xd_fail "information text is '$text'"
  text=$(xd_copy_text "$win" "${XD_OFFERED_EDIT[@]}")
  [ "$text" = - ] || xd_fail "offered version shows '$text'"
  xd_settled_shot "$win" "$screens/page1-beenden.png"
  xd_click "$win" "${XD_FINISH[@]}"
  expect_ended
  wait_record 1 20 || xd_fail "the caller was not restarted"
  sleep 0.5 # nothing else may follow
  expected=$(printf 'caller.exe\tabc')
  [ "$(cat "$record")" = "$expected" ] || xd_fail "record '$(cat "$record")', expected '$expected'"
  pass "Finish restarted the caller (a Windows program) with its argument and ended the wizard"
fi

text=$(xd_wait_text "$win" "${XD_INFO_MEMO[@]}" "Neu: Diagramme"$'\n'"Neu: Export nach CSV" 20) ||
  xd_fail "information text is '$text', the status line says '$(xd_copy_text "$win" "${XD_STATUS_LINE[@]}")'"
text=$(xd_copy_text "$win" "${XD_OFFERED_EDIT[@]}")
[ "$text" = 4.6.0.3 ] || xd_fail "offered version shows '$text'"
xd_settled_shot "$win" "$screens/page1-informationen.png"

xd_click "$win" "${XD_NEXT[@]}"
if [ "$scenario" = tampered ]; then
  box=$(wizard_window "Information" 60) || xd_fail "no failure message for the tampered update"
  xd_settled_shot root "$screens/page2-manipuliert.png"
  xdotool windowfocus --sync "$box" key Return
  sleep 1 # anything started would have written by now
  [ ! -e "$record" ] || xd_fail "something ran: $(cat "$record")"
  [ -z "$(ls -A "$dl" 2>/dev/null)" ] || xd_fail "the download folder keeps: $(ls -A "$dl")"
  pass "a tampered update.zip was refused by the key beside the program; nothing was unpacked, started or kept"
fi
dlg=$(wizard_window "Bestätigung" 60) || xd_fail "no install question after the download"
xd_settled_shot root "$screens/page2-frage-installieren.png"

cmp -s "$dl/update.zip" "$srv/primary/files/update.zip" ||
  xd_fail "downloaded $dl/update.zip differs from the server's file"
[ ! -e "$dl/update.zip.minisig" ] ||
  xd_fail "the signature file stayed in the download folder after it was read"
[ ! -e "$dl/update.exe" ] || xd_fail "unpacked before the answer"

if [ "$scenario" = save ]; then
  xdotool windowfocus --sync "$dlg" key n
  save=$(wizard_window "Heruntergeladenes Update speichern" 60) || xd_fail "no save dialog"
  xd_settled_shot root "$screens/page2-speichern.png"
  # The dialog proposes update.exe in the documents folder; Enter takes it.
  xdotool windowfocus --sync "$save" key Return
  for ((i = 0; i < 200; i++)); do
    [ -f "$docs/daten/liesmich.txt" ] && break
    sleep 0.1
  done
  cmp -s "$docs/update.exe" "$payload/update.exe" || xd_fail "update.exe not saved into $docs"
  cmp -s "$docs/daten/liesmich.txt" "$payload/daten/liesmich.txt" || xd_fail "daten/liesmich.txt not saved"
  [ ! -e "$record" ] || xd_fail "something ran: $(cat "$record")"
  xd_settled_shot "$win" "$screens/page2-gespeichert.png"
  xd_click "$win" "${XD_FINISH[@]}"
  expect_ended
  wait_record 1 20 || xd_fail "the caller was not restarted"
  expected=$(printf 'caller.exe\tabc')
  [ "$(cat "$record")" = "$expected" ] || xd_fail "record '$(cat "$record")', expected '$expected'"
  pass "saved into the documents folder (C:\\users\\Jürgen\\Dokumente), nothing installed, Beenden restarted the caller"
fi
# Answer with the "&Ja" accelerator, as a person at the keyboard would.
xdotool windowfocus --sync "$dlg" key j
expect_ended

wait_record 1 20 || xd_fail "the installer did not run"
sleep 0.5 # nothing else may follow
expected=$(printf 'update.exe\t/silent')
[ "$(cat "$record")" = "$expected" ] || xd_fail "record '$(cat "$record")', expected '$expected'"
cmp -s "$dl/update.exe" "$payload/update.exe" || xd_fail "unpacked update.exe differs"
cmp -s "$dl/daten/liesmich.txt" "$payload/daten/liesmich.txt" || xd_fail "daten/liesmich.txt not unpacked"
[ ! -e "$dl/temp.fil" ] || xd_fail "temp.fil left in the download folder"
pass "primary channel over ${base%%:*}, signed update.zip downloaded, verified, unpacked in %TEMP%/vextorin and update.exe started with /silent"
