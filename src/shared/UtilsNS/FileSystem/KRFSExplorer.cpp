#include "shared/UtilsNS/FileSystem/KRFSExplorer.h"

#include <sys/stat.h>

#include <cerrno>

#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace {

std::chrono::system_clock::time_point timeOf(const decltype(stat::st_mtim)& time) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

}  // namespace

std::optional<KRFileAttrs> KRFileAttrsAtPath(const std::string& path, std::error_code& error,
                                             bool followLink) {
    struct stat info {};
    if ((followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    KRFileAttrs attrs;
    if (S_ISDIR(info.st_mode)) {
        attrs.fileType = KRFileAttrs::Type::Directory;
        return attrs;
    }
    attrs.fileType = KRFileAttrs::Type::Regular;
    attrs.modificationDate = timeOf(info.st_mtim);
    attrs.size = static_cast<uint64_t>(info.st_size);
    attrs.changeDate = timeOf(info.st_ctim);
    attrs.inode = static_cast<uint64_t>(info.st_ino);
    return attrs;
}

KRTreeDraftPtr KRFSExplorer::draftAtPath(const std::string& path) {
    std::error_code error;
    auto attrs = KRFileAttrsAtPath(path, error, true);
    if (error) throw KRException(error);
    if (!attrs) return nullptr;
    return std::make_shared<KRFileAttrs>(std::move(*attrs));
}

KRTreeExplorer::Drafts KRFSExplorer::childDraftsForNode(const KRTreeNodePtr&, const std::string& path) {
    std::error_code error;
    const auto names = fileManager()->contentsOfDirectory(path, error);
    if (!names) throw KRException(error ? error : std::make_error_code(std::errc::io_error));
    Drafts drafts;
    for (const auto& name : *names) {
        if (name.empty() || name[0] == '.') continue;
        std::error_code itemError;
        auto attrs = KRFileAttrsAtPath(UtilsNS::stringByAppendingURLComponent(path, name), itemError);
        if (itemError) throw KRException(itemError);
        if (!attrs) continue;  // removed since the listing
        drafts.setObject(std::make_shared<KRFileAttrs>(std::move(*attrs)), name);
    }
    return drafts;
}

KRTreeNodePtr KRFSExplorer::nodeFromDraft(const KRTreeDraftPtr& draft) {
    auto attrs = std::dynamic_pointer_cast<KRFileAttrs>(draft);
    if (!attrs) return nullptr;
    return KRTreeAttrNode::newWithIsDir(attrs->isDirectory(), attrs);
}
