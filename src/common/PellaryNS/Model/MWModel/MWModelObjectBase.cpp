#include "common/PellaryNS/Model/MWModel/MWModelObjectBase.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;
#include "shared/UtilsNS/Threads/KRThread.h"

namespace {

std::string joinPath(const std::string& base, const std::string& component) {
    if (base.empty()) return component;
    if (base.back() == '/') return base + component;
    return base + "/" + component;
}

bool containsEmoji(const std::string& text) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        // Pictographs proper, and characters that a following variation
        // selector turns into emoji; plain digits and "#" stay text.
        if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
            u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
            u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR) || c == 0xFE0F || c == 0x20E3)
            return true;
        i += U16_LENGTH(c);
    }
    return false;
}

std::string trimBlanks(const std::string& text, bool spacesAndTabsOnly) {
    auto blank = [&](char c) {
        return c == ' ' || c == '\t' || (!spacesAndTabsOnly && (c == '\n' || c == '\r'));
    };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

bool MWNamesEqualCaseInsensitive(const std::string& a, const std::string& b) {
    return isEqualToStringCaseInsensitive(normalizeByDefault(a), normalizeByDefault(b));
}

int MWLocalizedStandardCompare(const std::string& a, const std::string& b) {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return c;
    }();
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        const auto r = collator->compareUTF8(a, b, status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

MWModelObjectBase::MWModelObjectBase(const std::shared_ptr<MWModelObjectBase>& parent) : parent_(parent) {}

std::shared_ptr<MWNotebook> MWModelObjectBase::notebook() {
    for (std::shared_ptr<MWModelObjectBase> o = shared_from_this(); o; o = o->parent())
        if (auto notebook = std::dynamic_pointer_cast<MWNotebook>(o)) return notebook;
    return nullptr;
}

std::shared_ptr<MWStore> MWModelObjectBase::modelRoot() {
    auto nb = notebook();
    return nb ? std::dynamic_pointer_cast<MWStore>(nb->parent()) : nullptr;
}

bool MWModelObjectBase::hasAncestor(const MWModelObjectBase* object) const {
    for (auto p = parent(); p; p = p->parent())
        if (p.get() == object) return true;
    return false;
}

std::shared_ptr<HierarchyCache> MWModelObjectBase::cacheManager() {
    auto p = parent();
    return p ? p->cacheManager() : nullptr;
}

std::string MWModelObjectBase::name() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return name_;
}

void MWModelObjectBase::setName(const std::string& name) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    name_ = name;
}

std::string MWModelObjectBase::iconName() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return iconName_;
}

void MWModelObjectBase::setIconName(const std::string& name) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    iconName_ = name;
}

std::string MWModelObjectBase::path() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return path_;
}

void MWModelObjectBase::setPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    path_ = path;
}

std::string MWModelObjectBase::shortID() const {
    throw KRException("Abstract member", "MWModelObjectBase.shortID", std::nullopt);
}

KRUUID MWModelObjectBase::modelObjectId() const {
    throw KRException("Abstract member", "MWModelObjectBase.guid", std::nullopt);
}

std::string MWModelObjectBase::description() const {
    std::string id;
    try {
        id = modelObjectIdStr();
    } catch (const std::exception&) {
    }
    return name() + " [" + id + "]";
}

std::string MWModelObjectBase::pathInModel() const {
    auto p = parent();
    return joinPath(p ? p->pathInModel() : std::string(), shortName());
}

std::string MWModelObjectBase::pathInNotebook() const {
    auto p = parent();
    return joinPath(p ? p->pathInNotebook() : std::string(), shortName());
}

std::string MWModelObjectBase::shortDisplayPathWithSeparator(const std::string& separator) const {
    auto p = parent();
    return (p ? p->shortDisplayPathWithSeparator(separator) : std::string()) + separator + shortName();
}

std::string MWModelObjectBase::fullID() const {
    auto p = parent();
    return joinPath(p ? p->fullID() : std::string(), shortID());
}

std::string MWModelObjectBase::prepareChild(const MWModelObjectBase& child, const std::string& proposed) {
    const std::string trimmed = trimBlanks(proposed, false);
    return trimmed.empty() ? child.name() : trimmed;
}

std::optional<KRError> MWModelObjectBase::validateChildName(const std::string&) const {
    return KRError("Can't rename object", 0, {});
}

std::optional<KRError> MWModelObjectBase::validateChildName(const std::string& name,
                                                            const std::string& objectWord) {
    auto fail = [&](const std::string& rest) {
        const std::string message = objectWord + rest;
        return std::optional<KRError>(KRError(message, 0, message));
    };
    if (name.empty()) return fail(" name shouldn't be empty");
    if (utf16Length(name) > 100) return fail(" name length should be less than 100 characters");
    if (name.find_first_of("?*\\/:<>|&#") != std::string::npos)
        return fail(" name cannot contain ?*\\/:<>|&#");
    if (trimBlanks(name, true).empty()) return fail(" name cannot contain only whitespaces");
    if (name.front() == '.' || name.back() == '.') return fail(" name cannot begin/end with dot");
    if (!isSafeForCoreData(name)) return fail(" name contains illegal symbols");
    if (containsEmoji(name)) return fail(" name cannot contain emoji");
    return std::nullopt;
}

std::shared_ptr<MWModelFileManager> MWModelObjectBase::fi1eManager() {
    if (fileManager_) return fileManager_;
    auto nb = notebook();
    if (nb && nb.get() != this) return nb->fileManager();
    return nb ? nb->fileManager() : nullptr;
}

std::shared_ptr<MWOneNoteTraits> MWModelObjectBase::formatTraits() {
    auto manager = fi1eManager();
    if (!manager || !manager->format()) return nullptr;
    return manager->format()->traits();
}

std::shared_ptr<Korvanth::MSONE::Facade> MWModelObjectBase::facadeWithPath(
    const std::string& path, std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) {
    auto traits = formatTraits();
    if (!traits) throw KRException("No format traits!");
    // The format's facade, with its write hooks when the file lies in the
    // notebook folder.
    return traits->facadeWithPath_FileManager_AndSecurityContext(path, fi1eManager(), std::move(context));
}

std::shared_ptr<Korvanth::MSONE::Facade> MWModelObjectBase::facade() {
    return facadeWithPath(facadePath(), securityContext());
}

std::shared_ptr<Korvanth::MSONE::Facade> MWModelObjectBase::facadeNoCtx() {
    return facadeWithPath(facadePath());
}

// ---------------------------------------------------------------- wrappers

bool MWModelObjectBase::runGuarded(const Work& work, bool display, const char* function) {
    std::string text;
    try {
        work();
        return true;
    } catch (const KRException& e) {
        text = e.what();
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        // Nothing to show the user, but a failure is never silent.
        MWModelLog(1, "Model work failed with an unknown exception", __FILE__, function, __LINE__);
        return false;
    }
    MWModelLog(1, text, __FILE__, function, __LINE__);
    if (display) MWAlerts::showWarningAlert("", text);
    return false;
}

void MWModelObjectBase::doExecAndLogError(const Work& work) {
    auto run = [work] { runGuarded(work, false, "doExecAndLogError"); };
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    if (!thread || thread->isCurrent()) {
        run();
        return;
    }
    try {
        thread->performAction(run, true);
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Store thread refused work: ") + e.what());
    }
}

bool MWModelObjectBase::doExecAndDisplayError(const Work& work) {
    bool ok = false;
    auto run = [&ok, work] { ok = runGuarded(work, true, "doExecAndDisplayError"); };
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    if (!thread || thread->isCurrent()) {
        run();
        return ok;
    }
    try {
        thread->performAction(run, true);
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Store thread refused work: ") + e.what());
        return false;
    }
    return ok;
}

void MWModelObjectBase::doExecAsyncAndDisplayError(const Work& work, std::function<void(bool)> completion) {
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    if (!thread) {
        MWModelLog(1, "Model work dropped: " + name() + " is not in a store");
        if (completion) completion(false);
        return;
    }
    auto run = [work, completion] {
        const bool ok = runGuarded(work, true, "doExecAsyncAndDisplayError");
        if (completion) runGuarded([&] { completion(ok); }, false, "doExecAsyncAndDisplayError");
    };
    try {
        thread->performAction(run, false);
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Store thread refused work: ") + e.what());
        if (completion) completion(false);
    }
}

namespace Korvanth::Store {

std::shared_ptr<Korvanth::MSONE::Facade> facade(
    const std::string& path, std::shared_ptr<MWModelFileManager> fileManager,
    std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context) {
    MWFormatPtr format = MWPellary::formatForFileAtPath(path);
    if (!format || !format->traits()->isPathToFile(path)) return nullptr;
    if (!fileManager) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        fileManager = MWModelFileManager::newWithMonitoredPath(
            folder,
            MWOneNote::Format()->traits()->isPathToSection(path) ? MWOneNote::Format() : MWPellary::Format());
    }
    return format->traits()->facadeWithPath_FileManager_AndSecurityContext(path, fileManager,
                                                                           std::move(context));
}

}  // namespace Korvanth::Store
