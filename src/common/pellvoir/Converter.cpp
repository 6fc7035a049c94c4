#include "common/pellvoir/Converter.h"

#include <algorithm>
#include <map>

#include "common/pellvoir/Constants.h"
#include "common/pellvoir/Facade.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionIds.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/utils/Log.h"

namespace Korvanth::Pellvoir {

namespace {

String quoted(const String& prefix, const String& name) {
    return prefix + name + String(L"'.");
}

// -1 when absent.
int indexOf(const std::vector<String>& list, const String& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

String withoutTrailingSlash(String path) {
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    return path;
}

// A name beside `path` (same parent folder, so the same file system) that
// nothing uses yet.
String besidePath(const FSManager& fm, const String& path, const wchar_t* purpose) {
    const size_t slash = path.rfind(L'/');
    const String parent = slash == String::npos ? String() : path.substr(0, slash + 1);
    const String name = slash == String::npos ? path : path.substr(slash + 1);
    for (;;) {
        const String candidate = parent + String(L".") + name + String(purpose) +
                                 UUID::Create().toString(String(L"N")).substr(0, 12);
        if (!fm.exists(candidate)) return candidate;
    }
}

}  // namespace

ConvertException::ConvertException(const String& fileName)
    : std::runtime_error(quoted(String(L"Conflicted file name found: '"), fileName).utf8()) {}

ProtectedSectionException::ProtectedSectionException(const String& fileName)
    : std::runtime_error(quoted(String(L"Protected section cannot be converted: '"), fileName).utf8()) {}

// --- one file ---------------------------------------------------------------

FileConverter::FileConverter(const std::vector<String>& srcExtensions,
                             const std::vector<String>& dstExtensions, std::shared_ptr<FSManager> srcFM,
                             std::shared_ptr<FSManager> dstFM)
    : srcExtensions_(srcExtensions),
      dstExtensions_(dstExtensions),
      srcFM_(srcFM ? std::move(srcFM) : std::make_shared<FSManager>()),
      dstFM_(dstFM ? std::move(dstFM) : std::make_shared<FSManager>()) {}

String FileConverter::targetPath(const String& path) const {
    const int i = indexOf(srcExtensions_, path.pathFileName().pathExtension().toLower());
    if (i < 0) return {};
    return path.substr(0, path.size() - srcExtensions_[i].size()) + dstExtensions_[i];
}

void FileConverter::check(const String& path) const {
    const String target = targetPath(path);
    if (target.empty()) return;
    // Tables of contents too: the conversion would replace the one there.
    if (dstFM_->exists(target)) throw ConvertException(target.pathFileName());
    if (target.endsWith(dstExtensions_[1])) {
        auto source = MSONE::stream_inp(*srcFacade(path));
        if (MSONESTORE::encrypted(*source)) throw ProtectedSectionException(path.pathFileName());
    }
}

void FileConverter::process(const String& path) const {
    const String extension = path.pathFileName().pathExtension().toLower();
    if (indexOf(dstExtensions_, extension) >= 0) {
        if (extension == dstExtensions_[0]) srcFM_->remove(path);
        return;
    }
    const String target = targetPath(path);
    if (target.empty()) return;
    check(path);
    {
        auto src = srcFacade(path);
        auto dst = dstFacade(target);
        try {
            auto in = MSONE::stream_inp(*src);
            auto created = MSONE::stream_new(*dst);
            MSONESTORE::copy_and_compress(*in, *created, nullptr);
            created.reset();
            auto out = MSONE::stream_out(*dst);
            MSONESTORE::ids_rebuild(*out, MSONE::ids_src_section(*out));
        } catch (...) {
            // A half-written target is no file of anybody's: it goes.
            try {
                if (dstFM_->exists(target)) dstFM_->remove(target);
                const String files = target + pellary_attachment_suffix;
                if (is_pellary_section(target) && dstFM_->exists(files)) dstFM_->remove(files);
            } catch (...) {
            }
            throw;
        }
    }
    srcFM_->remove(path);
    // The attachments beside a container section go with it.
    if (is_pellary_section(path)) {
        const String files = path + pellary_attachment_suffix;
        if (srcFM_->exists(files)) srcFM_->remove(files);
    }
}

FileConverterToOneNote::FileConverterToOneNote(std::shared_ptr<FSManager> srcFM,
                                               std::shared_ptr<FSManager> dstFM)
    : FileConverter(pellary_extensions, MSONESTORE::onenote_extensions, std::move(srcFM), std::move(dstFM)) {}

std::shared_ptr<MSONE::Facade> FileConverterToOneNote::srcFacade(const String& path) const {
    return std::make_shared<Facade>(srcFM(), path, nullptr);
}

std::shared_ptr<MSONE::Facade> FileConverterToOneNote::dstFacade(const String& path) const {
    return std::make_shared<MSONE::Facade>(path, nullptr);
}

FileConverterFromOneNote::FileConverterFromOneNote(std::shared_ptr<FSManager> srcFM,
                                                   std::shared_ptr<FSManager> dstFM)
    : FileConverter(MSONESTORE::onenote_extensions, pellary_extensions, std::move(srcFM), std::move(dstFM)) {}

std::shared_ptr<MSONE::Facade> FileConverterFromOneNote::srcFacade(const String& path) const {
    return std::make_shared<MSONE::Facade>(path, nullptr);
}

std::shared_ptr<MSONE::Facade> FileConverterFromOneNote::dstFacade(const String& path) const {
    return std::make_shared<Facade>(dstFM(), path, nullptr);
}

// --- a folder ---------------------------------------------------------------

FolderConverter::FolderConverter(const std::vector<String>& extensions,
                                 std::shared_ptr<FSManager> fileManager,
                                 std::shared_ptr<Converter> fileConverter)
    : extensions_(extensions),
      fileManager_(fileManager ? std::move(fileManager) : std::make_shared<FSManager>()),
      fileConverter_(std::move(fileConverter)) {}

bool FolderConverter::shouldProcessNode(const FSNode& node, const String& path) const {
    if (node.isDirectory) return true;
    return indexOf(extensions_, path.pathFileName().pathExtension()) >= 0;
}

std::vector<String> FolderConverter::sourceFiles(const String& root) const {
    std::vector<String> files;
    fileManager_->walk(
        root,
        [&files](const String& path, const FSNode& node) {
            if (!node.isDirectory) files.push_back(path);
        },
        [this](const String& path, const FSNode& node) { return shouldProcessNode(node, path); });
    return files;
}

void FolderConverter::process(const String& path) const {
    const String root = withoutTrailingSlash(path);
    if (!fileManager_->getNode(root).isDirectory)
        throw std::runtime_error("No folder to convert at " + root.utf8());
    const auto* converter = dynamic_cast<const FileConverter*>(fileConverter_.get());
    // Everything that would stop the conversion half-way and can be known
    // beforehand is looked for before anything changes.
    const std::vector<String> files = sourceFiles(root);
    if (converter) {
        for (const String& file : files) converter->check(file);
    }
    if (files.empty()) return;

    const String stage = besidePath(*fileManager_, root, L".converting.");
    try {
        fileManager_->copy(root, stage);
        for (const String& file : sourceFiles(stage)) {
            actionHook([this, file] { fileConverter_->process(file); });
        }
    } catch (...) {
        try {
            fileManager_->remove(stage);
        } catch (...) {
        }
        throw;
    }
    // Every file converted: the converted copy takes the folder's place.
    const String previous = besidePath(*fileManager_, root, L".replaced.");
    fileManager_->move(root, previous);
    try {
        fileManager_->move(stage, root);
    } catch (...) {
        fileManager_->move(previous, root);
        try {
            fileManager_->remove(stage);
        } catch (...) {
        }
        throw;
    }
    // The conversion is complete; an old copy that cannot go (a removal
    // the guard refuses) is left hidden beside the folder, not reported as
    // a failed conversion.
    try {
        fileManager_->remove(previous);
    } catch (const std::exception& e) {
        KLOG("pellvoir_osx", 1) << "Unable to remove the folder before its conversion " << previous << ": "
                                << String(CharBuffer<Encoding::UTF8>(std::string(e.what()))) << EndL;
    }
}

FolderConverterToOneNote::FolderConverterToOneNote(std::shared_ptr<FSManager> srcFM,
                                                   std::shared_ptr<FSManager> dstFM)
    : FolderConverter(pellary_extensions, dstFM, std::make_shared<FileConverterToOneNote>(srcFM, dstFM)) {}

FolderConverterToOneNote::FolderConverterToOneNote(std::shared_ptr<Converter> fileConverter,
                                                   std::shared_ptr<FSManager> fileManager)
    : FolderConverter(pellary_extensions, std::move(fileManager), std::move(fileConverter)) {}

bool FolderConverterToOneNote::shouldProcessNode(const FSNode& node, const String& path) const {
    if (node.isDirectory && path.endsWith(pellary_attachment_suffix)) return false;
    return FolderConverter::shouldProcessNode(node, path);
}

FolderConverterFromOneNote::FolderConverterFromOneNote(std::shared_ptr<FSManager> srcFM,
                                                       std::shared_ptr<FSManager> dstFM)
    : FolderConverter(MSONESTORE::onenote_extensions, srcFM,
                      std::make_shared<FileConverterFromOneNote>(srcFM, dstFM)) {}

FolderConverterFromOneNote::FolderConverterFromOneNote(std::shared_ptr<Converter> fileConverter,
                                                       std::shared_ptr<FSManager> fileManager)
    : FolderConverter(MSONESTORE::onenote_extensions, std::move(fileManager), std::move(fileConverter)) {}

}  // namespace Korvanth::Pellvoir
