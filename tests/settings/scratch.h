#pragma once
// A scratch folder for one test, with HOME, the XDG variables and the proxy variables pointed
// away from the real user (restored afterwards), so nothing reaches a real home folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace vxtest {

class Scratch {
  public:
    Scratch() {
        std::string templ = (std::filesystem::temp_directory_path() / "vx_settings_XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = templ;
        std::filesystem::create_directories(root_ / "home");
        Set("HOME", (root_ / "home").string());
        Set("XDG_CONFIG_HOME", (root_ / "home" / ".config").string());
        for (const char* name : {"XDG_DOCUMENTS_DIR", "XDG_PUBLICSHARE_DIR", "http_proxy",
                                 "HTTP_PROXY", "no_proxy", "NO_PROXY"})
            Set(name, std::nullopt);
    }
    ~Scratch() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Sets (or with nullopt removes) an environment variable until the scratch ends.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    const std::filesystem::path& root() const { return root_; }
    std::string home() const { return (root_ / "home").string(); }

    // Writes `bytes` to root()/relative (folders created) and returns the full path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

  private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vxtest
