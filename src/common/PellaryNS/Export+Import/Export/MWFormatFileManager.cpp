#include "common/PellaryNS/Export+Import/Export/MWFormatFileManager.h"

#include <filesystem>
#include <optional>

#include "common/pellvoir/Constants.h"
#include "common/pellvoir/Converter.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/utils/FSManager.h"

namespace {

Korvanth::String engineText(const std::string& path) {
    return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path));
}

// The folder of large attachments beside a container section; none for
// other items.
std::optional<std::string> attachmentsOf(const std::string& path) {
    if (!Korvanth::Pellvoir::is_pellary_section(engineText(path))) return std::nullopt;
    return path + Korvanth::Pellvoir::pellary_attachment_suffix.utf8();
}

}  // namespace

MWFormatFileManager::MWFormatFileManager(std::shared_ptr<KRFileManager> srcFM, MWFormatPtr srcFormat,
                                         std::shared_ptr<KRFileManager> trgFM, MWFormatPtr trgFormat)
    : srcFM_(std::move(srcFM)),
      srcFormat_(std::move(srcFormat)),
      trgFM_(std::move(trgFM)),
      trgFormat_(std::move(trgFormat)) {}

std::shared_ptr<MWFormatFileManager> MWFormatFileManager::newWithSource_AndTarget(
    std::shared_ptr<KRFileManager> srcFM, MWFormatPtr srcFormat, std::shared_ptr<KRFileManager> trgFM,
    MWFormatPtr trgFormat) {
    return std::make_shared<MWFormatFileManager>(std::move(srcFM), std::move(srcFormat), std::move(trgFM),
                                                 std::move(trgFormat));
}

void MWFormatFileManager::convertNotebookAtPath_ToFormat(const std::string& path, const MWFormatPtr& format) {
    using namespace Korvanth::Pellvoir;
    // The folder's own manager; not watched: the conversion's work is not
    // news for anybody until it is done.
    auto folderFM = KRDirMonitoringFileManager::newWithMonitoredPath(path);
    std::shared_ptr<Korvanth::FSManager> fm = folderFM->copyXX();
    std::unique_ptr<FolderConverter> folder;
    if (format == MWOneNote::Format()) {
        folder = std::make_unique<FolderConverterToOneNote>(fm, fm);
    } else if (format == MWPellary::Format()) {
        folder = std::make_unique<FolderConverterFromOneNote>(fm, fm);
    } else {
        throw KRException("Unknown notebook format: " + (format ? format->name() : std::string("none")));
    }
    folder->actionHook = [this](const Converter::Task& task) {
        if (const ActionCallback callback = onAction()) {
            callback(task);
        } else {
            task();
        }
    };
    folder->process(engineText(path));
}

bool MWFormatFileManager::doOp(const std::string& from, const std::string& to, const std::string& operation,
                               std::error_code& error, const std::function<bool()>& plain) {
    if (srcFM_ == trgFM_) return plain();
    if (!srcFM_ || !trgFM_) throw KRException("The converting file manager has no source or target");
    const std::string stage = MWPathConst::toStageDirForOperation_WithFileAtPath(operation, from);
    const std::string stageFolder = std::filesystem::path(stage).parent_path().string();
    bool result = false;
    try {
        srcFM_->copyItem(from, stage, error);
        // A container section's large attachments live beside it and travel
        // with it.
        if (const auto files = attachmentsOf(from); files && exists(*files))
            srcFM_->copyItem(*files, *attachmentsOf(stage), error);
        if (srcFormat_ != trgFormat_) convertNotebookAtPath_ToFormat(stageFolder, trgFormat_);
        const std::string converted =
            (std::filesystem::path(stageFolder) / std::filesystem::path(to).filename()).string();
        result = trgFM_->moveItem(converted, to, error);
        if (const auto files = attachmentsOf(converted); result && files && exists(*files))
            result = trgFM_->moveItem(*files, *attachmentsOf(to), error);
    } catch (...) {
        std::error_code ignored;
        try {
            removeItem(stageFolder, ignored);
        } catch (...) {
        }
        throw;
    }
    removeItem(stageFolder, error);
    return result;
}

bool MWFormatFileManager::copyItemAtPath_toPath(const std::string& from, const std::string& to,
                                                std::error_code& error) {
    return doOp(from, to, "ConvCopy", error, [&] { return srcFM_->copyItem(from, to, error); });
}

bool MWFormatFileManager::moveItemAtPath_toPath(const std::string& from, const std::string& to,
                                                std::error_code& error) {
    const bool moved = doOp(from, to, "ConvMove", error, [&] { return srcFM_->moveItem(from, to, error); });
    if (moved && srcFM_ != trgFM_) {
        srcFM_->removeItem(from, error);
        if (const auto files = attachmentsOf(from); files && exists(*files))
            srcFM_->removeItem(*files, error);
    }
    return moved;
}
