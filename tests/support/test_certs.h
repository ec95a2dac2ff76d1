#pragma once
// A test CA and server certificates made with the openssl command in a scratch folder:
//   Ca()            the CA that tests trust through CURL_CA_BUNDLE
//   Local*()        for 127.0.0.1 and localhost, issued by Ca()
//   OtherHost*()    for another host name only, issued by Ca()
//   Untrusted*()    for 127.0.0.1 and localhost, issued by a second CA nobody trusts
#include "scratch_dir.h"

#include <string>

namespace vx::test {

class TestCertificates {
  public:
    TestCertificates(); // throws std::runtime_error when openssl fails
    std::string Ca() const { return dir_ / "ca.pem"; }
    std::string LocalCert() const { return dir_ / "local.pem"; }
    std::string LocalKey() const { return dir_ / "local.key"; }
    std::string OtherHostCert() const { return dir_ / "other.pem"; }
    std::string OtherHostKey() const { return dir_ / "other.key"; }
    std::string UntrustedCert() const { return dir_ / "untrusted.pem"; }
    std::string UntrustedKey() const { return dir_ / "untrusted.key"; }

  private:
    void MakeCa(const std::string& name);
    void MakeServer(const std::string& name, const std::string& ca, const std::string& altNames);
    ScratchDir dir_;
};

} // namespace vx::test
