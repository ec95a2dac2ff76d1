#pragma once
// A fresh folder below the temporary folder for one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/tempdir.h"

namespace vx::test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = platform::TempDirectory() + "vx-test-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace vx::test
