// A stand-in for a program the shell starts, for Windows: appends one line per run, its own base
// name and each argument as Windows split the command line (CommandLineToArgvW), separated by
// tabs, in UTF-8, to the file named by VX_RECORD_FILE.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* s) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.pop_back(); // the terminating zero
    return out;
}

} // namespace

int main() {
    wchar_t target[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"VX_RECORD_FILE", target, 32768);
    if (n == 0 || n >= 32768)
        return 2;
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return 3;
    std::string line = argc > 0 ? Utf8(argv[0]) : "";
    line = line.substr(line.find_last_of("\\/") + 1);
    for (int i = 1; i < argc; ++i)
        line += "\t" + Utf8(argv[i]);
    line += '\n';
    ::LocalFree(argv);
    // One write with append access, so lines of concurrent runs never interleave.
    const HANDLE file = ::CreateFileW(target, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    ::CloseHandle(file);
    return ok ? 0 : 1;
}
