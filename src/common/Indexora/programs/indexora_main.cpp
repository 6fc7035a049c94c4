// indexora: the search-content service. Listens on a Unix-domain socket
// until SIGTERM or SIGINT.
//
//   indexora [--socket PATH]

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "common/Indexora/SearchServer.h"

namespace {

// The recogniser's worker threads spin while they wait for each other: with
// several requests at once on a busy machine a picture of a few words took
// half a minute instead of a second or two. One thread per recognition keeps
// it steady; requests of different connections still run side by side. The
// threading library reads the limit from the environment when it is loaded,
// so the program starts itself again with the limit set, unless the caller
// chose one.
void limitRecognitionThreads(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    if (::setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Not started again: serve all the same, only slower under load.
}

}  // namespace

int main(int argc, char** argv) {
    limitRecognitionThreads(argv);
    std::string socketPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else {
            std::cerr << "usage: indexora [--socket PATH]\n";
            return 2;
        }
    }
    // The signals are taken by one thread with sigwait, so every other
    // thread runs without handlers and stopping is an ordinary call.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        if (socketPath.empty()) socketPath = Indexora::defaultSocketPath();
        Indexora::SearchServer server(socketPath, std::make_shared<Indexora::PYSearchDaemonImpl>());
        server.listen();
        std::thread signals([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            server.stop();
        });
        std::cerr << "indexora: listening on " << socketPath << std::endl;
        server.run();
        // run() also ends when the stop pipe fails; wake the signal thread
        // so it can be joined.
        pthread_kill(signals.native_handle(), SIGTERM);
        signals.join();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "indexora: " << e.what() << '\n';
        return 1;
    }
}
