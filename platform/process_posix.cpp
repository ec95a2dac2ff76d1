#include "platform/process.h"

#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace vx::platform {

namespace {

std::function<StartOutcome()>& InstallerStartHook() {
    static std::function<StartOutcome()> hook;
    return hook;
}

std::function<void()>& EndProcessHook() {
    static std::function<void()> hook;
    return hook;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// A downloaded installer arrives without execute bits; these are the files we make runnable.
bool IsScript(int fd) {
    char head[2] = {};
    return ::pread(fd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
}

bool LooksLikeProgram(const std::string& name, int fd) {
    if (EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".sh"))
        return true;
    char head[4] = {};
    return (::pread(fd, head, sizeof head, 0) == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) ||
           IsScript(fd);
}

bool LooksLikeProgram(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return EndsWithNoCase(file, ".exe") || EndsWithNoCase(file, ".sh");
    const bool program = LooksLikeProgram(file, fd);
    ::close(fd);
    return program;
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = (path && *path) ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty entry means the current folder.
        const std::string candidate =
            (end == start ? std::string(".") : dirs.substr(start, end - start)) + "/" + name;
        struct stat st{};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Runs `program` with `args` in a grandchild in its own session, so it outlives us and leaves
// no zombie. True only when execv itself succeeded: the child reports a failed exec's errno
// through a close-on-exec pipe, whose plain EOF means the new program is running.
// A file opened below a folder, to be executed as that very file.
struct OpenedFile {
    int file = -1;
    int folder = -1;         // the folder holding it
    std::string scriptName;  // "./<leaf>" for a "#!" script, else empty
};

// With `opened.file` >= 0 the very file behind that descriptor is executed and `program` is
// only the name the program sees. A "#!" script's interpreter opens the script by name: it is
// started in the script's folder (held open, so the name is looked up in that very folder)
// with "./<leaf>", and only while that name still is the file we opened.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                   const OpenedFile& opened = {}) {
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on: the parent may have other threads.
        ::close(fds[0]);
        auto fail = [&](int err) {
            (void)!::write(fds[1], &err, sizeof err);
            ::_exit(127);
        };
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            fail(errno);
        if (grandchild > 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &dfl, nullptr);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull > 0) {
            ::dup2(devnull, 0);
            ::close(devnull);
        }
        // Our sockets and files are no business of the started program.
        if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd < 1024; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (opened.file >= 0 && !opened.scriptName.empty()) {
            struct stat want{}, have{};
            if (::fchdir(opened.folder) != 0 || ::fstat(opened.file, &want) != 0 ||
                ::fstatat(AT_FDCWD, opened.scriptName.c_str(), &have, AT_SYMLINK_NOFOLLOW) != 0)
                fail(errno);
            if (want.st_dev != have.st_dev || want.st_ino != have.st_ino)
                fail(ESTALE);
            ::execveat(AT_FDCWD, opened.scriptName.c_str(), argv.data(), environ, AT_SYMLINK_NOFOLLOW);
        } else if (opened.file >= 0) {
            ::execveat(opened.file, "", argv.data(), environ, AT_EMPTY_PATH);
        } else {
            ::execv(program.c_str(), argv.data());
        }
        fail(errno);
    }

    ::close(fds[1]);
    int err = 0;
    ssize_t got;
    do {
        got = ::read(fds[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool childOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return got == 0 && childOk;
}

} // namespace

bool OpenFile(const std::string& file, const std::string& params, OwnerWindow) {
    struct stat st{};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::vector<std::string> args = SplitCommandLine(params);
    if (::access(file.c_str(), X_OK) == 0)
        return SpawnDetached(file, args);
    if (LooksLikeProgram(file)) {
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
            ::chmod(file.c_str(), st.st_mode | S_IXUSR); // failure shows as a failed exec
        return SpawnDetached(file, args);
    }
    const std::string opener = FindInPath("xdg-open");
    if (opener.empty())
        return false;
    // A relative name starting with "-" must not read as an option.
    return SpawnDetached(opener, {file.find('/') == std::string::npos ? "./" + file : file});
}

bool OpenFileAt(int folder, const std::string& name, const std::string& params,
                const std::string& shownPath, OwnerWindow) {
    const std::optional<Beneath> place = OpenBeneath(folder, name);
    if (!place)
        return false;
    // O_NONBLOCK: a planted FIFO must not block the open; regular files ignore it.
    const UniqueFd file(::openat(place->folder.Get(), place->leaf.c_str(),
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::vector<std::string> args = SplitCommandLine(params);
    const bool executable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    if (executable || LooksLikeProgram(name, file.Get())) {
        if ((st.st_mode & S_IXUSR) == 0)
            ::fchmod(file.Get(), st.st_mode | S_IXUSR); // failure shows as a failed exec
        OpenedFile opened{file.Get(), place->folder.Get(), {}};
        if (IsScript(file.Get()))
            opened.scriptName = "./" + place->leaf;
        return SpawnDetached(shownPath, args, opened);
    }
    // A document is shown, not run; the viewer gets the name inside the caller's own folder.
    const std::string opener = FindInPath("xdg-open");
    return !opener.empty() && SpawnDetached(opener, {shownPath});
}

StartOutcome StartInstallerAt(int folder, const std::string& name, const std::string& params,
                              const std::string& shownPath, OwnerWindow owner) {
    if (const auto& hook = InstallerStartHook())
        return hook();
    return OpenFileAt(folder, name, params, shownPath, owner) ? StartOutcome::Started
                                                              : StartOutcome::Failed;
}

void EndProcess() {
    if (const auto& hook = EndProcessHook()) {
        hook();
        return;
    }
    ::_exit(0);
}

void SetInstallerStartHook(std::function<StartOutcome()> hook) {
    InstallerStartHook() = std::move(hook);
}

void SetEndProcessHook(std::function<void()> hook) { EndProcessHook() = std::move(hook); }

} // namespace vx::platform
