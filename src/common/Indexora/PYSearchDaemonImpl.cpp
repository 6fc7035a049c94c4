#include "common/Indexora/PYSearchDaemonImpl.h"

#include <sys/stat.h>

#include "common/ToolsNS/OneStoreIndexer/MWOneStoreIndexer.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/utils/Log.h"

namespace Indexora {

namespace {

SearchReply failure(std::string domain, int64_t code = 0) {
    SearchReply r;
    r.error = SearchError{std::move(domain), code};
    return r;
}

void logFailure(const SearchError& error) {
    KLOG("Indexora_OSX", 2) << "INDEXORA: PAGE READING ERROR: " << error.domain << Korvanth::EndL;
}

}  // namespace

PYSearchDaemonImpl::PYSearchDaemonImpl(SourceFactory sources, std::chrono::milliseconds deadline)
    : sources_(std::move(sources)), deadline_(deadline) {}

SearchReply PYSearchDaemonImpl::readPage(std::optional<int> fd, const SearchRequest& request) const {
    if (!fd || *fd < 0) return failure("INDEXORA: file handle is nil");
    SectionFormat format;
    if (request.format == "ONENOTE") {
        format = SectionFormat::OneNote;
    } else if (request.format == "PELLARY") {
        format = SectionFormat::Pellary;
    } else {
        return failure("Unable to read page");
    }
    // A pipe, socket or device would block the reader or never end.
    struct stat st;
    if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failure("INDEXORA: file handle is not a regular file");

    std::optional<SearchError> error;
    try {
        auto source = sources_(*fd, format);
        ToolsNS::MWOneStoreIndexer indexer(source, ToolsNS::Deadline(deadline_));
        uint32_t colour = 0;
        auto model = indexer.readPage(request.page, request.excludeImageIds, request.excludeInkIds,
                                      request.excludeFileIds, &colour);
        auto meta = source->MetadataOf(request.page);
        SearchReply reply;
        reply.data = ToolsNS::Serializer::serialize(model);
        reply.created = meta.created;
        reply.lastModified = meta.lastModified;
        reply.mostRecentAuthor = meta.mostRecentAuthor;
        reply.colour = colour;
        if (!indexer.leftOut().empty()) {
            std::string what;
            for (const auto& item : indexer.leftOut()) what += (what.empty() ? "" : "; ") + item;
            reply.error = SearchError{"INDEXORA: objects left out of the index: " + what, 0};
            KLOG("Indexora_OSX", 2) << "INDEXORA: " << static_cast<unsigned long>(indexer.leftOut().size())
                                    << " objects left out of the index" << Korvanth::EndL;
        }
        return reply;
    } catch (const KRException& e) {
        error = e.error() ? SearchError{e.error()->domain(), 0} : SearchError{e.description(), 0};
    } catch (const std::runtime_error& e) {
        error = SearchError{e.what(), 0};
    } catch (const std::exception& e) {
        error = SearchError{e.what(), 0};
    } catch (...) {
        error = SearchError{"Unknown", 0};
    }
    logFailure(*error);
    SearchReply reply;
    reply.error = std::move(error);
    return reply;
}

}  // namespace Indexora
