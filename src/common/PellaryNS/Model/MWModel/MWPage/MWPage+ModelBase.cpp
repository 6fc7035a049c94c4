// The page as the application's features see it: identity with a stable
// fallback, display paths, and the operations the page protocol forwards.

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/UtilsNS/Threads/KRThread.h"

KRUUID MWPage::objectGuid() const {
    const KRUUID id = modelObjectId();
    if (!id.isZero()) return id;
    std::lock_guard<std::mutex> guard(fieldsLock_);
    if (fallbackObjectGuid_.isZero()) fallbackObjectGuid_ = KRUUID();
    return fallbackObjectGuid_;
}

void MWPage::setObjectGuid(const KRUUID& guid) {
    setHyperlinkEntityGuidStr(guid.osgstring());
}

std::string MWPage::auxId() const {
    const KRUUIDex id = pageID();
    return id.isZero() ? std::string() : id.toString();
}

void MWPage::setAuxId(const std::string& text) {
    setPageID(KRUUIDex::newWithString(text));
}

std::string MWPage::shortDisplayPathWithSeparator(const std::string& separator) const {
    auto section = this->section();
    const std::string sectionPath =
        section ? section->shortDisplayPathWithSeparator(separator) : std::string();
    return sectionPath.empty() ? name() : sectionPath + separator + name();
}

std::shared_ptr<MWNotebook> MWPage::parentNotebook() {
    auto section = this->section();
    return section ? section->notebook() : nullptr;
}

std::string MWPage::linkToPageObject(const std::string& /*objectId*/) const {
    return {};
}

std::pair<std::optional<PagePaperStyle>, std::optional<PageTitleStyle>> MWPage::loadPaperAndTitleStyle() {
    PagePaperStyle paper;
    PageTitleStyle title;
    const auto before = _loadedState();
    bool read = false;
    auto space = getPageDataWithFacade(facade());
    if (space && space->PageManifestNode() && space->PageManifestNode()->GetPageNode()) read = true;
    (void)before;
    if (!read) return {};
    loadPageProperties(&paper, &title);
    return {paper, title};
}

void MWPage::increaseLevel() {
    if (auto section = this->section())
        section->increasePageLevel(std::static_pointer_cast<MWPage>(shared_from_this()));
}

void MWPage::decreaseLevel() {
    if (auto section = this->section())
        section->decreasePageLevel(std::static_pointer_cast<MWPage>(shared_from_this()));
}

void MWPage::runOnStoreThread(const std::function<void()>& work) {
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    if (!thread || thread->isCurrent()) {
        work();
        return;
    }
    thread->performAction(work, true);
}
