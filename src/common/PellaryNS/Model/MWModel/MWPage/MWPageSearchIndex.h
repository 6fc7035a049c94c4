#pragma once
// The search-index record of one page: asked of the search-content service
// for ordinary sections (the section file goes over as a descriptor), made
// in-process for protected sections that are unlocked, so that their key
// never leaves the application. Every request completes exactly once; a
// request that fails completes with the error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/ToolsNS/PageIndexModel.h"
#include "shared/UtilsNS/KRUUID.h"

namespace Korvanth::MSONE {
class Facade;
}
namespace Indexora {
struct SearchReply;
}

struct PageSearchIndexError {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
};

struct PageSearchIndexResult {
    std::optional<ToolsNS::OneStoreIndexDataModel> indexModel;
    std::optional<ToolsNS::IndexDate> dateCreated;
    std::optional<ToolsNS::IndexDate> dateLastModified;
    std::optional<std::string> authorOriginal;
    std::optional<std::string> authorMostRecent;
    uint32_t color = 0;
    std::optional<PageSearchIndexError> error;
};

class MWPageSearchIndex {
public:
    using Completion = std::function<void(const PageSearchIndexResult&)>;
    using Exclusions = std::optional<ToolsNS::IdList>;

    static constexpr char kErrorDomain[] = "PageSearchIndex";
    // The section file cannot be opened.
    static constexpr int64_t kErrorCannotOpen = 1;
    // The service cannot be reached, or went away before it replied.
    static constexpr int64_t kErrorNoService = 2;
    // The page could not be read in-process.
    static constexpr int64_t kErrorReadFailed = 3;
    // The service replied with something that is not an index.
    static constexpr int64_t kErrorBadReply = 4;

    // Where the service listens; empty (the default) means the service's
    // own default place.
    static void setServiceSocketPath(const std::string& path);
    static std::string serviceSocketPath();

    // Sends the request to the service from a worker and returns at once.
    // `format` is "ONENOTE" or "PELLARY".
    static void requestFromService(const std::string& sectionPath, const KRUUIDex& pageId,
                                   const std::string& format, const Exclusions& imageIds,
                                   const Exclusions& inkIds, const Exclusions& fileIds,
                                   Completion completion);
    // Reads the page through `facade` (which carries the section's key) on
    // the in-process queue and returns at once. The completion runs on the
    // calling store-like thread when the caller is one, else on the worker.
    static void requestInProcess(std::shared_ptr<Korvanth::MSONE::Facade> facade, const KRUUIDex& pageId,
                                 const Exclusions& imageIds, const Exclusions& inkIds,
                                 const Exclusions& fileIds, Completion completion);

    // The blocking forms of the two paths.
    static PageSearchIndexResult readFromService(const std::string& sectionPath, const KRUUIDex& pageId,
                                                 const std::string& format, const Exclusions& imageIds,
                                                 const Exclusions& inkIds, const Exclusions& fileIds);
    static PageSearchIndexResult readInProcess(Korvanth::MSONE::Facade& facade, const KRUUIDex& pageId,
                                               const Exclusions& imageIds, const Exclusions& inkIds,
                                               const Exclusions& fileIds);

    static PageSearchIndexResult _buildResultFromReply(const Indexora::SearchReply& reply);
    static PageSearchIndexError error(int64_t code, const std::string& description);
};
