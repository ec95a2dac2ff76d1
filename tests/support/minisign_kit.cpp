/*
 * Makes minisign keys and signatures through MustRun, using the minisign command or the
 * publisher's sign-update script from the source tree, with every key under the kit's own scratch
 * folder. Each signing call reads the signature file's text back afterwards.
 */
#include "minisign_kit.h"

#include "command.h"

#include <vector>

namespace vx::test {

void MinisignKit::MakeKey(const std::string& name) {
    // -W makes the key without a password, so signing needs no input; RunCommand gives the command
    // /dev/null as stdin.
    MustRun({"minisign", "-G", "-W", "-p", PublicKeyFile(name), "-s", dir_ / (name + ".key")});
}

std::string MinisignKit::PublicKeyText(const std::string& name) const {
    return ReadFile(PublicKeyFile(name));
}

std::string MinisignKit::Sign(const std::string& name, const std::string& file,
                              const std::string& signatureFile, const std::string& trustedComment,
                              bool legacy) const {
    std::vector<std::string> argv = {"minisign", "-S", "-s", dir_ / (name + ".key"),
                                     "-m",       file, "-x", signatureFile};
    if (legacy)
        argv.push_back("-l");
    if (!trustedComment.empty()) {
        argv.push_back("-t");
        argv.push_back(trustedComment);
    }
    MustRun(argv);
    return ReadFile(signatureFile);
}

std::string MinisignKit::SignUpdate(const std::string& name, const std::string& file,
                                    const std::string& version,
                                    const std::string& requestName) const {
    std::vector<std::string> argv = {VX_SOURCE_DIR "/tools/sign-update", "--key",
                                     dir_ / (name + ".key"), "--version", version, file};
    if (!requestName.empty()) {
        // Inserting before end() - 1 keeps the file as the last argument, e.g. "--key k --version
        // v --name n file".
        argv.insert(argv.end() - 1, "--name");
        argv.insert(argv.end() - 1, requestName);
    }
    MustRun(argv);
    return ReadFile(file + ".minisig");
}

} // namespace vx::test
