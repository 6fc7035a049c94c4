#pragma once
// The one call of the search-content service: read one page of a section
// handed over as a descriptor and answer its index JSON with the page's
// dates, most recent author and colour, or an error.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/Indexora/FacadePageSource.h"
#include "common/Indexora/Limits.h"
#include "common/ToolsNS/PageIndexModel.h"
#include "shared/utils/UUID.h"

namespace Indexora {

struct SearchRequest {
    Korvanth::UUIDex page;
    std::string format;
    std::optional<ToolsNS::IdList> excludeImageIds;
    std::optional<ToolsNS::IdList> excludeInkIds;
    std::optional<ToolsNS::IdList> excludeFileIds;
};

struct SearchError {
    std::string domain;
    int64_t code = 0;
    bool operator==(const SearchError&) const = default;
};

// The seven reply values. On failure only `error` is set and the colour is 0.
// A page that was read but had objects left out by a bound carries its data
// and an error naming what was left out.
struct SearchReply {
    std::optional<std::string> data;
    std::optional<ToolsNS::IndexDate> created;
    std::optional<ToolsNS::IndexDate> lastModified;
    std::optional<std::string> author;  // always absent
    std::optional<std::string> mostRecentAuthor;
    uint32_t colour = 0;
    std::optional<SearchError> error;
};

class PYSearchDaemonImpl {
public:
    using SourceFactory = std::function<std::shared_ptr<ToolsNS::PageSource>(int fd, SectionFormat format)>;

    explicit PYSearchDaemonImpl(SourceFactory sources = makeFacadePageSource,
                                std::chrono::milliseconds deadline = Limits::kCallDeadline);

    // `fd` is borrowed: the caller closes it after the reply. No descriptor
    // gives the "file handle is nil" error; one that is not a regular file is
    // refused before anything is read.
    SearchReply readPage(std::optional<int> fd, const SearchRequest& request) const;

private:
    SourceFactory sources_;
    std::chrono::milliseconds deadline_;
};

}  // namespace Indexora
