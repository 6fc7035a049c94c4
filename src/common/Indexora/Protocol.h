#pragma once
// The service's wire form over a Unix-domain stream socket. Each message is
// a 4-byte little-endian length and that many bytes of JSON. A request
// carries the section file's descriptor as SCM_RIGHTS ancillary data on its
// first byte; a reply carries none.
//
// Request: {"page": "<GUID>, <n>", "format": "ONENOTE" | "PELLARY",
//           "excludeImageIds": [..] | null, "excludeInkIds": .., "excludeFileIds": ..}
// Reply:   {"data": "<index JSON>" | null, "created": "<ISO date>" | null,
//           "lastModified": .. | null, "author": null, "mostRecentAuthor": .. | null,
//           "colour": <uint32>, "error": {"domain": "..", "code": 0} | null}

#include <optional>
#include <stdexcept>
#include <string>

#include "common/Indexora/PYSearchDaemonImpl.h"

namespace Indexora {

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A descriptor closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

std::string encodeRequest(const SearchRequest& request);
// Throws ProtocolError.
SearchRequest decodeRequest(const std::string& json);
std::string encodeReply(const SearchReply& reply);
SearchReply decodeReply(const std::string& json);

// Sends one message, with `fd` attached when it is not negative. Throws
// ProtocolError when the peer is gone.
void sendMessage(int socket, const std::string& payload, int fd = -1);

struct ReceivedMessage {
    std::string payload;
    UniqueFd fd;  // the first descriptor that came with it, if any
};

// nullopt when the peer closed the connection before a new message began.
// Throws ProtocolError for a message above `maxBytes` or one cut short.
// `stopFd`, when not negative, ends the wait (nullopt) once it is readable.
std::optional<ReceivedMessage> receiveMessage(int socket, uint32_t maxBytes, int stopFd = -1);

}  // namespace Indexora
