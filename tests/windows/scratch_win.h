#pragma once
// Windows tests: a fresh folder below the temporary folder, removed with its contents at the end,
// and UTF-8 <-> UTF-16 for the checks that call the wide API themselves.
#include "platform/utf16_win.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace vx::test {

// The program's own conversions, under the names the tests use.
inline std::wstring W(std::string_view utf8) { return platform::Widen(utf8); }
inline std::string U8(std::wstring_view wide) { return platform::Narrow(wide); }

class WinScratch {
  public:
    WinScratch() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                (L"vx-win-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(counter++));
        std::filesystem::create_directories(path_);
    }
    ~WinScratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WinScratch(const WinScratch&) = delete;
    WinScratch& operator=(const WinScratch&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The UTF-8 name of `leaf` inside the folder.
    std::string operator/(std::string_view leaf) const { return U8((path_ / W(leaf)).wstring()); }
    std::string Write(std::string_view leaf, std::string_view bytes) const {
        std::ofstream(path_ / W(leaf), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return *this / leaf;
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until `done` holds or `seconds` have passed; the final answer of `done`.
template <class F> bool WaitFor(F done, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace vx::test
