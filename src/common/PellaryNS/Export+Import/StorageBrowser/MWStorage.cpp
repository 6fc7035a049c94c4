#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"

#include <mutex>

#include "common/addin/format/MWStorageIds.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace {
// The path of an address: what follows the scheme and the host, up to the
// query or fragment. A bare path stays as it is.
std::string pathOfURL(const std::string& url) {
    std::string rest = url;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos) {
        const auto slash = rest.find('/', scheme + 3);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    const auto end = rest.find_first_of("?#");
    return end == std::string::npos ? rest : rest.substr(0, end);
}
}  // namespace

void MWStorage::makeSessionAndHandleResult(const SessionHandler& handler) {
    if (!sessionMaker_) {
        handler(nullptr, KRError::newWithString(name_ + " cannot be browsed: its client is not available."));
        return;
    }
    sessionMaker_(shared_from_this(), handler);
}

bool MWStorage::canOpenURL(const std::string&) const {
    return false;
}

void MWStorage::checkNotebookExistsAtURL(const std::string& url, const OpenCompletion& completion) {
    if (!notebookCheck_) {
        completion(false,
                   KRError::newWithString(name_ + " cannot open notebooks: its client is not available."));
        return;
    }
    notebookCheck_(shared_from_this(), url, completion);
}

void MWStorage::openURL(const std::string& url, const OpenCompletion& completion) {
    auto self = shared_from_this();
    checkNotebookExistsAtURL(url, [self, url, completion](bool exists, const std::optional<KRError>& error) {
        if (!exists) {
            completion(false, error);
            return;
        }
        // A broken escape would name some other folder: refuse it rather
        // than open a notebook the address does not name.
        const auto path = UtilsNS::stringByURLPercentRemovingUsingUTF8(pathOfURL(url));
        const auto delegate = self->delegate_.lock();
        if (!path || path->empty() || !delegate) {
            completion(false,
                       KRError::newWithString(!delegate ? "There is nothing to open the notebook in."
                                                        : "The notebook address is not valid: " + url));
            return;
        }
        self->onWillOpen();
        delegate->onStorageOpenNotebookAtPath(self, *path);
        self->onDidOpen();
        completion(true, std::nullopt);
    });
}

void MWOneNoteStorage::openURL(const std::string& url, const OpenCompletion& completion) {
    MWStorage::openURL(stripOneNoteURL(url), completion);
}

#define PELLARY_STORAGE_INSTANCE(Class, kind, sid, name, logo)               \
    std::shared_ptr<MWStorage> Class::Storage() {                            \
        static const std::shared_ptr<MWStorage> storage =                    \
            std::make_shared<Class>(MWStorage::Kind::kind, sid, name, logo); \
        return storage;                                                      \
    }
PELLARY_STORAGE_INSTANCE(MWAppleCloud, AppleCloud, MWStorageId::AppleCloud, "iCloud Drive", "logo-icloud")
PELLARY_STORAGE_INSTANCE(MWDropBox, DropBox, MWStorageId::DropBox, "Dropbox", "logo-dropbox")
PELLARY_STORAGE_INSTANCE(MWBox, Box, MWStorageId::Box, "Box", "logo-box")
PELLARY_STORAGE_INSTANCE(MWSkyDrive, SkyDrive, MWStorageId::SkyDrive, "OneDrive", "logo-onedrive")
PELLARY_STORAGE_INSTANCE(MWSharePoint, SharePoint, MWStorageId::SharePoint, "SharePoint", "logo-sharepoint")
PELLARY_STORAGE_INSTANCE(MWOffice365, Office365, MWStorageId::Office365, "OneDrive for Business",
                         "logo-office365")
PELLARY_STORAGE_INSTANCE(MWOnlineSP, OnlineSP, MWStorageId::OnlineSP, "SharePoint Online",
                         "logo-sharepoint-online")
PELLARY_STORAGE_INSTANCE(MWWebDAV, WebDAV, MWStorageId::WebDAV, "WebDAV", "logo-webdav")
PELLARY_STORAGE_INSTANCE(MWFileSystem, FileSystem, MWStorageId::FileSystem, "Local Files", "logo-filesystem")
#undef PELLARY_STORAGE_INSTANCE
