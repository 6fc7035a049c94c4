#include "common/pellvoir/Stream.h"

#include "common/pellvoir/Header.h"

namespace Korvanth::Pellvoir {

Stream::Stream(std::shared_ptr<FSManager> fileManager) : fileManager_(std::move(fileManager)) {
    setHeader(std::make_shared<Header>());
}

Stream::~Stream() = default;

bool Stream::is_toc() const {
    return path().endsWith(String(L".pyltoc"));
}

bool Stream::is_section() const {
    return path().endsWith(String(L".pyldoc"));
}

}  // namespace Korvanth::Pellvoir
