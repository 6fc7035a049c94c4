#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the download tests: each answer
// is written exactly as the test gives it (headers that lie about the body
// included), one connection at a time, "Connection: close" after each.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    struct Answer {
        std::string status = "200 OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // When larger than the body, the body is followed by filler bytes up
        // to this many, sent whatever the headers said.
        uint64_t bodyBytes = 0;
    };
    // Method ("GET", "HEAD") and path to the answer.
    using Handler = std::function<Answer(const std::string& method, const std::string& path)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        if (::pipe(stop_) != 0) throw std::runtime_error("no pipe");
        // Listening already: requests made from now on wait in the backlog.
        thread_ = std::thread([this] { run(); });
    }
    ~LoopbackServer() {
        (void)!::write(stop_[1], "x", 1);
        thread_.join();
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    void run() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            serve(client);
            ::close(client);
        }
    }
    void serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t space = request.find(' ');
        const size_t space2 = request.find(' ', space + 1);
        const std::string method = request.substr(0, space);
        const std::string path = request.substr(space + 1, space2 - space - 1);
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(method + " " + path);
        }
        const Answer answer = handler_(method, path);
        std::string head = "HTTP/1.1 " + answer.status + "\r\n";
        for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!send(client, head)) return;
        if (method == "HEAD") return;
        if (!send(client, answer.body)) return;
        std::string filler(1 << 16, 'x');
        for (uint64_t sent = answer.body.size(); sent < answer.bodyBytes;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(filler.size(), answer.bodyBytes - sent));
            if (!send(client, filler.substr(0, n))) return;
            sent += n;
        }
    }
    static bool send(int client, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    Handler handler_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};
