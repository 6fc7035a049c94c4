#include "common/pellvoir/FileExtractor.h"

#include <fstream>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/Log.h"

namespace Korvanth::Pellvoir {

String path_to_attachments(const String& path) {
    return path + String(L"__files/");
}

FileExtractor::FileExtractor(MSONESTORE::StreamOS& stream, std::shared_ptr<FSManager> fileManager,
                             bool keepInStore)
    : MSONESTORE::FileExtractor(stream),
      fileManager_(fileManager ? std::move(fileManager) : std::make_shared<FSManager>()),
      keepInStore_(keepInStore) {}

String FileExtractor::pathToAttachment(const UUID& guid) const {
    if (guid == UUID::Empty()) {
        KLOG("pellvoir_osx", 1) << "Tried to access file with empty Guid " << guid.toString(String(L"D"))
                                << EndL;
        return String();
    }
    // A store read from memory has no folder beside it.
    if (stream().path().empty()) return String();
    return path_to_attachments(stream().path()) + guid.toString(String(L"D")).toUpper();
}

std::list<UUID> FileExtractor::attachmentGuids() const {
    std::list<UUID> guids;
    if (stream().path().empty()) return guids;
    const String folder = path_to_attachments(stream().path());
    for (const String& name : fileManager_->getChilds(folder)) {
        UUID guid;
        // Only names that are whole GUIDs are ours; the zero GUID names nothing.
        if (guid.parseFormattedString(name.utf8()) != 0 || guid == UUID::Empty()) continue;
        if (name.toUpper() != guid.toString(String(L"D")).toUpper()) continue;
        guids.push_back(guid);
    }
    return guids;
}

std::list<UUID> FileExtractor::get_list() {
    std::list<UUID> guids;
    try {
        guids = MSONESTORE::FileExtractor::get_list();
    } catch (const std::exception&) {
        // A store without a readable file list still has the files beside it.
    }
    guids.splice(guids.end(), attachmentGuids());
    return guids;
}

std::shared_ptr<std::istream> FileExtractor::get_stream(const UUID& guid) {
    const String path = pathToAttachment(guid);
    if (!path.empty() && fileManager_->exists(path) && !fileManager_->getNode(path).isDirectory) {
        auto file = std::make_shared<std::ifstream>(path.utf8(), std::ios::binary);
        if (*file) return file;
    }
    return MSONESTORE::FileExtractor::get_stream(guid);
}

UUID FileExtractor::put_stream(std::istream& in, const UUID& guid) {
    if (keepInStore_) return guid;
    in.clear();
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(0, std::ios::beg);
    const uint64_t size = end < 0 ? 0 : static_cast<uint64_t>(end);
    const String path = pathToAttachment(guid);
    // A protected section keeps every file inside its encrypted store: a
    // file beside it would have to be encrypted on its own.
    if (size <= kMaxInStoreBytes || path.empty() || stream().securityContext())
        return MSONESTORE::FileExtractor::put_stream(in, guid);
    const String folder = path_to_attachments(stream().path());
    if (!fileManager_->exists(folder)) fileManager_->makeDir(folder);
    // Written beside the place and renamed over it when complete.
    fileManager_->replace(path, [&](std::ostream& out) { out << in.rdbuf(); });
    return guid;
}

void FileExtractor::rebuild(const GuidFunction& fn) {
    if (stream().path().empty()) return;
    const String folder = path_to_attachments(stream().path());
    if (!fileManager_->exists(folder)) return;
    for (const UUID& old : attachmentGuids()) {
        const UUID fresh = fn(old);
        if (fresh == old) continue;
        fileManager_->move(pathToAttachment(old), pathToAttachment(fresh));
    }
}

}  // namespace Korvanth::Pellvoir
