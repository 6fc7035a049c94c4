#pragma once
// The keys of protected sections and the rewrite of a whole section file
// under a new password (or none).
//
// Unlocked contexts are known once per process by file path, so that other
// users of the same file (backups, merges) can read it while the section is
// open; the entry does not keep the key alive once its section lets go, and
// locking a section takes its entry out and wipes the key.
//
// A password change never touches the section file until the re-encrypted
// copy is complete: the copy is made beside the file (same folder, so on the
// same file system) and renamed over it in one step. The caller updates its
// model and the table of contents only after that rename.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "shared/UtilsNS/KRUUID.h"

namespace Korvanth::MSONESTORE {
class ISecurityContext;
}
namespace Korvanth::MSONE {
class Facade;
}
class MWOneNoteTraits;

class MWSecurityContextCache {
public:
    using ContextPtr = std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext>;

    // A null context removes the entry (without wiping it).
    static void cacheSecurityContext(ContextPtr context, const std::string& path);
    // None when nothing was cached for the path or its context was released.
    static ContextPtr cachedSecurityContext(const std::string& path);
    // Takes the entry out and wipes its key, and the key of `also` when
    // given (the section's own context may be another object).
    static void purge(const std::string& path, const ContextPtr& also = nullptr);
    // The entries whose context is still held somewhere.
    static size_t count();
};

// Overwrites a secret the caller owns (a password copy), then empties it.
void MWWipeSecret(std::string& secret);

// The progress of one password job. The job runs on the store thread while
// the user-interface thread asks it to stop, so every flag is atomic.
struct MWEncryptionProgress {
    // An unlock or a password change is running.
    std::atomic<bool> inProgress{false};
    // The re-encrypted copy is being moved over the section file.
    std::atomic<bool> inProgressInternal{false};
    // A stop was asked for.
    std::atomic<bool> stop{false};

    void clear() {
        inProgress = false;
        inProgressInternal = false;
        stop = false;
    }
};

struct MWRecryptResult {
    // The new identity of the file, already in its header.
    KRUUID fileGuid;
    // Holds the new key; null when the password was removed.
    std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> context;
};

// Rewrites the section that `section` (the hooked facade of the file, with
// the section's current context) names: encrypted under `password`,
// re-encrypted when the section already is, or decrypted when `password`
// is none. The copy gets a new file GUID and replaces the file by rename
// inside one write of `section`. Throws std::runtime_error "Unable to change
// password" for no password on an unprotected section, and what the copy
// throws; the file is then as it was and no copy is left behind. Answers
// none, with the file untouched, when `stop` was set before the file would
// have been replaced; `replacing` is set while the copy takes the file's
// place.
std::optional<MWRecryptResult> MWRecryptSectionFile(const MWOneNoteTraits& traits,
                                                    Korvanth::MSONE::Facade& section,
                                                    const std::optional<std::string>& password,
                                                    const std::atomic<bool>& stop,
                                                    std::atomic<bool>& replacing);
inline std::optional<MWRecryptResult> MWRecryptSectionFile(const MWOneNoteTraits& traits,
                                                           Korvanth::MSONE::Facade& section,
                                                           const std::optional<std::string>& password,
                                                           MWEncryptionProgress& progress) {
    return MWRecryptSectionFile(traits, section, password, progress.stop, progress.inProgressInternal);
}

// A fresh context for `password`, holding its key.
std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> MWNewSecurityContext(const std::string& password);
