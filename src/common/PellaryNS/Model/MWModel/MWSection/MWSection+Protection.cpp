// Password protection of a section: checking, unlocking and locking, and
// setting, changing and removing the password.
//
// A password change rewrites the whole file into a re-encrypted copy and
// puts the copy in the file's place first; only then do the section object
// and the table of contents take the new identity and key, so a failure at
// any step leaves file, model and table of contents agreeing.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/utils/EncryptionException.h"

namespace {

constexpr char kRecryptFailed[] =
    "Error occured while encrypting or decrypting the Section. If the Section file is located on network "
    "share "
    "try to remount it's location.";
constexpr char kTooLateToStop[] =
    "We couldn't cancel the process as it was too late. Please perform the password operation again.";

std::mutex& unlockedLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::weak_ptr<MWSection>>& unlockedList() {
    static std::vector<std::weak_ptr<MWSection>> list;
    return list;
}

std::atomic<bool>& lockOnLeaving() {
    static std::atomic<bool> value{false};
    return value;
}

std::shared_ptr<MWSection> self(MWSection& section) {
    return std::static_pointer_cast<MWSection>(section.shared_from_this());
}

void raise(MWSection& section, const char* event) {
    if (section.isTempCopy()) return;
    if (auto store = section.modelRoot())
        if (auto* model = store->dataModel()) model->raiseEvent(event, section.shared_from_this());
}

void unregisterUnlocked(const MWSection& section) {
    std::lock_guard<std::mutex> guard(unlockedLock());
    auto& list = unlockedList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<MWSection>& entry) {
                                  auto listed = entry.lock();
                                  return !listed || listed.get() == &section;
                              }),
               list.end());
}

// On the store thread, the caller waiting (inline when already there or when
// the section is in no store); rethrows what the work threw.
void onStoreThread(MWSection& section, const std::function<void()>& work) {
    if (auto store = section.modelRoot()) {
        store->performAndWait(work);
        return;
    }
    work();
}

// The notebook's read-only reason, none when the section may be changed.
std::optional<std::string> notebookReadonlyReason(MWSection& section) {
    if (auto notebook = section.notebook())
        if (notebook->isReadonly()) return notebook->readonlyReason();
    return std::nullopt;
}

// Clears a flag however the scope is left.
struct FlagScope {
    std::atomic<bool>& flag;
    explicit FlagScope(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

}  // namespace

// The automatic lock: the application's lock timer drives `refresh`; here
// are only its hooks and the lock on leaving a section.
class MWSection::LockTimer {
public:
    void invalidate() {
        std::lock_guard<std::mutex> guard(lock_);
        armed_ = false;
    }
    void refresh() {
        std::lock_guard<std::mutex> guard(lock_);
        armed_ = true;
    }
    bool armed() {
        std::lock_guard<std::mutex> guard(lock_);
        return armed_;
    }

private:
    std::mutex lock_;
    bool armed_ = false;
};

std::shared_ptr<MWSection::LockTimer> MWSection::lockTimer() {
    std::lock_guard<std::mutex> guard(lockTimerLock_);
    if (!lockTimer_) lockTimer_ = std::make_shared<LockTimer>();
    return lockTimer_;
}

void MWSection::freezeLockTimeCounter() {
    lockTimer()->invalidate();
}

void MWSection::refreshLockTimeCounter() {
    if (isEncrypted() && !isLocked()) lockTimer()->refresh();
}

bool MWSection::lockIfNeeded() {
    if (!isEncrypted() || isLocked()) return false;
    if (!lockOnLeaving()) return false;
    lock();
    return true;
}

void MWSection::setLockOnLeavingSection(bool value) {
    lockOnLeaving() = value;
}

std::vector<std::shared_ptr<MWSection>> MWSection::unlockedEncryptedSections() {
    std::lock_guard<std::mutex> guard(unlockedLock());
    std::vector<std::shared_ptr<MWSection>> result;
    for (const auto& entry : unlockedList())
        if (auto section = entry.lock()) result.push_back(section);
    return result;
}

void MWSection::_registerUnlockedInModel() {
    std::lock_guard<std::mutex> guard(unlockedLock());
    auto& list = unlockedList();
    // An older object for the same file gives way; the section is listed
    // once.
    const std::string own = path();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<MWSection>& entry) {
                                  auto listed = entry.lock();
                                  return !listed || listed.get() == this || listed->path() == own;
                              }),
               list.end());
    list.push_back(self(*this));
}

// The context of an encrypted file without its key, read from the file
// when the section has none yet; none for a file that is not encrypted.
static MWSection::SecurityContextPtr contextOf(MWSection& section) {
    if (auto context = section.securityContext()) return context;
    section.readCPP();
    if (auto context = section.securityContext()) return context;
    try {
        auto context = Korvanth::MSONESTORE::security_context_create(UtilsNS::copyXX(section.path()),
                                                                     Korvanth::String());
        if (!context) return nullptr;
        section.setSecurityContext(context);
        section.setIsEncrypted(true);
        section.setIsLocked(!context->HasKey());
        return context;
    } catch (const Korvanth::encryption_exception&) {
        throw KRException("KREncryptionException", "Invalid encryption data in section", std::nullopt);
    }
}

bool MWSection::verifyPassword(const std::string& password) {
    try {
        auto context = contextOf(*this);
        return context && context->VerifyPassword(password);
    } catch (const Korvanth::encryption_exception&) {
        throw KRException("KREncryptionException", "Invalid encryption data in section", std::nullopt);
    }
}

bool MWSection::unlock(const std::string& password) {
    raise(*this, "onSectionWillUnlock");
    const bool unlocked = _unlock(password);
    if (unlocked) {
        _registerUnlockedInModel();
        raise(*this, "onSectionDidUnlock");
        onChildsLoadingCompleted();
    }
    return unlocked;
}

bool MWSection::_unlock(const std::string& password) {
    FlagScope running(encryptionInProgress_);
    auto context = contextOf(*this);
    if (!context) {
        auto section = self(*this);
        onStoreThread(*this, [&] {
            if (auto cache = cacheManager()) cache->cacheSectionWithChildren(section);
        });
        return true;
    }
    bool opened = false;
    try {
        opened = context->TestPassword(password);
    } catch (const std::runtime_error& error) {
        throw KRException(error.what());
    }
    if (stopEncrypting_.exchange(false)) return false;
    if (!opened) return false;
    setIsLocked(false);
    cacheSecurityContext(context, path());
    readCPP();
    return true;
}

void MWSection::lock() {
    if (encryptionInProgress()) {
        stopEncrypting();
        return;
    }
    raise(*this, "onSectionWillLock");
    _lock();
    unregisterUnlocked(*this);
    raise(*this, "onSectionDidLock");
    onChildsLoadingCompleted();
}

void MWSection::_lock() {
    auto context = securityContext();
    if (!context) return;
    onStoreThread(*this, [&] {
        setSecurityContext(nullptr);
        // Nobody else may go on reading the file with the key it had.
        MWSecurityContextCache::purge(path(), context);
        setIsLocked(true);
        updateLastRevToUndefined();
        readCPP();
        updateLastRevToUndefined();
    });
    MWNotificationCenter::defaultCenter().post("PYNotificationSectionDidLock",
                                               {{"sectionGuid", objectGuid().osgstring()}});
}

bool MWSection::setPassword(const std::optional<std::string>& password) {
    freezeLockTimeCounter();
    if (encryptionInProgress()) return false;
    if (auto reason = notebookReadonlyReason(*this)) {
        MWModelLog(2, "setPassword skipped: " + *reason);
        return false;
    }
    raise(*this, "onSectionWillSetPassword");
    const bool changed = _setPassword(password);
    if (changed && password) _registerUnlockedInModel();
    raise(*this, "onSectionDidSetPassword");
    onChildsLoadingCompleted();
    return changed;
}

bool MWSection::_setPassword(const std::optional<std::string>& password) {
    bool changed = false;
    onStoreThread(*this, [&] {
        try {
            if (isLocked()) throw std::runtime_error("The section is locked");
            if (!password && !securityContext()) throw std::runtime_error("Unable to change password");
            // The file must hold every pending change before it is copied.
            write();
            std::error_code ignored;
            std::filesystem::last_write_time(path(), std::filesystem::file_time_type::clock::now(), ignored);
            encryptionInProgress_ = true;
            const auto before = securityContext();
            auto facade = this->facade();
            auto traits = formatTraits();
            if (!facade || !traits) throw std::runtime_error("No format reads " + path());
            auto result = MWRecryptSectionFile(*traits, *facade, password, stopEncrypting_,
                                               encryptionInProgressInternal_);
            facade.reset();
            if (!result) {
                encryptionInProgress_ = false;
                encryptionInProgressInternal_ = false;
                stopEncrypting_ = false;
                return;
            }
            // The file is in place: now the model and the table of contents
            // follow it.
            setSecurityContext(result->context);
            if (result->context)
                MWSecurityContextCache::cacheSecurityContext(result->context, path());
            else
                MWSecurityContextCache::purge(path());
            if (before && before != result->context) before->ForgetKey();
            setFileIdentityGuid(result->fileGuid);
            setIsEncrypted(password.has_value());
            setIsLocked(false);
            encryptionInProgress_ = false;
            updateLastRevToUndefined();
            setHasFile(true);
            changed = true;
            if (auto group = sectionGroup()) {
                try {
                    group->write();
                } catch (const std::exception& e) {
                    // The file already carries its new identity; the table
                    // of contents is mended at its next write.
                    MWModelLog(1,
                               std::string("MWSection.setPassword: the table of contents was not updated: ") +
                                   e.what());
                }
            }
            try {
                readCPP();
            } catch (const std::exception& e) {
                MWModelLog(1,
                           std::string("MWSection.setPassword: the section was not read again: ") + e.what());
            }
            if (stopEncrypting_.exchange(false)) MWAlerts::showWarningAlert("", kTooLateToStop);
        } catch (const std::exception& e) {
            MWModelLog(2, std::string("Error occured while encrypting or decrypting the file. Message: [") +
                              e.what() + "]");
            MWAlerts::showWarningAlert("", kRecryptFailed);
            encryptionInProgress_ = false;
            encryptionInProgressInternal_ = false;
            stopEncrypting_ = false;
        }
    });
    return changed;
}

bool MWSection::removePassword() {
    if (encryptionInProgress()) return false;
    if (auto reason = notebookReadonlyReason(*this)) {
        MWModelLog(2, "removePassword skipped: " + *reason);
        return false;
    }
    raise(*this, "onSectionWillRemovePassword");
    const bool removed = _removePassword();
    if (removed) unregisterUnlocked(*this);
    raise(*this, "onSectionDidRemovePassword");
    onChildsLoadingCompleted();
    return removed;
}

bool MWSection::_removePassword() {
    // A locked section has no key to decrypt with: nothing is done, and
    // nothing pretends otherwise.
    if (isLocked()) {
        MWModelLog(2, "removePassword skipped: the section is locked");
        return false;
    }
    return setPassword(std::nullopt);
}
