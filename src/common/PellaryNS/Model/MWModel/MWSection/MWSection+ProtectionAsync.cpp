// The password jobs of a section run off the caller's thread. Each job
// itself still runs on the store thread (the background task waits for it);
// the task only keeps the caller free and reports back once.

#include <exception>
#include <functional>
#include <thread>

#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace {

enum ProtectionErrorCode : int64_t {
    kNotDone = 1,  // the job answered that the file does not carry what was asked
    kFailed = 2,   // the job threw
};

KRError notDone(const std::string& what) {
    return KRError(MWSection::kProtectionErrorDomain, kNotDone, what);
}

KRError failed(const std::string& what, const std::exception& e) {
    return KRError(MWSection::kProtectionErrorDomain, kFailed, what + ": " + e.what());
}

// Runs `job` on a task of its own; the section stays alive until the job is
// over. The job answers how to report; the report runs after the task has
// let go of the section, so a caller that hears back may drop the model.
void inBackground(std::shared_ptr<MWSection> section, std::function<std::function<void()>(MWSection&)> job) {
    std::thread([section = std::move(section), job = std::move(job)]() mutable {
        auto report = job(*section);
        section.reset();
        if (report) report();
    }).detach();
}

// The boolean jobs: false is reported as an error, and so is an exception.
void runJob(const std::shared_ptr<MWSection>& section, const std::string& what,
            std::function<bool(MWSection&)> job, const MWSection::ProtectionHandler& handler) {
    inBackground(section, [what, job = std::move(job), handler](MWSection& s) -> std::function<void()> {
        std::optional<KRError> error;
        try {
            if (!job(s)) error = notDone(what);
        } catch (const std::exception& e) {
            error = failed(what, e);
        } catch (...) {
            error = KRError(MWSection::kProtectionErrorDomain, kFailed, what);
        }
        if (error) MWModelLog(1, "MWSection: " + error->localizedDescription());
        return [handler, error] {
            if (handler) handler(error);
        };
    });
}

}  // namespace

void MWSection::setPasswordAsync(const std::optional<std::string>& password,
                                 const ProtectionHandler& handler) {
    runJob(
        std::static_pointer_cast<MWSection>(shared_from_this()),
        password ? "Cannot set the password of the section" : "Cannot remove the password of the section",
        [password](MWSection& s) { return s.setPassword(password); }, handler);
}

void MWSection::removePasswordAsync(const ProtectionHandler& handler) {
    runJob(
        std::static_pointer_cast<MWSection>(shared_from_this()), "Cannot remove the password of the section",
        [](MWSection& s) { return s.removePassword(); }, handler);
}

void MWSection::changePasswordAsync(const std::string& oldPassword, const std::string& newPassword,
                                    bool reencrypt, const ProtectionHandler& handler) {
    runJob(
        std::static_pointer_cast<MWSection>(shared_from_this()), "Cannot change the password of the section",
        [oldPassword, newPassword, reencrypt](MWSection& s) {
            return s.changePassword(oldPassword, newPassword, reencrypt);
        },
        handler);
}

void MWSection::unlockAsync(const std::string& password, const UnlockHandler& handler) {
    inBackground(std::static_pointer_cast<MWSection>(shared_from_this()),
                 [password, handler](MWSection& s) -> std::function<void()> {
                     bool unlocked = false;
                     std::optional<KRError> error;
                     try {
                         unlocked = s.unlock(password);
                     } catch (const std::exception& e) {
                         error = failed("Cannot unlock the section", e);
                     } catch (...) {
                         error = KRError(kProtectionErrorDomain, kFailed, "Cannot unlock the section");
                     }
                     if (error) MWModelLog(1, "MWSection: " + error->localizedDescription());
                     return [handler, unlocked, error] {
                         if (handler) handler(unlocked, error);
                     };
                 });
}
