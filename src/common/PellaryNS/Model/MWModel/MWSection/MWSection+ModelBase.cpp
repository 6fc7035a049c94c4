// The section as the application's features see it: identity with its
// fallbacks, display paths, and the page operations in the shapes the
// section protocol uses.

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"

namespace {

constexpr char kSkipPageReload[] = "SkipPageReload";

MWSection::PageList pagesAmong(const std::vector<std::shared_ptr<MWModelObjectBase>>& objects) {
    MWSection::PageList result;
    for (const auto& object : objects)
        if (auto page = std::dynamic_pointer_cast<MWPage>(object)) result.push_back(page);
    return result;
}

}  // namespace

KRUUID MWSection::objectGuid() const {
    const std::string link = hyperlinkEntityGuidStr();
    if (!link.empty()) {
        const KRUUID parsed = KRUUID::newWithString(link);
        if (!parsed.isZero()) return parsed;
    }
    const KRUUID file = fileIdentityGuid();
    if (!file.isZero()) return file;
    std::lock_guard<std::mutex> guard(fieldsLock_);
    if (fallbackObjectGuid_.isZero()) fallbackObjectGuid_ = KRUUID();
    return fallbackObjectGuid_;
}

void MWSection::setObjectGuid(const KRUUID& guid) {
    setHyperlinkEntityGuidStr(guid.osgstring());
}

std::string MWSection::auxId() const {
    const KRUUID file = fileIdentityGuid();
    return file.isZero() ? std::string() : file.osgstring();
}

void MWSection::setAuxId(const std::string& text) {
    MWTocItem::setFileIdentityGuid(KRUUID::newWithString(text));
}

std::string MWSection::externalPath() {
    auto notebook = this->notebook();
    if (!notebook) return path();
    return (std::filesystem::path(notebook->path()) / pathInNotebook()).string();
}

std::string MWSection::shortDisplayPathWithSeparator(const std::string& separator) const {
    std::string parentPath;
    if (auto p = parent()) parentPath = p->shortDisplayPathWithSeparator(separator);
    return parentPath.empty() ? name() : parentPath + separator + name();
}

std::optional<KRError> MWSection::validateRenameToName(const std::string& name) {
    auto group = sectionGroup();
    if (!group) return std::nullopt;
    return MWModelObjectBase::validateChildName(name, "Section");
}

void MWSection::save() {
    saveWithCompletionHandler(nullptr);
}

void MWSection::saveWithCompletionHandler(const Done& handler) {
    saveWithCompletion([handler](bool) {
        if (handler) handler();
    });
}

MWSection::PagePtr MWSection::initPageWithAuxId(const std::string& auxId) {
    return MWPage::initWithParent(shared_from_this(), KRUUIDex::newWithString(auxId));
}

void MWSection::addPageUnsafe(const PagePtr& page) {
    _addPage(page);
}

bool MWSection::shouldSkipPageReload() {
    return userInfo().count(kSkipPageReload) != 0;
}

void MWSection::setShouldSkipPageReload(bool value) {
    if (value)
        userInfo()[kSkipPageReload] = "true";
    else
        userInfo().erase(kSkipPageReload);
}

void MWSection::createPageWithNameAtIndex(const std::string& name, int64_t index,
                                          const PageCompletion& handler) {
    createPageWithName(name, static_cast<uint32_t>(index), uint64_t{1}, handler);
}

void MWSection::createPageWithNameAtIndexLevel(const std::string& name, int64_t index, int64_t level,
                                               const PageCompletion& handler) {
    createPageWithName(name, static_cast<uint32_t>(index), static_cast<uint64_t>(level), handler);
}

void MWSection::createPageWithNameAtIndexResetIndent(const std::string& /*name*/, int64_t index,
                                                     bool resetIndent, const PageCompletion& handler) {
    createPageAt(static_cast<uint32_t>(index), resetIndent, {}, handler);
}

void MWSection::deletePage(const std::shared_ptr<MWModelObjectBase>& page) {
    if (auto typed = std::dynamic_pointer_cast<MWPage>(page)) deletePageAsync(typed);
}

void MWSection::deletePagesCompletionHandler(const std::vector<std::shared_ptr<MWModelObjectBase>>& objects,
                                             const BoolCompletion& handler) {
    deletePages(pagesAmong(objects), handler);
}
