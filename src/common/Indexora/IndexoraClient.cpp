#include "common/Indexora/IndexoraClient.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/Indexora/Limits.h"

namespace Indexora {

IndexoraClient::IndexoraClient(const std::string& socketPath) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path)
        throw std::runtime_error("Socket path is empty or too long: " + socketPath);
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_) throw std::runtime_error("Cannot create a socket");
    if (::connect(socket_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("Cannot connect to " + socketPath + ": " + std::strerror(errno));
}

SearchReply IndexoraClient::readPage(int fd, const SearchRequest& request) {
    sendMessage(socket_.get(), encodeRequest(request), fd);
    auto message = receiveMessage(socket_.get(), Limits::kMaxReplyBytes);
    if (!message) throw ProtocolError("The service closed the connection");
    return decodeReply(message->payload);
}

}  // namespace Indexora
