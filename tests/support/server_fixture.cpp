/*
 * Serves a scratch folder as an update server. The constructor fills both channel folders with
 * default files and then starts the server on loopback. The destructor stops the server first, and
 * root_, declared before server_, is removed only after server_ is gone.
 */
#include "server_fixture.h"

#include <stdexcept>

namespace vx::test {

TestUpdateServer::TestUpdateServer() : TestUpdateServer(TlsFiles{}) {}

TestUpdateServer::TestUpdateServer(const TlsFiles& tls) : server_(root_.Path()) {
    if (!tls.cert.empty())
        server_.UseTls(tls.cert, tls.key);
    Put("primary", "password.txt", "quilmar\r\n");
    Put("primary", "info.txt", "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
    Put("primary", "files/update.exe", "MZ update body");
    Put("alternative", "password.txt", "ost-brevik\r\n");
    Put("alternative", "info.txt", "u:x;y;z;4.5.0.1<br>Neu: Berichte<br>");
    // Port 0 asks for any free port; Port() and Host() then come from the running server. Tests
    // may Put further files later to replace these.
    if (!server_.Start("127.0.0.1", 0))
        throw std::runtime_error("update server did not start");
}

TestUpdateServer::~TestUpdateServer() { server_.Stop(); }

std::string TestUpdateServer::Host() const { return server_.BaseUrl(); }
std::string TestUpdateServer::PrimaryBase() const { return Host() + "/updating/php/"; }
std::string TestUpdateServer::AlternativeBase() const {
    return Host() + "/service/updating/php/";
}

void TestUpdateServer::Put(const std::string& channel, const std::string& relative,
                           const std::string& content) {
    WriteFile(root_ / (channel + "/" + relative), content);
}

} // namespace vx::test
