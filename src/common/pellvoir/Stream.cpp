#include "common/pellvoir/Stream.h"

#include "common/pellvoir/FileExtractor.h"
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

std::shared_ptr<MSONESTORE::FileExtractor> Stream::fileExtractor() {
    return std::make_shared<FileExtractor>(*this, fileManager_, false);
}

void Stream::fileExtractor(const std::function<void(MSONESTORE::FileExtractor&)>& fn) {
    FileExtractor extractor(*this, fileManager_, false);
    fn(extractor);
}

}  // namespace Korvanth::Pellvoir
