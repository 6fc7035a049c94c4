// Attachments of a page: taking back a file the user edited in another
// application, and writing an attached file out.

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageNodeLookup.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/NS/KRString.h"

bool MWPage::updateAttachment(const std::string& path, const std::string& pageObjectId) {
    namespace ONE = Korvanth::MSONE;
    const std::string fileName = std::filesystem::path(path).filename().string();
    const auto notFound = [&] {
        MWAlerts::showWarningAlert("Cannot update attachment.",
                                   "Attachment '" + fileName + "' in page '" + displayName() +
                                       "' is not found. Please, re-attach the file if necessary.");
    };
    auto section = this->section();
    if (!section) {
        notFound();
        return false;
    }
    bool updated = false;
    const auto work = [&] {
        try {
            if (!MWPageNodeLookup::_getAttachmentFileNode(getPageData(), pageObjectId)) {
                notFound();
                return;
            }
            // The edited file goes in as a new stored file; the older one
            // stays, as other versions of the page may still refer to it.
            auto facade = section->facade();
            if (!facade) throw KRException("No format reads " + section->path());
            const Korvanth::UUID stored =
                ONE::embedded_append(UtilsNS::copyXX(path), facade, Korvanth::UUID::Create());
            facade.reset();
            auto space = getPageData();
            auto* node = MWPageNodeLookup::_getAttachmentFileNode(space, pageObjectId);
            auto* container = node ? node->GetEmbeddedFileContainer() : nullptr;
            if (!container) {
                notFound();
                return;
            }
            container->SetEmbeddedFile(stored);
            if (auto cache = cacheManager())
                cache->invalidateIndexoraForPageObjectId(shared_from_this(), pageObjectId);
            updated = updateContent(space);
        } catch (const std::exception& e) {
            MWModelLog(1, std::string("MWPage.updateAttachment: ") + e.what());
            MWAlerts::showWarningAlert("Cannot update attachment.", e.what());
        }
    };
    if (auto store = modelRoot())
        store->performAndWait(work);
    else
        work();
    if (!updated) return false;
    notifyPageChanged();
    NotificationsController::showSuccess("Attachment '" + fileName + "' was updated in page '" +
                                         displayName() + "'.");
    return true;
}

void MWPage::extractAttachmentWithGuidString(const std::string& guid, const std::string& toTempPath) {
    const KRUUID id = KRUUID::newWithString(guid);
    if (id.isZero()) throw KRException("Not an attachment identifier: " + guid);
    auto section = this->section();
    if (!section) throw KRException("The page is in no section");
    section->extractFileWithGuid(id.copyXX(), toTempPath);
}
