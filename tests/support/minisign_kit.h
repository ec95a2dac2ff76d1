#pragma once
// Keys and signatures made by the real minisign command, in a scratch folder.
#include "scratch_dir.h"

#include <string>

namespace vx::test {

class MinisignKit {
  public:
    MinisignKit() = default;

    // Makes a key pair without password: "<name>.pub" and "<name>.key" in Folder().
    void MakeKey(const std::string& name);
    std::string PublicKeyFile(const std::string& name) const { return dir_ / (name + ".pub"); }
    std::string PublicKeyText(const std::string& name) const;

    // Signs `file` with key `name` into `signatureFile` (prehashed unless `legacy`), with the
    // trusted comment given (minisign's own when empty); returns the signature file's text.
    std::string Sign(const std::string& name, const std::string& file,
                     const std::string& signatureFile, const std::string& trustedComment = "",
                     bool legacy = false) const;

    // Signs `file` with key `name` through the publisher's tool (tools/sign-update), binding the
    // signature to `version` and the requested name `requestName` (default: the file's name);
    // the signature lands at "<file>.minisig"; returns its text.
    std::string SignUpdate(const std::string& name, const std::string& file,
                           const std::string& version, const std::string& requestName = "") const;

    const std::string& Folder() const { return dir_.Path(); }

  private:
    ScratchDir dir_;
};

} // namespace vx::test
