#include "common/Indexora/SearchServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/Indexora/Limits.h"
#include "shared/utils/Log.h"

namespace Indexora {

namespace {

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        throw std::runtime_error("Socket path is empty or too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

bool someoneListens(const std::string& path) {
    UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s) return false;
    auto addr = addressOf(path);
    return ::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

}  // namespace

std::string defaultSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) throw std::runtime_error("XDG_RUNTIME_DIR is not set: give the socket path");
    return std::string(runtime) + "/pellary-indexora.sock";
}

SearchServer::SearchServer(std::string socketPath, std::shared_ptr<PYSearchDaemonImpl> daemon)
    : socketPath_(std::move(socketPath)), daemon_(std::move(daemon)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("Cannot create the stop pipe");
    stopRead_.reset(fds[0]);
    stopWrite_.reset(fds[1]);
}

SearchServer::~SearchServer() {
    stop();
    std::list<Worker> threads;
    {
        std::lock_guard lock(threadsLock_);
        threads.swap(threads_);
    }
    for (auto& w : threads)
        if (w.thread.joinable()) w.thread.join();
    if (bound_) ::unlink(socketPath_.c_str());
}

void SearchServer::listen() {
    auto addr = addressOf(socketPath_);
    struct stat st;
    if (::lstat(socketPath_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) throw std::runtime_error("Not a socket, left alone: " + socketPath_);
        if (someoneListens(socketPath_))
            throw std::runtime_error("The service already runs on " + socketPath_);
        ::unlink(socketPath_.c_str());
    }
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_) throw std::runtime_error("Cannot create a socket");
    // Bind with a umask that leaves the socket to this user alone.
    mode_t old = ::umask(0177);
    int rc = ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0) throw std::runtime_error("Cannot bind " + socketPath_ + ": " + std::strerror(errno));
    bound_ = true;
    if (::listen(listener_.get(), 16) != 0) throw std::runtime_error("Cannot listen on " + socketPath_);
}

void SearchServer::stop() {
    char c = 1;
    if (stopWrite_) [[maybe_unused]]
        auto n = ::write(stopWrite_.get(), &c, 1);
}

void SearchServer::run() {
    for (;;) {
        pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) continue;
        // Only processes of this user may hand us files.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
            peer.uid != ::geteuid()) {
            KLOG("Indexora_OSX", 2) << "INDEXORA: connection of another user refused" << Korvanth::EndL;
            continue;
        }
        if (active_.load() >= Limits::kMaxConnections) {
            KLOG("Indexora_OSX", 2) << "INDEXORA: too many connections, one refused" << Korvanth::EndL;
            continue;
        }
        reapFinished();
        ++active_;
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(threadsLock_);
        threads_.push_back(Worker{std::thread([this, done, c = std::move(connection)]() mutable {
                                      serve(std::move(c));
                                      done->store(true);
                                  }),
                                  done});
    }
}

void SearchServer::reapFinished() {
    std::lock_guard lock(threadsLock_);
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

void SearchServer::serve(UniqueFd connection) {
    // Every exception ends here: one leaving the thread would end the
    // service.
    try {
        for (;;) {
            auto message = receiveMessage(connection.get(), Limits::kMaxRequestBytes, stopRead_.get());
            if (!message) break;
            SearchReply reply;
            try {
                SearchRequest request = decodeRequest(message->payload);
                std::optional<int> fd;
                if (message->fd) fd = message->fd.get();
                reply = daemon_->readPage(fd, request);
            } catch (const ProtocolError& e) {
                reply.error = SearchError{std::string("INDEXORA: bad request: ") + e.what(), 0};
            }
            // The handed-over descriptor is closed once the reply is made,
            // whether the call worked or not.
            message->fd.reset();
            sendMessage(connection.get(), encodeReply(reply));
        }
    } catch (const std::exception& e) {
        KLOG("Indexora_OSX", 2) << "INDEXORA: connection ended: " << e.what() << Korvanth::EndL;
    } catch (...) {
        KLOG("Indexora_OSX", 2) << "INDEXORA: connection ended" << Korvanth::EndL;
    }
    --active_;
}

}  // namespace Indexora
