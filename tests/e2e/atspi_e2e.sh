#!/usr/bin/env bash
# The update walked as a screen-reader user walks it: the built wizard in a private Xvfb under
# openbox, with its accessibility exported over AT-SPI (a private session bus, the AT-SPI bus
# launcher and registry), driven only through the accessibility tree by atspi_walk.py against
# update-server on 127.0.0.1: Weiter pressed through its action up to the install question, the
# question read from the tree, Ja pressed through its action; then the installer has run.
#
#   atspi_e2e.sh WIZARD UPDATE_SERVER MAKE_SAMPLE_HOST SCREENS_DIR
#
# The tree as the walk saw it on the information page and at the question stays in
# SCREENS_DIR/atspi/.
set -uo pipefail

[ $# -eq 4 ] || { echo "usage: $0 WIZARD SERVER SAMPLE_HOST SCREENS" >&2; exit 2; }
wizard=$1 server=$2 samplehost=$3 screens=$4/atspi

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xdrive.sh
source "$here/xdrive.sh"
xd_need_tools zip cmp minisign openbox xprop dbus-daemon dbus-send
python=/usr/bin/python3 # Debian's interpreter: pyatspi is one of its modules
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || xd_fail "$launcher is missing (at-spi2-core, scripts/deps installs it)"
"$python" -c 'import pyatspi' 2>/dev/null || xd_fail "pyatspi is missing (python3-pyatspi, scripts/deps installs it)"

work=$(mktemp -d /tmp/vx-e2e.XXXXXX)
server_pid="" wiz_pid="" wm_pid="" bus_pid="" a11y_pid="" XD_XVFB_PID=""
rm -rf "$screens"
mkdir -p "$screens"

XD_LOGS="wizard:wizard.log server:server.log accessibility_bus:a11y.log"
# Stopping the launcher ends the accessibility bus it started, and with it the registry.
XD_STOP="wiz_pid server_pid a11y_pid bus_pid wm_pid XD_XVFB_PID"
trap xd_finish EXIT
trap 'exit 1' INT TERM

# --- the server, the signed update with its recording installer, the host folder
srv="$work/server"
xd_channels "$srv" 'u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>Neu: Export nach CSV<br>'
xd_recording_update "$work" "$srv"
xd_start_server "$server" "$srv" "$work"

host="$work/host"
"$samplehost" "$host" --version 4.5.0.12 --picture >/dev/null || xd_fail "make-sample-host"
cp "$wizard" "$host/vextupdate"
cp "$work/publisher.pub" "$host/vextupdate.pub"

xd_wizard_env "$work" "$port"
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

# --- the desktop: X, a window manager, a session bus and the accessibility bus on it
xd_start_xvfb
xd_start_openbox "$work/openbox.log"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" >/dev/null 2>&1 &
bus_pid=$!
for _ in $(seq 200); do [ -s "$work/bus-address" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || xd_fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS

# The launcher starts the accessibility bus, owns org.a11y.Bus on the session bus and
# announces the bus on the X root window (AT_SPI_BUS); the registry is started on demand.
"$launcher" --launch-immediately >"$work/a11y.log" 2>&1 &
a11y_pid=$!
a11y_up() {
  xprop -root AT_SPI_BUS 2>/dev/null | grep -q unix: &&
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 200); do a11y_up && break; sleep 0.05; done
a11y_up || xd_fail "the AT-SPI bus did not come up"

# --- the wizard, with Qt's accessibility bridge on, walked through the tree
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$host/vextupdate" >"$work/wizard.log" 2>&1 &
wiz_pid=$!

timeout 120 "$python" "$here/atspi_walk.py" "$wiz_pid" "$screens" || xd_fail "the walk through the accessibility tree"

xd_wait_ended "$wiz_pid" 15 || xd_fail "the wizard is still running after Ja"
wait "$wiz_pid"
rc=$?
wiz_pid=""
[ $rc -eq 0 ] || xd_fail "the wizard exited with $rc"
xd_check_installed "$work" "$TMPDIR/vextorin"
echo "PASS: through AT-SPI alone: Weiter, Weiter, the install question read from the tree, Ja; the installer ran"
