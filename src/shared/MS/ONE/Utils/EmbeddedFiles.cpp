#include "shared/MS/ONE/Utils/EmbeddedFiles.h"

#include <filesystem>
#include <list>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"

namespace Korvanth::MSONE {

void embedded_extract(Facade& facade, std::ostream& out, const UUID& fileId) {
    MSONESTORE::embedded_extract(*stream_inp(facade), out, fileId);
}

void embedded_extract(Facade& facade, const String& path, const UUID& fileId) {
    MSONESTORE::embedded_extract(*stream_inp(facade), path, fileId);
}

void embedded_extract(std::shared_ptr<Facade> facade, const String& path, const UUID& fileId) {
    embedded_extract(*facade, path, fileId);
}

UUID embedded_append(std::istream& in, Facade& facade, const UUID& fileId) {
    auto writing = stream_out(facade);
    UUID stored;
    facade.WriteThroughCallbacks([&] { stored = MSONESTORE::embedded_append(in, *writing, fileId); });
    return stored;
}

UUID embedded_append(const String& path, Facade& facade, const UUID& fileId) {
    auto writing = stream_out(facade);
    UUID stored;
    facade.WriteThroughCallbacks([&] { stored = MSONESTORE::embedded_append(path, *writing, fileId); });
    return stored;
}

UUID embedded_append(const String& path, std::shared_ptr<Facade> facade, const UUID& fileId) {
    return embedded_append(path, *facade, fileId);
}

namespace {

// Whether `path` names something strictly inside `folder`, after both are
// made absolute and free of "." and ".." (and of links where they exist).
bool inside(const String& path, const String& folder) {
    if (folder.empty() || path.empty()) return false;
    std::error_code error;
    const auto file = std::filesystem::weakly_canonical(std::filesystem::path(path.utf8()), error);
    if (error) return false;
    const auto base = std::filesystem::weakly_canonical(std::filesystem::path(folder.utf8()), error);
    if (error) return false;
    auto f = file.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++f) {
        if (b->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *b) return false;
    }
    return f != file.end();
}

void forget_local(const String& path, const String& stagingFolder) {
    if (!inside(path, stagingFolder)) return;
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(path.utf8()), error);
}

}  // namespace

void process_embedded_files(FormatObject& root, std::function<UUID(const String& path)> store,
                            const String& stagingFolder) {
    std::list<FormatObject*> children;
    root.GetAllChildren(children);
    for (FormatObject* child : children) {
        if (!child) continue;
        if (auto* image = dynamic_cast<JcidImageNode*>(child)) {
            const String path = image->GetPendingImagePath();
            if (!path.empty() && image->GetImageUploadState() == 1) {
                const UUID id = store(path);
                if (id != UUID::Empty()) {
                    JcidPictureContainer14* picture = image->CreatePictureContainer();
                    picture->SetEmbeddedFile(id);
                    picture->SetExtension(image->GetImageFilename().pathExtension());
                    image->SetImageUploadState(0);
                    image->SetPendingImagePath(String());
                    forget_local(path, stagingFolder);
                }
            }
        }
        if (auto* file = dynamic_cast<JcidEmbeddedFileNode*>(child)) {
            const String filePath = file->GetPendingFilePath();
            if (!filePath.empty()) {
                const UUID id = store(filePath);
                if (id != UUID::Empty()) {
                    JcidEmbeddedFileContainer* container = file->CreateEmbeddedFileContainer();
                    container->SetEmbeddedFile(id);
                    container->SetExtension(filePath.pathExtension());
                    file->SetPendingFilePath(String());
                    forget_local(filePath, stagingFolder);
                }
            }
            const String picturePath = file->GetPendingPicturePath();
            if (!picturePath.empty()) {
                const UUID id = store(picturePath);
                if (id != UUID::Empty()) {
                    JcidPictureContainer14* picture = file->CreatePictureContainer();
                    picture->SetEmbeddedFile(id);
                    picture->SetExtension(picturePath.pathExtension());
                    file->SetPendingPicturePath(String());
                    forget_local(picturePath, stagingFolder);
                }
            }
        }
        process_embedded_files(*child, store, stagingFolder);
    }
}

void process_embedded_files(FormatObject& root, std::shared_ptr<Facade> facade, const String& stagingFolder) {
    process_embedded_files(
        root, [facade](const String& path) { return embedded_append(path, *facade, UUID::Create()); },
        stagingFolder);
}

}  // namespace Korvanth::MSONE
