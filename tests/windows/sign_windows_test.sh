#!/usr/bin/env bash
# scripts/sign-windows on a copy of the laid-out Windows program, with a throw-away CA and
# code-signing certificate made now: every .exe and .dll verifies against that CA (SHA-256,
# the publisher as signer), one changed byte breaks a file's signature, another CA does not
# vouch for it, signing again replaces the signature instead of nesting a second one, and a
# wrong password fails without changing a file. --timestamp is used with a local RFC 3161
# service (openssl ts behind a small HTTP server on 127.0.0.1) whose stamp must verify.
#
#   sign_windows_test.sh DIST_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIST_DIR" >&2; exit 2; }
dist=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for t in openssl osslsigncode cmp; do
  command -v "$t" >/dev/null || fail "$t is missing (scripts/deps)"
done
[ -f "$dist/vextupdate.exe" ] || fail "$dist/vextupdate.exe is missing (scripts/build-windows)"

work=$(mktemp -d /tmp/vx-sign.XXXXXX)
tsa_pid=""
trap '[ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null; rm -rf "$work"' EXIT
# The publisher's files live where a German user keeps them.
keys="$work/Schlüssel Grün"
copy="$work/Vextorin Grün"
mkdir -p "$keys"
cp -r "$dist" "$copy"

# Two CAs (the publisher's and another) and a code-signing certificate from the first, bundled
# with its key and chain into a PKCS#12 file whose password holds an umlaut.
for ca in ca rogue; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$keys/$ca.key" -out "$keys/$ca.pem" \
    -subj "/CN=Vextupdate test $ca" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign 2>/dev/null || fail "openssl: $ca"
done
# issue NAME SUBJECT USAGE: KEYS/NAME.key and KEYS/NAME.pem, a leaf certificate from the test CA
# for that extended key usage.
issue() {
  openssl req -new -newkey rsa:2048 -nodes -keyout "$keys/$1.key" -out "$keys/$1.csr" \
    -subj "$2" 2>/dev/null || fail "openssl: $1 request"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" \
    >"$keys/$1.ext"
  openssl x509 -req -in "$keys/$1.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
    -days 2 -out "$keys/$1.pem" -extfile "$keys/$1.ext" 2>/dev/null || fail "openssl: $1 certificate"
}
issue pub "/CN=Vextorin Testherausgeber/O=Vextorin" codeSigning
printf 'Kennwort für Grün\n' >"$keys/password"
openssl pkcs12 -export -inkey "$keys/pub.key" -in "$keys/pub.pem" -certfile "$keys/ca.pem" \
  -out "$keys/pub.p12" -passout "file:$keys/password" || fail "openssl: pkcs12"

files=()
while IFS= read -r -d '' f; do files+=("$f"); done \
  < <(find "$copy" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
[ ${#files[@]} -ge 3 ] || fail "only ${#files[@]} programs in $dist"

# verify FILE CA: osslsigncode's verdict, its report in $work/verify.log
verify() { osslsigncode verify -in "$1" -CAfile "$2" >"$work/verify.log" 2>&1; }
check_all_signed() {
  local f
  for f in "${files[@]}"; do
    verify "$f" "$keys/ca.pem" || { cat "$work/verify.log" >&2; fail "$1: ${f#"$copy"/} does not verify"; }
    grep -q "^Message digest algorithm  : SHA256" "$work/verify.log" || fail "${f#"$copy"/}: not SHA-256"
    grep -q "Subject: /CN=Vextorin Testherausgeber/O=Vextorin" "$work/verify.log" ||
      fail "${f#"$copy"/}: the publisher is not the signer"
    grep -q "^Number of verified signatures: 1$" "$work/verify.log" ||
      fail "$1: ${f#"$copy"/} does not carry exactly one signature"
  done
}

# Unsigned before: nothing verifies.
verify "$copy/vextupdate.exe" "$keys/ca.pem" && fail "vextupdate.exe verifies before signing"

"$root/scripts/sign-windows" --pkcs12 "$keys/pub.p12" --password-file "$keys/password" \
  --dist "$copy" || fail "sign-windows failed"
check_all_signed "first signing"

# Another CA does not vouch for the publisher.
verify "$copy/vextupdate.exe" "$keys/rogue.pem" && fail "verifies against a CA that did not issue the certificate"

# One changed byte in the middle of each of two files (in the image, far from the signature
# that follows it) breaks that file's signature.
for f in "$copy/vextupdate.exe" "${files[1]}"; do
  bad="$work/changed-$(basename "$f")"
  cp "$f" "$bad"
  at=$(($(stat -c %s "$f") / 3))
  old=$(od -An -tu1 -j "$at" -N1 "$bad" | tr -d ' ')
  printf "\\$(printf '%03o' $(((old + 1) % 256)))" | dd of="$bad" bs=1 seek="$at" conv=notrunc 2>/dev/null
  cmp -s "$f" "$bad" && fail "the byte was not changed"
  verify "$bad" "$keys/ca.pem" && fail "$(basename "$f") with a changed byte still verifies"
  grep -q MISMATCH "$work/verify.log" || { cat "$work/verify.log" >&2; fail "no digest mismatch reported"; }
done

# Signing again (a renewed certificate, say) leaves one signature per file.
"$root/scripts/sign-windows" --pkcs12 "$keys/pub.p12" --password-file "$keys/password" \
  --dist "$copy" >/dev/null || fail "signing again failed"
check_all_signed "second signing"

# A wrong password: the script fails and every file stays as it was.
cp -r "$copy" "$work/before"
printf 'falsch\n' >"$keys/wrong"
"$root/scripts/sign-windows" --pkcs12 "$keys/pub.p12" --password-file "$keys/wrong" \
  --dist "$copy" >/dev/null 2>&1 && fail "signing with a wrong password succeeded"
diff -r "$work/before" "$copy" >/dev/null || fail "a failed signing changed files"

# With a time stamp from a service the publisher's CA also certified.
issue tsa "/CN=Vextupdate test time stamps" critical,timeStamping
echo 01 >"$keys/tsa.serial"
cat >"$keys/tsa.cnf" <<CNF
[ tsa ]
default_tsa = tsa1
[ tsa1 ]
serial = $keys/tsa.serial
signer_cert = $keys/tsa.pem
certs = $keys/ca.pem
signer_key = $keys/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
ess_cert_id_alg = sha256
CNF
# The service: each POSTed time-stamp request answered by openssl ts -reply.
cat >"$work/tsa.py" <<'PY'
import http.server, os, subprocess, sys
config, port_file = sys.argv[1], sys.argv[2]
class Stamp(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile",
                                "/dev/stdin", "-out", "/dev/stdout"], input=query,
                               capture_output=True)
        self.send_response(200 if reply.returncode == 0 else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Stamp)
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
PY
python3 "$work/tsa.py" "$keys/tsa.cnf" "$work/tsa.port" &
tsa_pid=$!
for _ in $(seq 100); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
[ -s "$work/tsa.port" ] || fail "the time-stamp service did not start"
"$root/scripts/sign-windows" --pkcs12 "$keys/pub.p12" --password-file "$keys/password" \
  --timestamp "http://127.0.0.1:$(cat "$work/tsa.port")/" --dist "$copy" >/dev/null ||
  fail "signing with a time stamp failed"
check_all_signed "time-stamped signing"
for f in "${files[@]}"; do
  osslsigncode verify -in "$f" -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" >"$work/verify.log" 2>&1 &&
    grep -q "^Timestamp Server Signature verification: ok" "$work/verify.log" ||
    { cat "$work/verify.log" >&2; fail "${f#"$copy"/}: no valid time stamp"; }
done

echo "PASS: ${#files[@]} programs signed (SHA-256) and verified; a changed byte, another CA and a wrong password are refused; signing again replaces the signature; time stamps verify"
