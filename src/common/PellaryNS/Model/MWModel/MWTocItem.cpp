#include "common/PellaryNS/Model/MWModel/MWTocItem.h"

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;

namespace {

std::wstring wide(const std::string& text) {
    return std::wstring(copyXX(text));
}

}  // namespace

namespace {
thread_local int tReadingFolder = 0;
}

MWTocItem::ReadingFolder::ReadingFolder() {
    ++tReadingFolder;
}
MWTocItem::ReadingFolder::~ReadingFolder() {
    --tReadingFolder;
}
bool MWTocItem::isReadingFolder() {
    return tReadingFolder > 0;
}

MWTocItem::MWTocItem(const std::shared_ptr<MWModelObjectBase>& parent) : MWModelObjectBase(parent) {}

void MWTocItem::initWithPath(const std::string& path) {
    setPath(path);
    setName(std::filesystem::path(path).stem().string());
}

KRUUIDex MWTocItem::oidInParentOneStore() const {
    std::lock_guard<std::mutex> guard(idLock_);
    return oid_;
}

void MWTocItem::setOidInParentOneStore(const KRUUIDex& value) {
    std::lock_guard<std::mutex> guard(idLock_);
    oid_ = value;
}

KRUUID MWTocItem::fileIdentityGuid() const {
    std::lock_guard<std::mutex> guard(idLock_);
    return fileIdentityGuid_;
}

KRUUID MWTocItem::objectGuid() const {
    std::lock_guard<std::mutex> guard(idLock_);
    if (!fileIdentityGuid_.isZero()) return fileIdentityGuid_;
    if (keptObjectGuid_.isZero()) keptObjectGuid_ = KRUUID();
    return keptObjectGuid_;
}

void MWTocItem::setFileIdentityGuid(const KRUUID& value) {
    std::lock_guard<std::mutex> guard(idLock_);
    fileIdentityGuid_ = KRUUID(value.bytes());
}

MWTocItem::Date MWTocItem::lastModified() const {
    std::lock_guard<std::mutex> guard(idLock_);
    return lastModified_;
}

void MWTocItem::setLastModified(Date value) {
    std::lock_guard<std::mutex> guard(idLock_);
    lastModified_ = value;
}

std::shared_ptr<MWTocItem> MWTocItem::parentTocItem() const {
    return std::dynamic_pointer_cast<MWTocItem>(parent());
}

KRUUID MWTocItem::ancestorGuid() const {
    auto p = parentTocItem();
    return p ? p->fileIdentityGuid() : KRUUID::Empty();
}

void MWTocItem::copyDataToContainer(
    Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) const {
    entry.SetNotebookElementOrderingId(notebookElementOrderingId());
    entry.SetFolderChildFilename(wide(fileName()));
    entry.SetFileIdentityGuid(fileIdentityGuid().copyXX());
    entry.SetOid(oidInParentOneStore().copyXX());
    // The colour of an entry is left to the item's own file.
    entry.SetNotebookColor(0xFFFFFFFF);
}

bool MWTocItem::equalToTocContainer(
    Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) const {
    return entry.GetNotebookElementOrderingId() == notebookElementOrderingId() &&
           entry.GetFolderChildFilename() == wide(fileName()) &&
           KRUUID(entry.GetFileIdentityGuid()).sameGuid(fileIdentityGuid()) &&
           entry.GetOid() == oidInParentOneStore().copyXX();
}

bool MWTocItem::updateExistingTocContainer(
    Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) const {
    if (equalToTocContainer(entry)) return false;
    copyDataToContainer(entry);
    return true;
}

bool MWTocItem::fileExists() {
    const std::string file = facadePath();
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

void MWTocItem::quickReadGuid() {
    if (!fileExists()) return;
    runGuarded([&] { setFileIdentityGuid(MWReadFileHeader(facadePath()).guidFile); });
}

void MWTocItem::updateCRC() {
    KRUUID guid = fileIdentityGuid();
    if (guid.isZero()) guid = KRUUID();
    MWStampFileHeader(*facadeNoCtx(), guid, std::nullopt);
    setFileIdentityGuid(guid);
}

void MWTocItem::regenerateGuid() {
    if (!fileExists()) return;
    runGuarded([&] {
        // The item keeps its GUID until the file carries the new one, so
        // the two never disagree.
        const KRUUID fresh;
        MWStampFileHeader(*facadeNoCtx(), fresh, std::nullopt);
        setFileIdentityGuid(fresh);
        MWModelLog(2, "Generating new ID.. file path [" + path() + "]");
    });
}

void MWTocItem::checkAndFixEmptyID() {
    if (!fileIdentityGuid().isZero()) return;
    quickReadGuid();
    if (fileIdentityGuid().isZero()) {
        MWModelLog(2, "fileIdentityGuid is empty! File path [" + path() + "]");
        regenerateGuid();
    }
}

void MWTocItem::checkAndFixGuid() {
    checkAndFixEmptyID();
    if (auto store = modelRoot()) {
        const KRUUID guid = fileIdentityGuid();
        for (const auto& other : store->allTocItems()) {
            // The item meets itself in the walk when it is already in the
            // tree; that is no duplicate.
            if (other.get() == this) continue;
            if (!other->fileIdentityGuid().sameGuid(guid) || other->isPendingDelete()) continue;
            if (other->path() == path()) continue;  // the object this one replaces
            MWModelLog(
                2, "Model object with the same ID found! New [" + path() + "], old [" + other->path() + "]");
            regenerateGuid();
            break;
        }
    }
    _checkAndUpdateGuidAncestor();
}

void MWTocItem::_checkAndUpdateGuidAncestor() {
    auto p = parentTocItem();
    if (!p || !fileExists()) return;
    runGuarded([&] {
        const KRUUID expected = p->fileIdentityGuid();
        if (expected.isZero() || MWReadFileHeader(facadePath()).guidAncestor.sameGuid(expected)) return;
        if (isReadingFolder()) {
            // Opening a notebook changes no file: the link is stamped when
            // the model next writes this item.
            MWModelLog(
                2, "Model object with wrong GuidAncestor, left for the next write. Path [" + path() + "]");
            return;
        }
        MWModelLog(2, "Model object with wrong GuidAncestor, fixing! Path [" + path() + "]");
        MWStampFileHeader(*facadeNoCtx(), std::nullopt, expected);
    });
}

bool MWTocItem::checkFormatMatch(MWModelObjectBase& other) {
    auto otherNotebook = other.notebook();
    auto otherManager = otherNotebook ? otherNotebook->fileManager() : nullptr;
    auto mine = fi1eManager();
    if (otherManager && mine && otherManager->format() == mine->format()) return true;
    MWAlerts::showWarningAlert(
        "",
        "Formats of source and destination are not the same. You can change the section "
        "format by moving it into a notebook that uses the target format.");
    return false;
}
