#include "common/pellvoir/Facade.h"

#include "common/pellvoir/FormatObjectFactory.h"
#include "common/pellvoir/Stream.h"
#include "shared/utils/FSManager.h"

namespace Korvanth::Pellvoir {

namespace {

std::shared_ptr<FSManager> orShared(std::shared_ptr<FSManager> fileManager) {
    return fileManager ? std::move(fileManager) : std::make_shared<FSManager>();
}

}  // namespace

Facade::Facade(std::shared_ptr<FSManager> fileManager, const String& path,
               std::shared_ptr<MSONESTORE::ISecurityContext> context)
    : MSONE::Facade(path, std::move(context)), fileManager_(orShared(std::move(fileManager))) {}

Facade::Facade(std::shared_ptr<FSManager> fileManager, std::shared_ptr<std::iostream> stream,
               std::shared_ptr<MSONESTORE::ISecurityContext> context)
    : MSONE::Facade(std::move(stream), std::move(context)), fileManager_(orShared(std::move(fileManager))) {}

Facade::Facade(const Facade& other) : MSONE::Facade(other), fileManager_(other.fileManager_) {}

std::shared_ptr<MSONE::Facade> Facade::Create(std::shared_ptr<FSManager> fileManager, const String& path) {
    return std::make_shared<Facade>(std::move(fileManager), path, nullptr);
}

std::shared_ptr<MSONESTORE::StreamOS> Facade::createStream() const {
    return std::make_shared<Stream>(fileManager_);
}

std::shared_ptr<MSONE::FormatObjectFactory> Facade::formatObjectFactory(
    UUIDex osid, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
    std::vector<MSONESTORE::RootReference> roots) {
    return std::make_shared<FormatObjectFactory>(osid, manifest, roots);
}

std::shared_ptr<MSONE::Facade> Facade::clone() {
    return std::make_shared<Facade>(*this);
}

std::shared_ptr<MSONE::FormatObjectFactory> Facade::formatObjectFactory() {
    return std::make_shared<FormatObjectFactory>();
}

}  // namespace Korvanth::Pellvoir
