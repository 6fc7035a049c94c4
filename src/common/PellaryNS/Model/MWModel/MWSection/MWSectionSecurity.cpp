#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/Utils+Crypt.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"

namespace {

using ContextPtr = MWSecurityContextCache::ContextPtr;

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

// Weak references: a key lives only as long as a section (or a reader it
// lent the key to) holds it, and no longer because it was cached.
std::map<std::string, std::weak_ptr<Korvanth::MSONESTORE::ISecurityContext>>& cache() {
    static std::map<std::string, std::weak_ptr<Korvanth::MSONESTORE::ISecurityContext>> contexts;
    return contexts;
}

}  // namespace

void MWSecurityContextCache::cacheSecurityContext(ContextPtr context, const std::string& path) {
    std::lock_guard<std::mutex> guard(cacheLock());
    if (context)
        cache()[path] = context;
    else
        cache().erase(path);
}

ContextPtr MWSecurityContextCache::cachedSecurityContext(const std::string& path) {
    std::lock_guard<std::mutex> guard(cacheLock());
    const auto found = cache().find(path);
    if (found == cache().end()) return nullptr;
    ContextPtr alive = found->second.lock();
    if (!alive) cache().erase(found);
    return alive;
}

void MWSecurityContextCache::purge(const std::string& path, const ContextPtr& also) {
    ContextPtr entry;
    {
        std::lock_guard<std::mutex> guard(cacheLock());
        const auto found = cache().find(path);
        if (found != cache().end()) {
            entry = found->second.lock();
            cache().erase(found);
        }
    }
    if (entry) entry->ForgetKey();
    if (also && also != entry) also->ForgetKey();
}

size_t MWSecurityContextCache::count() {
    std::lock_guard<std::mutex> guard(cacheLock());
    size_t alive = 0;
    for (const auto& [path, context] : cache())
        if (!context.expired()) ++alive;
    return alive;
}

void MWWipeSecret(std::string& secret) {
    if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext> MWNewSecurityContext(const std::string& password) {
    auto context = Korvanth::MSONESTORE::SecurityContext::Generate(password);
    if (!context->TestPassword(password)) throw std::runtime_error("Unable to change password");
    return context;
}

std::optional<MWRecryptResult> MWRecryptSectionFile(const MWOneNoteTraits& traits,
                                                    Korvanth::MSONE::Facade& section,
                                                    const std::optional<std::string>& password,
                                                    const std::atomic<bool>& stop,
                                                    std::atomic<bool>& replacing) {
    namespace fs = std::filesystem;
    namespace ONE = Korvanth::MSONE;
    const ContextPtr current = section.securityContext();
    if (!password && !current) throw std::runtime_error("Unable to change password");
    const ContextPtr fresh = password ? MWNewSecurityContext(*password) : nullptr;

    const std::string path = section.path().utf8();
    // Beside the file, so that the rename below never crosses file systems;
    // the extension keeps the format's own checks happy with the name.
    const std::string temp =
        path + ".encrypt-" + KRUUID().osgstring() + "." + traits.fileExtensionForSection();
    std::error_code ignored;
    const KRUUID fileGuid;
    try {
        {
            auto source = ONE::stream_inp(section);
            auto staging = traits.facadeWithPath_FileManager_AndSecurityContext(temp, nullptr, fresh);
            {
                auto target = ONE::stream_new(*staging);
                if (fresh && current)
                    ONE::compress_recrypt(*source, *target, current, fresh);
                else if (fresh)
                    ONE::compress_encrypt(*source, *target, fresh);
                else
                    ONE::compress_decrypt(*source, *target, current);
                target->Close();
            }
            source->Close();
            staging->UpdateCRC(fileGuid.copyXX());
        }
        if (stop) {
            fs::remove(temp, ignored);
            return std::nullopt;
        }
        replacing = true;
        section.WriteThroughCallbacks([&] {
            fs::rename(temp, path);
            // The checksum of the temporary name gives way to the final one.
            traits.facadeWithPath_FileManager_AndSecurityContext(path, nullptr, fresh)
                ->UpdateCRC(fileGuid.copyXX());
        });
        replacing = false;
    } catch (...) {
        replacing = false;
        fs::remove(temp, ignored);
        throw;
    }
    return MWRecryptResult{fileGuid, fresh};
}
