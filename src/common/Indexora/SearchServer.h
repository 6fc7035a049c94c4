#pragma once
// The service's listener: a Unix-domain stream socket whose connections each
// send one request at a time. Every connection is served on a thread of its
// own; stop() ends the listener and every connection once their current
// request is answered.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/Indexora/PYSearchDaemonImpl.h"
#include "common/Indexora/Protocol.h"

namespace Indexora {

// "$XDG_RUNTIME_DIR/pellary-indexora.sock"; throws std::runtime_error when
// the variable is not set (the runtime folder is the one place only this
// user can reach).
std::string defaultSocketPath();

class SearchServer {
public:
    SearchServer(std::string socketPath, std::shared_ptr<PYSearchDaemonImpl> daemon);
    ~SearchServer();
    SearchServer(const SearchServer&) = delete;
    SearchServer& operator=(const SearchServer&) = delete;

    // Binds and listens; the socket file is readable and writable by this
    // user only. A stale socket file left by a stopped service is replaced;
    // a live one, or anything that is not a socket, is refused. Throws
    // std::runtime_error.
    void listen();
    // Accepts connections until stop().
    void run();
    // Safe from any thread.
    void stop();

private:
    void serve(UniqueFd connection);
    // Joins the threads whose connection has ended, so that a long-running
    // service does not keep one finished thread per connection it ever had.
    void reapFinished();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::string socketPath_;
    std::shared_ptr<PYSearchDaemonImpl> daemon_;
    UniqueFd listener_;
    UniqueFd stopRead_, stopWrite_;
    std::atomic<size_t> active_{0};
    std::mutex threadsLock_;
    std::list<Worker> threads_;
    bool bound_ = false;
};

}  // namespace Indexora
