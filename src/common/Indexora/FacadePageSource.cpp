#include "common/Indexora/FacadePageSource.h"

#include <stdexcept>

#include "common/Indexora/FdSource.h"

namespace Indexora {

namespace {

class FacadePageSource : public ToolsNS::PageSource {
public:
    FacadePageSource(int fd, SectionFormat format)
        : stream_(std::make_shared<FdStream>(fd)), format_(format) {}

    Korvanth::MSONE::PageObjectsForSearch GetPageObjectsForSearch(const Korvanth::UUIDex&,
                                                                  uint32_t*) override {
        unavailable();
    }
    void ExtractFile(const Korvanth::UUID&, const std::string&) override { unavailable(); }
    ToolsNS::InkDrawing InkOf(const Korvanth::MSONE::JcidInkContainer*) override { unavailable(); }
    ToolsNS::PageMetadata MetadataOf(const Korvanth::UUIDex&) override { unavailable(); }

private:
    [[noreturn]] void unavailable() const { throw std::runtime_error("Format object factory is null"); }

    std::shared_ptr<FdStream> stream_;
    SectionFormat format_;
};

}  // namespace

std::shared_ptr<ToolsNS::PageSource> makeFacadePageSource(int fd, SectionFormat format) {
    return std::make_shared<FacadePageSource>(fd, format);
}

}  // namespace Indexora
