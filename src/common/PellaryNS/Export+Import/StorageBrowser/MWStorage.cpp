#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"

#include <mutex>

#include "common/addin/format/MWStorageIds.h"

namespace {
constexpr char kOpenedKey[] = "isop";
}

bool MWStorageNode::storeIsOpened() const {
    return attribute(kOpenedKey) == "1";
}

void MWStorageNode::setStoreIsOpened(bool opened) {
    setAttribute(kOpenedKey, opened ? "1" : "0");
}

std::optional<std::string> MWStorageNode::attribute(const std::string& key) const {
    for (const auto& [k, v] : attributes_)
        if (k == key) return v;
    return std::nullopt;
}

void MWStorageNode::setAttribute(const std::string& key, const std::string& value) {
    for (auto& [k, v] : attributes_)
        if (k == key) {
            v = value;
            return;
        }
    attributes_.emplace_back(key, value);
}

void MWStorage::makeSessionAndHandleResult(const SessionHandler& handler) {
    if (!sessionMaker_) {
        handler(nullptr, KRError::newWithString(name_ + " cannot be browsed: its client is not available."));
        return;
    }
    sessionMaker_(shared_from_this(), handler);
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
