#pragma once
// Korvanth::Pellvoir::Stream: a revision-store stream over a product
// container file; every header it reads or writes goes through the
// container's header.

#include <memory>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"

namespace Korvanth {
class FSManager;
}

namespace Korvanth::Pellvoir {

class Stream : public MSONESTORE::StreamOS {
public:
    using Ptr = std::shared_ptr<Stream>;

    explicit Stream(std::shared_ptr<FSManager> fileManager);
    ~Stream() override;

    // By the container's extensions, case-sensitive; false without a path.
    bool is_toc() const override;
    bool is_section() const override;

    // The container's extractor: large files go beside the section.
    std::shared_ptr<MSONESTORE::FileExtractor> fileExtractor() override;
    void fileExtractor(const std::function<void(MSONESTORE::FileExtractor&)>& fn) override;

    const std::shared_ptr<FSManager>& fileManager() const { return fileManager_; }

private:
    std::shared_ptr<FSManager> fileManager_;
};

}  // namespace Korvanth::Pellvoir
