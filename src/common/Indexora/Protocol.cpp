#include "common/Indexora/Protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "common/Indexora/Limits.h"

namespace Indexora {

using nlohmann::json;

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

json idList(const std::optional<ToolsNS::IdList>& ids) {
    return ids ? json(*ids) : json(nullptr);
}

std::optional<ToolsNS::IdList> readIdList(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_array()) throw ProtocolError(std::string(key) + " is not a list");
    ToolsNS::IdList ids;
    for (const auto& v : *it) {
        if (!v.is_string()) throw ProtocolError(std::string(key) + " holds a non-string");
        ids.push_back(v.get<std::string>());
    }
    return ids;
}

json optText(const std::optional<std::string>& s) {
    return s ? json(*s) : json(nullptr);
}
json optDate(const std::optional<ToolsNS::IndexDate>& d) {
    return d ? json(ToolsNS::formatIndexDate(*d)) : json(nullptr);
}

std::optional<std::string> readOptText(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw ProtocolError(std::string(key) + " is not a string");
    return it->get<std::string>();
}

json parseObject(const std::string& text) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw ProtocolError("Message is not a JSON object");
    return j;
}

// Waits until the socket is readable; false when stopFd became readable
// first.
bool waitReadable(int socket, int stopFd) {
    if (stopFd < 0) return true;
    pollfd fds[2] = {{socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ProtocolError("poll failed");
        if (fds[1].revents) return false;
        return true;
    }
}

}  // namespace

std::string encodeRequest(const SearchRequest& r) {
    json j{{"page", r.page.toString().utf8()},
           {"format", r.format},
           {"excludeImageIds", idList(r.excludeImageIds)},
           {"excludeInkIds", idList(r.excludeInkIds)},
           {"excludeFileIds", idList(r.excludeFileIds)}};
    return j.dump();
}

SearchRequest decodeRequest(const std::string& text) {
    json j = parseObject(text);
    SearchRequest r;
    auto page = readOptText(j, "page");
    if (!page) throw ProtocolError("Request names no page");
    try {
        r.page = Korvanth::UUIDex(Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(*page)));
    } catch (const std::runtime_error& e) {
        throw ProtocolError(e.what());
    }
    r.format = readOptText(j, "format").value_or("");
    r.excludeImageIds = readIdList(j, "excludeImageIds");
    r.excludeInkIds = readIdList(j, "excludeInkIds");
    r.excludeFileIds = readIdList(j, "excludeFileIds");
    return r;
}

std::string encodeReply(const SearchReply& r) {
    json j{{"data", optText(r.data)},
           {"created", optDate(r.created)},
           {"lastModified", optDate(r.lastModified)},
           {"author", optText(r.author)},
           {"mostRecentAuthor", optText(r.mostRecentAuthor)},
           {"colour", r.colour},
           {"error", r.error ? json{{"domain", r.error->domain}, {"code", r.error->code}} : json(nullptr)}};
    // Text from a damaged file need not be UTF-8; it is replaced, not fatal.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

SearchReply decodeReply(const std::string& text) {
    json j = parseObject(text);
    SearchReply r;
    try {
        r.data = readOptText(j, "data");
        if (auto d = readOptText(j, "created")) r.created = ToolsNS::parseIndexDate(*d);
        if (auto d = readOptText(j, "lastModified")) r.lastModified = ToolsNS::parseIndexDate(*d);
        r.author = readOptText(j, "author");
        r.mostRecentAuthor = readOptText(j, "mostRecentAuthor");
        auto colour = j.find("colour");
        if (colour != j.end() && colour->is_number_unsigned()) r.colour = colour->get<uint32_t>();
        auto error = j.find("error");
        if (error != j.end() && error->is_object())
            r.error = SearchError{error->value("domain", ""), error->value("code", int64_t{0})};
    } catch (const std::exception& e) {
        throw ProtocolError(e.what());
    }
    return r;
}

void sendMessage(int socket, const std::string& payload, int fd) {
    if (payload.size() > UINT32_MAX) throw ProtocolError("Message too large");
    std::string frame(4, '\0');
    const auto n = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    frame += payload;

    size_t sent = 0;
    bool fdSent = fd < 0;
    while (sent < frame.size()) {
        iovec iov{frame.data() + sent, frame.size() - sent};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (!fdSent) {
            std::memset(control, 0, sizeof control);
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
        }
        ssize_t k = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) throw ProtocolError(std::string("Cannot send: ") + std::strerror(errno));
        fdSent = true;
        sent += static_cast<size_t>(k);
    }
}

std::optional<ReceivedMessage> receiveMessage(int socket, uint32_t maxBytes, int stopFd) {
    ReceivedMessage out;
    auto readSome = [&](char* dst, size_t count, bool atStart) -> size_t {
        for (;;) {
            if (atStart && !waitReadable(socket, stopFd)) return 0;
            iovec iov{dst, count};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * Limits::kMaxDescriptorsPerMessage)];
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            ssize_t k = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) throw ProtocolError(std::string("Cannot receive: ") + std::strerror(errno));
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
                const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t i = 0; i < count; ++i) {
                    int fd;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                    // Keep the first; close the rest so none leaks.
                    if (!out.fd)
                        out.fd.reset(fd);
                    else
                        ::close(fd);
                }
            }
            // Descriptors that did not fit were closed by the kernel; the
            // message itself is still whole.
            return static_cast<size_t>(k);
        }
    };

    char header[4];
    size_t got = 0;
    while (got < 4) {
        size_t k = readSome(header + got, 4 - got, got == 0);
        if (k == 0) {
            if (got == 0) return std::nullopt;
            throw ProtocolError("Message cut short");
        }
        got += k;
    }
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(header[i])) << (8 * i);
    if (n > maxBytes) throw ProtocolError("Message too large");
    out.payload.resize(n);
    got = 0;
    while (got < n) {
        size_t k = readSome(out.payload.data() + got, n - got, false);
        if (k == 0) throw ProtocolError("Message cut short");
        got += k;
    }
    return out;
}

}  // namespace Indexora
