#pragma once
// Korvanth::Pellvoir::Facade: the OneNote file facade over a product
// container file. Everything is the OneNote facade's; only the store it opens
// (the container's header and attachment folder) and the object factory (the
// container's table-of-contents names) are the container's. Callers hold it
// as a Korvanth::MSONE::Facade.

#include <iosfwd>
#include <memory>

#include "shared/MS/ONE/Utils/OneStoreFacade.h"

namespace Korvanth {
class FSManager;
}

namespace Korvanth::Pellvoir {

class Facade : public MSONE::Facade {
public:
    // `fileManager` reaches the attachments beside a section; null stands
    // for the process's shared file manager.
    Facade(std::shared_ptr<FSManager> fileManager, const String& path,
           std::shared_ptr<MSONESTORE::ISecurityContext> context);
    // Over any byte source the caller holds (no path: attachments beside a
    // section cannot be found, every object is read from the store).
    Facade(std::shared_ptr<FSManager> fileManager, std::shared_ptr<std::iostream> stream,
           std::shared_ptr<MSONESTORE::ISecurityContext> context);
    Facade(const Facade& other);

    static std::shared_ptr<MSONE::Facade> Create(std::shared_ptr<FSManager> fileManager, const String& path);

    std::shared_ptr<MSONESTORE::StreamOS> createStream() const override;
    std::shared_ptr<MSONE::FormatObjectFactory> formatObjectFactory(
        UUIDex osid, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
        std::vector<MSONESTORE::RootReference> roots) override;
    std::shared_ptr<MSONE::Facade> clone() override;
    std::shared_ptr<MSONE::FormatObjectFactory> formatObjectFactory() override;

    const std::shared_ptr<FSManager>& fileManager() const { return fileManager_; }

private:
    std::shared_ptr<FSManager> fileManager_;
};

}  // namespace Korvanth::Pellvoir
