/*
 * Generates, with the openssl command, a trusted CA, a second CA and three server certificates
 * signed by one or the other. All are PEM files in a scratch folder, named after each entry. The
 * constructor makes the CAs first, because each server certificate is signed with its CA's key and
 * certificate.
 */
#include "test_certs.h"

#include "command.h"

namespace vx::test {

TestCertificates::TestCertificates() {
    MakeCa("ca");
    MakeCa("rogue-ca");
    MakeServer("local", "ca", "IP:127.0.0.1,DNS:localhost");
    MakeServer("other", "ca", "DNS:updates.other.invalid");
    MakeServer("untrusted", "rogue-ca", "IP:127.0.0.1,DNS:localhost");
}

// EC keys: quick to make, and as good as RSA for these tests.
void TestCertificates::MakeCa(const std::string& name) {
    MustRun({"openssl",
             "req",
             "-x509",
             "-newkey",
             "ec",
             "-pkeyopt",
             "ec_paramgen_curve:prime256v1",
             "-nodes",
             "-keyout",
             dir_ / (name + ".key"),
             "-out",
             dir_ / (name + ".pem"),
             "-days",
             "2",
             "-subj",
             "/CN=Vextupdate test " + name,
             "-addext",
             "basicConstraints=critical,CA:TRUE",
             "-addext",
             "keyUsage=critical,keyCertSign"});
}

void TestCertificates::MakeServer(const std::string& name, const std::string& ca,
                                  const std::string& altNames) {
    const std::string ext = dir_ / (name + ".ext");
    WriteFile(ext, "subjectAltName=" + altNames + "\nextendedKeyUsage=serverAuth\n");
    MustRun({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", dir_ / (name + ".key"), "-out", dir_ / (name + ".csr"), "-subj",
             "/CN=" + name});
    // -CAcreateserial creates the CA's serial file on first use, so both CAs can sign without one
    // prepared.
    MustRun({"openssl", "x509", "-req", "-in", dir_ / (name + ".csr"), "-CA", dir_ / (ca + ".pem"),
             "-CAkey", dir_ / (ca + ".key"), "-CAcreateserial", "-out", dir_ / (name + ".pem"),
             "-days", "2", "-extfile", ext});
}

} // namespace vx::test
