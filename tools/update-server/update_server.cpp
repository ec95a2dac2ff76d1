/*
 * Serves the update scripts of two channel folders over cpp-httplib, with switchable faults for
 * tests. Start builds a plain or TLS server, registers one GET handler for every path and runs the
 * accept loop on a thread. Impl::Handle logs each request and copies the faults under the mutex.
 * It then applies the faults that replace the reply, maps the path to a channel, lets Script fill
 * a Body and lets Serve attach it with the body faults. Impl is shared with the handler and its
 * content providers, and its stopping flag ends their waits and providers once Stop runs.
 */
#include "update_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::updserver {
namespace fs = std::filesystem;

namespace {

// Largest piece one provider call writes when no drip size is set.
constexpr std::size_t kPiece = 256 * 1024;
// Upper bound of the neverAnswer hold and of a stall, so such a request holds a worker for at most
// about a minute.
constexpr auto kMaxStall = std::chrono::seconds(60);

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string ReadWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Password(const fs::path& channel) {
    std::string text = ReadWhole(channel / "password.txt");
    // Keeps only the first line; with no CR or LF, find_first_of gives npos and substr keeps the
    // whole text. Only trailing spaces are cut, not tabs.
    text = text.substr(0, text.find_first_of("\r\n"));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string Param(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Accepts a bare file name only, so Tfname cannot name anything outside files/ through a separator
// or a dot entry.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// What a reply sends: a text, or a file streamed from disk.
struct Body {
    std::string text;
    // Shared so that every copy of the provider lambda uses one descriptor; FdDeleter closes it
    // when the last copy goes.
    std::shared_ptr<int> fd; // open file when streaming
    std::int64_t size = 0;
    // Type for text replies; Script switches it to application/octet-stream for files.
    std::string type = "text/plain; charset=windows-1252";
};

struct FdDeleter {
    void operator()(int* fd) const {
        if (*fd >= 0)
            ::close(*fd);
        delete fd;
    }
};

} // namespace

// Compares lower-cased names in multimap order, so when a name appears in several spellings the
// first in that order wins.
std::string LoggedRequest::Header(const std::string& name) const {
    const std::string want = Lower(name);
    for (const auto& [key, value] : headers)
        if (Lower(key) == want)
            return value;
    return {};
}

struct UpdateServer::Impl {
    fs::path root;
    mutable std::mutex mutex;
    Faults faults;
    std::vector<LoggedRequest> log;
    std::atomic<bool> stopping{false};

    // Waits up to `ms` unless the server stops; false when it stops.
    bool Sleep(int ms) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (stopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
        }
        return !stopping;
    }

    void Handle(const httplib::Request& req, httplib::Response& res);
    bool Script(const fs::path& channel, const std::string& script, const httplib::Request& req,
                Body& body) const;
    void Serve(httplib::Response& res, Body body, const Faults& f);
};

void UpdateServer::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
    LoggedRequest entry;
    entry.method = req.method;
    entry.target = req.target;
    entry.path = req.path;
    entry.params.insert(req.params.begin(), req.params.end());
    entry.headers.insert(req.headers.begin(), req.headers.end());
    // Copied under the lock so a SetFaults during this request cannot change its faults halfway.
    Faults f;
    {
        std::lock_guard lock(mutex);
        log.push_back(std::move(entry));
        f = faults;
    }

    // Also for a request in proxy form ("http://host/..."), so the server can stand in for a
    // proxy that refuses.
    if (f.status != 0) {
        // This runs before the channel check, so even paths outside both channels get the status.
        res.status = f.status;
        if (f.status == 407)
            res.set_header("Proxy-Authenticate", "Basic realm=\"vxproxy\"");
        res.set_content("Status " + std::to_string(f.status), "text/plain");
        return;
    }
    static const std::pair<const char*, const char*> channels[] = {
        {"/updating/php/", "primary"}, {"/service/updating/php/", "alternative"}};
    fs::path channel;
    std::string script;
    // The loop does not break, but the two prefixes cannot both match, since "/service/..." does
    // not start with "/updating/".
    for (const auto& [prefix, folder] : channels) {
        const std::string p = prefix;
        if (req.path.compare(0, p.size(), p) == 0) {
            channel = root / folder;
            script = req.path.substr(p.size());
        }
    }
    // Paths outside both prefixes get 404, and the remaining faults do not apply.
    if (channel.empty()) {
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return;
    }
    if (f.neverAnswer) {
        // Holds the request until the server stops (or a minute passes): no byte goes out.
        const auto end = std::chrono::steady_clock::now() + kMaxStall;
        while (std::chrono::steady_clock::now() < end && Sleep(10)) {
        }
        // The status is set only after the hold, when the server stops or the minute has passed.
        res.status = 503;
        return;
    }
    // Added before the redirect checks so the filler header also goes out with a 302.
    if (f.headerBytes > 0)
        res.set_header("X-Filler", std::string(f.headerBytes, 'h'));
    if (!f.redirectTo.empty()) {
        res.set_redirect(f.redirectTo, 302);
        return;
    }
    if (f.redirects > 0) {
        // vxhop counts the hops already made; a missing or non-numeric value counts as 0. With
        // redirects 2, hops 0 and 1 are redirected with vxhop=1 and then vxhop=2, and the request
        // carrying vxhop=2 gets the reply.
        const int hop = req.has_param("vxhop") ? std::atoi(Param(req, "vxhop").c_str()) : 0;
        if (hop < f.redirects) {
            std::string target = req.target;
            // Erases from the character before "vxhop=", its '?' or '&', to the end, so the old
            // count is replaced rather than repeated.
            if (const auto at = target.rfind("vxhop="); at != std::string::npos && at > 0)
                target.erase(at - 1);
            target += (target.find('?') == std::string::npos ? "?" : "&");
            res.set_redirect(target + "vxhop=" + std::to_string(hop + 1), 302);
            return;
        }
    }
    Body body;
    // Unknown script names get 404; a wrong password or token still gets status 200 with kRefusal.
    if (!Script(channel, script, req, body)) {
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return;
    }
    Serve(res, std::move(body), f);
}

bool UpdateServer::Impl::Script(const fs::path& channel, const std::string& script,
                                const httplib::Request& req, Body& body) const {
    const fs::path files = channel / "files";
    if (script == "lookforupdateinfo.php") {
        body.text = ReadWhole(channel / "info.txt");
    } else if (script == "lookforupdate.php") {
        std::error_code ec;
        // The password is read from disk on every request, so a change to password.txt takes
        // effect at once.
        if (Param(req, "Tpw") != Password(channel)) {
            body.text = kRefusal;
        } else if (fs::is_regular_file(channel / "update.txt", ec)) {
            body.text = ReadWhole(channel / "update.txt");
        } else {
            // Without update.txt, the first regular file in byte-wise name order is offered. For
            // example, with a.bin (10 bytes) and b.bin, the reply is "a.bin;10;". A missing files
            // folder leaves names empty through ec.
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(files, ec))
                if (e.is_regular_file())
                    names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            body.text = names.empty() ? std::string("Fehler: keine Updatedatei")
                                      : names.front() + ";" +
                                            std::to_string(fs::file_size(files / names.front())) +
                                            ";";
        }
    } else if (script == "getupdatefile.php") {
        const std::string name = Param(req, "Tfname");
        int fd = -1;
        // All three checks must pass before the file is opened; any failure leaves fd at -1, and
        // the reply becomes kRefusal with status 200.
        if (Param(req, "Tpw") == Password(channel) && Param(req, "TToken") == kToken &&
            PlainName(name))
            fd = ::open((files / name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // fstat on the open descriptor turns away folders and other non-regular entries, and st
        // holds the size announced later.
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            body.text = kRefusal;
        } else {
            body.fd = std::shared_ptr<int>(new int(fd), FdDeleter());
            body.size = st.st_size;
            body.type = "application/octet-stream";
            // Returns early so that body.size keeps the file size and not the length of the empty
            // text.
            return true;
        }
    } else {
        return false;
    }
    body.size = static_cast<std::int64_t>(body.text.size());
    return true;
}

void UpdateServer::Impl::Serve(httplib::Response& res, Body body, const Faults& f) {
    // endlessLength announces a fixed length, and 'x' bytes are written until the client leaves or
    // the server stops.
    if (f.endless && f.endlessLength > 0) {
        res.set_content_provider(
            static_cast<std::size_t>(f.endlessLength), body.type,
            [this, f](std::size_t, std::size_t lengthU, httplib::DataSink& sink) {
                // Static buffer shared by all calls; when less is asked for, only its first
                // lengthU bytes are written.
                static const std::string chunk(64 * 1024, 'x');
                if (stopping)
                    return false;
                // A length no test reaches: the client stops long before the body ends.
                return sink.write(chunk.data(), std::min(lengthU, chunk.size()));
            });
        return;
    }
    if (f.endless) {
        // Chunked body without end; f is copied into the lambda, so a later SetFaults does not
        // change a reply already running.
        res.set_chunked_content_provider(
            body.type, [this, f](std::size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                if (stopping)
                    return false;
                if (f.dripDelayMs > 0 && !Sleep(f.dripDelayMs))
                    return false;
                return sink.write(chunk.data(), f.dripChunk ? std::min(f.dripChunk, chunk.size())
                                                            : chunk.size());
            });
        return;
    }
    // The announced length is the body plus the extraBytes filler. For example, a body of 10 with
    // extraBytes 5 gives 15, and offsets 10 to 14 are sent as 'x'.
    const std::int64_t total = body.size + f.extraBytes;
    if (total == 0) { // a provider for no bytes would leave the reply unfinished
        res.set_content("", body.type);
        return;
    }
    // Moved into a shared_ptr because the provider lambda is copied and runs after this function
    // returns.
    auto shared = std::make_shared<Body>(std::move(body));
    res.set_content_provider(
        static_cast<std::size_t>(total), shared->type,
        [this, f, shared, total](std::size_t offsetU, std::size_t lengthU,
                                 httplib::DataSink& sink) {
            const auto offset = static_cast<std::int64_t>(offsetU);
            if (stopping)
                return false;
            // Returning false at the limit makes the library drop the connection after the full
            // length was announced.
            if (f.truncateAfter >= 0 && offset >= f.truncateAfter)
                return false;
            // Holds while the connection is still writable, the server runs and less than a minute
            // has passed, then drops the connection.
            if (f.stallAfter >= 0 && offset >= f.stallAfter) {
                const auto end = std::chrono::steady_clock::now() + kMaxStall;
                while (std::chrono::steady_clock::now() < end && sink.is_writable() && Sleep(10)) {
                }
                return false;
            }
            // The piece is the length asked for, capped by dripChunk or kPiece, then by the
            // distance to each active limit and by the rest of total. For example, at offset 0
            // with truncateAfter 1000, n becomes 1000, so the piece ends exactly at the limit and
            // the next call returns false.
            std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(lengthU),
                                                    f.dripChunk ? f.dripChunk : kPiece);
            for (const std::int64_t limit : {f.truncateAfter, f.stallAfter})
                if (limit >= 0)
                    n = std::min(n, limit - offset);
            n = std::min(n, total - offset);
            std::string piece(static_cast<std::size_t>(n), 'x');
            // Bytes of this piece taken from the real body; past body.size this is 0 and the piece
            // stays all 'x' filler.
            const std::int64_t fromBody = std::max<std::int64_t>(0, std::min(n, shared->size - offset));
            if (fromBody > 0) {
                if (shared->fd) {
                    // pread at the absolute offset needs no shared file position; a short read
                    // ends the reply.
                    const ssize_t got = ::pread(*shared->fd, piece.data(),
                                                static_cast<std::size_t>(fromBody), offset);
                    if (got != fromBody)
                        return false;
                } else {
                    piece.replace(0, static_cast<std::size_t>(fromBody), shared->text,
                                  static_cast<std::size_t>(offset),
                                  static_cast<std::size_t>(fromBody));
                }
            }
            if (!sink.write(piece.data(), piece.size()))
                return false;
            // After the last announced byte, overrunBytes 'y' bytes follow beyond the announced
            // length.
            if (f.overrunBytes > 0 && offset + n == total) {
                const std::string overrun(static_cast<std::size_t>(f.overrunBytes), 'y');
                if (!sink.write(overrun.data(), overrun.size()))
                    return false;
            }
            // The delay follows each piece, so dripChunk and dripDelayMs together set the rate.
            if (f.dripDelayMs > 0 && !Sleep(f.dripDelayMs))
                return false;
            return true;
        });
}

UpdateServer::UpdateServer(std::string root)
    : root_(std::move(root)), impl_(std::make_shared<Impl>()) {
    impl_->root = root_;
}

UpdateServer::~UpdateServer() { Stop(); }

bool UpdateServer::Start(const std::string& host, int port) {
    if (server_)
        return false;
    // Cleared so that a server started again after Stop does not end its replies at once.
    impl_->stopping = false;
    if (tlsCert_.empty())
        server_ = std::make_unique<httplib::Server>();
    else
        server_ = std::make_unique<httplib::SSLServer>(tlsCert_.c_str(), tlsKey_.c_str());
    if (!server_->is_valid()) {
        server_.reset();
        return false;
    }
    server_->set_keep_alive_timeout(1);
    // A client that pauses mid-request keeps its connection for a minute, as common servers
    // allow, not the library's 5 s: the wizard under wine paints its first pages between the
    // steps of a TLS handshake, and on a busy machine that pause passed 5 s and the server
    // dropped the handshake.
    server_->set_read_timeout(60, 0);
    server_->set_write_timeout(60, 0);
    // The handler captures a shared reference to Impl rather than this.
    auto impl = impl_;
    server_->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Handle(req, res);
    });
    host_ = host;
    // bind_to_any_port returns the chosen port; a value of 0 or less means the bind failed.
    if (port == 0) {
        port_ = server_->bind_to_any_port(host);
        if (port_ <= 0) {
            server_.reset();
            return false;
        }
    } else if (server_->bind_to_port(host, port)) {
        port_ = port;
    } else {
        server_.reset();
        return false;
    }
    // Binding is already done, so a bind failure is reported before any thread exists.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the accept loop runs would be lost and leave that loop waiting for ever.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void UpdateServer::Stop() {
    if (!server_)
        return;
    // Set before stop() so that sleeping handlers, stalls and providers return and the thread can
    // be joined.
    impl_->stopping = true;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    // Resetting server_ lets Start run again.
    server_.reset();
}

void UpdateServer::UseTls(std::string certFile, std::string keyFile) {
    tlsCert_ = std::move(certFile);
    tlsKey_ = std::move(keyFile);
}

std::string UpdateServer::BaseUrl() const {
    // host_ is used exactly as passed to Start.
    return (tlsCert_.empty() ? "http://" : "https://") + host_ + ":" + std::to_string(port_);
}

void UpdateServer::SetFaults(const Faults& faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = faults;
}

Faults UpdateServer::GetFaults() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults;
}

std::vector<LoggedRequest> UpdateServer::Log() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

void UpdateServer::ClearLog() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

} // namespace vx::updserver
