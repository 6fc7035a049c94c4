// The page's search-index request: the section file goes to the search
// service, except for a protected section that is unlocked, which is read
// here with its key.

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageLoadTracker.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageSearchIndex.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/addin/format/MWFormat.h"

void MWPage::generateSearchIndex(const std::optional<std::vector<std::string>>& excludeImageIds,
                                 const std::optional<std::vector<std::string>>& excludeInkIds,
                                 const std::optional<std::vector<std::string>>& excludeFileIds,
                                 const std::function<void(const PageSearchIndexResult&)>& completion) {
    auto page = std::static_pointer_cast<MWPage>(shared_from_this());
    auto done = [page, completion](const PageSearchIndexResult& result) {
        if (!result.error) page->pageKRColor = result.color;
        if (completion) completion(result);
    };
    auto section = this->section();
    if (section && section->isEncrypted() && !section->isLocked()) {
        MWPageSearchIndex::requestInProcess(section->facade(), pageID(), excludeImageIds, excludeInkIds,
                                            excludeFileIds, done);
        return;
    }
    const std::string sectionPath =
        section ? section->path() : std::filesystem::path(path()).parent_path().string();
    const std::string format =
        MWOneNote::Format()->traits()->isPathToSection(sectionPath) ? "ONENOTE" : "PELLARY";
    MWPageSearchIndex::requestFromService(sectionPath, pageID(), format, excludeImageIds, excludeInkIds,
                                          excludeFileIds, done);
}

std::string MWPageLoadTracker::_keyForPage(const MWPage& page) {
    return page.objectGuid().osgstring();
}

void MWPageLoadTracker::markLoadingStartForPage(const std::shared_ptr<MWPage>& page) {
    if (page) markLoadingStart(_keyForPage(*page));
}

void MWPageLoadTracker::markLoadingEndForPage(const std::shared_ptr<MWPage>& page) {
    if (page) markLoadingEnd(_keyForPage(*page));
}

bool MWPageLoadTracker::isPageCurrentlyLoading(const std::shared_ptr<MWPage>& page) {
    return page && isLoading(_keyForPage(*page));
}
