// update-server: serves the update channels from a folder (layout in update_server.h).
//   update-server --root DIR [--host 127.0.0.1] [--port N] [--port-file FILE]
//                 [--tls-cert FILE --tls-key FILE] [--drip BYTES:MS]
// With --tls-cert and --tls-key (PEM files) it serves HTTPS instead of HTTP.
// --drip sends every reply body in pieces of BYTES, one every MS milliseconds (a slow line).
// Port 0 (the default) lets the system choose; the chosen port is printed as "port N" and,
// with --port-file, written to that file. Runs until SIGINT or SIGTERM.
#include "update_server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::string root;
    std::string host = "127.0.0.1";
    std::string portFile;
    std::string tlsCert, tlsKey;
    int port = 0;
    vx::updserver::Faults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--root" && hasValue)
            root = argv[++i];
        else if (arg == "--host" && hasValue)
            host = argv[++i];
        else if (arg == "--port" && hasValue)
            port = std::atoi(argv[++i]);
        else if (arg == "--port-file" && hasValue)
            portFile = argv[++i];
        else if (arg == "--tls-cert" && hasValue)
            tlsCert = argv[++i];
        else if (arg == "--tls-key" && hasValue)
            tlsKey = argv[++i];
        else if (arg == "--drip" && hasValue &&
                 std::sscanf(argv[++i], "%zu:%d", &faults.dripChunk, &faults.dripDelayMs) == 2 &&
                 faults.dripChunk > 0 && faults.dripDelayMs >= 0)
            continue;
        else {
            std::fprintf(stderr,
                         "usage: update-server --root DIR [--host H] [--port N] [--port-file F]"
                         " [--tls-cert FILE --tls-key FILE] [--drip BYTES:MS]\n");
            return 2;
        }
    }
    if (root.empty()) {
        std::fprintf(stderr, "update-server: --root is required\n");
        return 2;
    }
    if (tlsCert.empty() != tlsKey.empty()) {
        std::fprintf(stderr, "update-server: --tls-cert and --tls-key go together\n");
        return 2;
    }

    // Block the stop signals before any thread starts, then wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    vx::updserver::UpdateServer server(root);
    if (!tlsCert.empty())
        server.UseTls(tlsCert, tlsKey);
    server.SetFaults(faults);
    if (!server.Start(host, port)) {
        std::fprintf(stderr, "update-server: cannot listen on %s:%d%s\n", host.c_str(), port,
                     tlsCert.empty() ? "" : " (or cannot load the TLS certificate and key)");
        return 1;
    }
    if (!portFile.empty())
        std::ofstream(portFile) << server.Port() << "\n";
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
    return 0;
}
