#include "common/PellaryNS/Export+Import/Export/MWNotebookExporter.h"

#include <filesystem>

#include "common/PellaryNS/Export+Import/Export/MWFormatFileManager.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;

namespace {

MWFormatPtr otherFormat(const MWFormatPtr& format) {
    return format == MWOneNote::Format() ? MWPellary::Format() : MWOneNote::Format();
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The staged items the target format takes: its notebook files and its
// section-group folders, and with a container section the folder of its
// large attachments (no group, but part of the section).
std::vector<std::string> acceptedItems(KRFileManager& fm, const std::string& folder,
                                       const MWFormatPtr& format) {
    auto strategy = std::dynamic_pointer_cast<MWOneNoteStrategy>(format->strategy());
    const auto names = fm.contentsOfDirectoryAtPath(folder);
    if (!names) throw KRException("Unable to list the exported notebook at " + folder);
    MWPellaryTraits container;
    std::vector<std::string> accepted;
    for (const std::string& name : *names) {
        const std::string staged = (fs::path(folder) / name).string();
        if (!strategy || !strategy->shouldProcessDir(fm.dirExistsAtPath(staged), staged, false)) continue;
        accepted.push_back(name);
        if (format == MWPellary::Format() && container.isPathToSection(name)) {
            const std::string files = container.pathToAttachDirForSection(name);
            if (fm.dirExistsAtPath((fs::path(folder) / files).string())) accepted.push_back(files);
        }
    }
    return accepted;
}

}  // namespace

MWExportCancelledException::MWExportCancelledException() : KRException("Export cancelled") {}

MWNotebookExporter::MWNotebookExporter(Notebooks notebooks) : notebooks_(std::move(notebooks)) {}

std::shared_ptr<MWNotebookExporter> MWNotebookExporter::newWithNotebooks(Notebooks notebooks) {
    return std::make_shared<MWNotebookExporter>(std::move(notebooks));
}

std::shared_ptr<KRBlockOperation> MWNotebookExporter::exportNotebook_ToPath_WithFormat_AndHandleResult(
    const std::shared_ptr<MWExportableNotebook>& notebook, const std::string& path, const MWFormatPtr& format,
    ResultHandler handler) {
    if (notebook->format() == format) {
        if (handler) handler(MWExportResult{MWExportResult::Status::NothingToConvert, nullptr});
        return nullptr;
    }
    auto self = std::make_shared<std::weak_ptr<KRBlockOperation>>();
    auto operation = KRBlockOperation::newWithBlock([self, notebook, path, handler] {
        auto fm = notebook->fileManager();
        const MWFormatPtr target = otherFormat(notebook->format());
        MWExportResult result;
        std::string stage;
        try {
            const std::string folder = fm->monitoredPath();
            stage = MWPathConst::toStageDirForOperation_WithDirAtPath("Export", folder);
            fm->createDirectoryIfNotExistsAtPath_WithError(path);
            fm->copyItemAtPath(folder, stage);

            auto targetFM = KRDirMonitoringFileManager::newWithMonitoredPath(path);
            MWFormatFileManager converter;
            converter.setOnAction([self](const KRFileManager::Step& step) {
                auto operation = self->lock();
                if (operation && operation->isCancelled()) throw MWExportCancelledException();
                step();
            });
            converter.convertNotebookAtPath_ToFormat(stage, target);

            // Nothing already in the target folder is replaced: refuse before
            // anything moves.
            const std::vector<std::string> accepted = acceptedItems(*targetFM, stage, target);
            for (const std::string& name : accepted) {
                const std::string destination = (fs::path(path) / name).string();
                if (exists(destination))
                    throw KRException("The export target already exists: " + destination);
            }
            for (const std::string& name : accepted)
                targetFM->moveItemAtPath((fs::path(stage) / name).string(), (fs::path(path) / name).string());
        } catch (const KRException&) {
            result = {MWExportResult::Status::Failed, std::current_exception()};
        } catch (const std::exception& e) {
            result = {MWExportResult::Status::Failed, std::make_exception_ptr(KRException(e.what()))};
        } catch (...) {
            result = {MWExportResult::Status::Failed, std::current_exception()};
        }
        if (!stage.empty()) {
            try {
                fm->removeItemAtPath(fs::path(stage).parent_path().string());
            } catch (...) {
            }
        }
        if (handler) Platform::MainQueue::post([handler, result] { handler(result); });
    });
    *self = operation;
    return operation;
}
