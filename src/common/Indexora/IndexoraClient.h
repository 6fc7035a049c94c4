#pragma once
// The application's side of the search-content service: connects to the
// service's socket and sends one page request at a time.

#include <string>

#include "common/Indexora/PYSearchDaemonImpl.h"
#include "common/Indexora/Protocol.h"

namespace Indexora {

class IndexoraClient {
public:
    // Connects; throws std::runtime_error when no service listens there.
    explicit IndexoraClient(const std::string& socketPath);

    // Sends the request with `fd` attached (none when negative) and waits for
    // the reply. The descriptor stays the caller's. Throws ProtocolError when
    // the service goes away.
    SearchReply readPage(int fd, const SearchRequest& request);

private:
    UniqueFd socket_;
};

}  // namespace Indexora
