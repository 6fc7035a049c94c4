#include "common/Indexora/FacadePageSource.h"

#include <fstream>
#include <stdexcept>
#include <streambuf>

#include "common/Indexora/ContainerInk.h"
#include "common/Indexora/FdSource.h"
#include "common/ToolsNS/Deadline.h"
#include "common/ToolsNS/Limits.h"
#include "common/pellvoir/Stream.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"

namespace Indexora {

namespace {

using namespace Korvanth;

ToolsNS::IndexDate indexDate(const DateTime& date) {
    return ToolsNS::IndexDate(std::chrono::seconds(date.SecondsFrom1970().seconds()));
}

// Writes through to a file and refuses to grow past the extraction cap, so a
// stored file that claims gigabytes stops at the cap instead of filling the
// disk.
class CappedFileBuf : public std::streambuf {
public:
    explicit CappedFileBuf(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {
        if (!out_) throw std::runtime_error("Cannot write the extracted file");
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        count(static_cast<uint64_t>(n));
        out_.write(s, n);
        return out_ ? n : 0;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        count(1);
        out_.put(traits_type::to_char_type(c));
        return out_ ? c : traits_type::eof();
    }

private:
    void count(uint64_t n) {
        written_ += n;
        if (written_ > ToolsNS::Limits::kMaxExtractedFileBytes)
            throw ToolsNS::LimitExceeded("Stored file larger than the extraction limit");
    }

    std::ofstream out_;
    uint64_t written_ = 0;
};

class FacadePageSource : public ToolsNS::PageSource {
public:
    explicit FacadePageSource(std::shared_ptr<MSONE::Facade> facade)
        : format_(SectionFormat::OneNote), facade_(std::move(facade)) {}

    FacadePageSource(int fd, SectionFormat format) : format_(format) {
        if (format == SectionFormat::OneNote) {
            facade_ = std::make_shared<MSONE::Facade>(std::make_shared<FdStream>(fd), nullptr);
            return;
        }
        // The product's container keeps the store's structure under a header
        // of its own: its store reads the descriptor's bytes, and the page
        // reader works on it as on any section. It has no path here, so
        // nothing is ever looked for beside it.
        auto store = std::make_shared<Pellvoir::Stream>(nullptr);
        store->Open(std::make_shared<FdStream>(fd), MSONESTORE::FileReadModeAll);
        store_ = store;
        facade_ = std::make_shared<MSONE::Facade>(std::static_pointer_cast<MSONESTORE::StreamOS>(store));
    }

    MSONE::PageObjectsForSearch GetPageObjectsForSearch(const UUIDex& page, uint32_t* colour) override {
        unsigned value = 0;
        auto read = [&] {
            try {
                return facade_->GetPageObjectsForSearch(page, colour ? &value : nullptr);
            } catch (const std::out_of_range&) {
                // Only the page's absence is told as such; anything else
                // missing inside a page it holds is the reader's own error.
                if (facade_->GetPageLatestRevisionID(page) == UUIDex::Empty())
                    throw std::runtime_error(kPageNotFound);
                throw;
            }
        };
        auto objects = read();
        if (colour) *colour = value;
        return objects;
    }

    void ExtractFile(const UUID& fileId, const std::string& path) override {
        if (format_ == SectionFormat::Pellary) {
            extractFromContainer(fileId, path);
            return;
        }
        CappedFileBuf buf(path);
        std::ostream out(&buf);
        out.exceptions(std::ios::badbit);
        MSONE::embedded_extract(*facade_, out, fileId);
    }

    ToolsNS::InkDrawing InkOf(const MSONE::JcidInkContainer* container) override {
        return inkDrawingOf(container);
    }

    ToolsNS::PageMetadata MetadataOf(const UUIDex& page) override {
        ToolsNS::PageMetadata meta;
        if (auto pageMeta = facade_->GetPageMetaOnly(page))
            meta.created = indexDate(pageMeta->GetTopologyCreationTimeStamp());
        if (auto revision = facade_->GetRevisionMetaOnly(page)) {
            meta.lastModified = indexDate(revision->GetLastModifiedTimeStamp());
            if (auto* author = revision->GetAuthorMostRecent())
                meta.mostRecentAuthor = author->GetAuthor().utf8();
        }
        return meta;
    }

private:
    // Only files kept inside the container's store are read. Large files live
    // in a folder beside the section file, which a descriptor does not tell:
    // they are reported as unavailable, never looked up by a relative path.
    void extractFromContainer(const UUID& fileId, const std::string& path) {
        MSONESTORE::FileExtractor inStore(*store_);
        std::shared_ptr<std::istream> data = inStore.Get(fileId);
        if (!data)
            throw ToolsNS::ExternalFileUnavailable(
                "stored beside the product-container section, which was handed over without its folder");
        CappedFileBuf buf(path);
        std::ostream out(&buf);
        out.exceptions(std::ios::badbit);
        out << data->rdbuf();
        if (data->bad()) throw std::runtime_error("Unable to extract embedded file");
    }

    SectionFormat format_;
    std::shared_ptr<MSONESTORE::StreamOS> store_;
    std::shared_ptr<MSONE::Facade> facade_;
};

}  // namespace

std::shared_ptr<ToolsNS::PageSource> makeFacadePageSource(int fd, SectionFormat format) {
    return std::make_shared<FacadePageSource>(fd, format);
}

std::shared_ptr<ToolsNS::PageSource> makeOpenFacadePageSource(MSONE::Facade& facade) {
    return std::make_shared<FacadePageSource>(std::shared_ptr<MSONE::Facade>(&facade, [](MSONE::Facade*) {}));
}

}  // namespace Indexora
