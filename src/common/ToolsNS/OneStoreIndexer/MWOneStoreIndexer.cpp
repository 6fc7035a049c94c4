#include "common/ToolsNS/OneStoreIndexer/MWOneStoreIndexer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/ToolsNS/Limits.h"
#include "common/ToolsNS/OneStoreAttachmentIndexer.h"
#include "common/ToolsNS/OneStoreIndexer/ONEPKDrawer.h"
#include "shared/utils/Log.h"

namespace ToolsNS {

using Korvanth::MSONE::PageFileReference;
using Korvanth::MSONE::PageTextSnippet;

namespace {

bool contains(const std::optional<IdList>& list, const std::string& id) {
    return list && std::find(list->begin(), list->end(), id) != list->end();
}

// Removes one file when the scope ends, whichever way it ends.
struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// Snippets the indexer makes itself carry the engine's default time, as the
// file and picture names of the page text do: one form for every kind.
PageTextSnippet ownSnippet(const std::string& objectId, const std::string& text, uint32_t type, int order,
                           const std::string& extendedData) {
    auto engineText = [](const std::string& utf8) {
        return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(utf8));
    };
    PageTextSnippet s;
    s.objectId = engineText(objectId);
    s.text = engineText(text);
    s.type = type;
    s.order = order;
    s.extendedData = engineText(extendedData);
    return s;
}

}  // namespace

MWOneStoreIndexer::MWOneStoreIndexer(std::shared_ptr<PageSource> source, Deadline deadline)
    : source_(std::move(source)), deadline_(deadline) {}

bool MWOneStoreIndexer::isCheckableShape(int64_t shape) {
    return (shape >= 1 && shape <= 12) || shape == 28 || shape == 30 || shape == 32 || shape == 48 ||
           shape == 50 || shape == 52 || shape == 69 || shape == 71 || shape == 73 ||
           (shape >= 89 && shape <= 99);
}

std::vector<PageTextIndexTag> MWOneStoreIndexer::mapTags(
    const std::vector<Korvanth::MSONE::PageTextSnippetTag>& tags) {
    std::vector<PageTextIndexTag> out;
    for (const auto& t : tags) {
        PageTextIndexTag tag;
        tag.tagShapeIndex = t.shapeIndex;
        tag.tagLabel = t.label.utf8();
        // The page reader leaves the flag unset: the shape decides it.
        tag.isCheckable = t.checkable || isCheckableShape(t.shapeIndex);
        tag.isCompleted = t.completed;
        tag.tagId = t.tagId.utf8();
        out.push_back(std::move(tag));
    }
    return out;
}

PageTextSnippetIndexModel MWOneStoreIndexer::mapSnippet(const PageTextSnippet& s) {
    PageTextSnippetIndexModel m;
    m.objectId = s.objectId.utf8();
    m.objectLastModifiedTime = IndexDate(std::chrono::seconds(s.lastModified.SecondsFrom1970().seconds()));
    m.order = static_cast<int32_t>(s.order);
    // Only the low 16 bits carry the kind.
    m.type = static_cast<PageTextSnippetIndexType>(static_cast<int16_t>(s.type & 0xffff));
    m.text = s.text.utf8();
    m.author = s.author.utf8();
    m.tags = mapTags(s.tags);
    m.extendedData = s.extendedData.utf8();
    return m;
}

double MWOneStoreIndexer::inkDrawingScale(double w, double h) {
    if (w > 0 && h > 0 && (2 * w) * (2 * h) > Limits::kMaxInkPixels)
        return std::sqrt(Limits::kMaxInkPixels / (w * h));
    return 2.0;
}

std::string MWOneStoreIndexer::rectJson(const IndexRect& r) {
    nlohmann::json j{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
    return j.dump();
}

OneStoreIndexDataModel MWOneStoreIndexer::readPage(const Korvanth::UUIDex& page,
                                                   const std::optional<IdList>& imageIdsToSkip,
                                                   const std::optional<IdList>& inkIdsToSkip,
                                                   const std::optional<IdList>& fileIdsToSkip,
                                                   uint32_t* outColor) {
    leftOut_.clear();
    auto view = source_->GetPageObjectsForSearch(page, outColor);

    PrivateTempFolder folder;
    tempFolder_ = folder.path();

    Snippets regular;
    for (const auto& s : view.GetPageText()) regular.push_back(mapSnippet(s));

    auto fileIdText = [](const Korvanth::UUID& id) { return id.toString(Korvanth::String(L"D")).utf8(); };

    Snippets images;
    const auto imageRecords = view.GetImageIds();
    for (auto& [guid, snippet] : indexImages(imageRecords, imageIdsToSkip)) {
        auto m = mapSnippet(snippet);
        m.fileId = fileIdText(guid);
        images.push_back(std::move(m));
    }
    IdList actualImages;
    for (const auto& r : imageRecords) actualImages.push_back(r.objectId.utf8());

    Snippets inks;
    IdList actualInks;
    for (auto& pair : indexInks(view.GetInkContainers(), inkIdsToSkip, actualInks))
        inks.push_back(mapSnippet(pair.second));

    Snippets files;
    const auto fileRecords = view.GetFileIds();
    for (auto& [guid, snippet] : indexAttachments(fileRecords, fileIdsToSkip)) {
        auto m = mapSnippet(snippet);
        m.fileId = fileIdText(guid);
        files.push_back(std::move(m));
    }
    IdList actualFiles;
    for (const auto& r : fileRecords) actualFiles.push_back(r.objectId.utf8());

    tempFolder_.clear();
    return OneStoreIndexDataModel(std::move(regular), std::move(images), imageIdsToSkip, actualImages,
                                  std::move(inks), inkIdsToSkip, actualInks, std::move(files), fileIdsToSkip,
                                  actualFiles);
}

MWOneStoreIndexer::Pairs MWOneStoreIndexer::indexImages(const std::vector<PageFileReference>& images,
                                                        const std::optional<IdList>& skip) {
    Pairs out;
    for (const auto& r : images) {
        const std::string id = r.objectId.utf8();
        if (contains(skip, id)) continue;
        try {
            if (deadline_.passed()) throw LimitExceeded("Deadline passed");
            RemoveOnExit file{PrivateTempFolder::newFileIn(tempFolder_, "")};
            source_->ExtractFile(r.fileId, file.path);
            auto results = OneStoreImageIndexer(deadline_).indexImages(file.path);
            if (!results) continue;
            for (const auto& result : *results)
                out.emplace_back(r.fileId, ownSnippet(id, result.text, 2, r.order, rectJson(result.rect)));
        } catch (const LimitExceeded& e) {
            leftOut_.push_back("image " + id + ": " + e.what());
        } catch (const ExternalFileUnavailable& e) {
            leftOut_.push_back("image " + id + ": " + e.what());
        }
    }
    return out;
}

MWOneStoreIndexer::Pairs MWOneStoreIndexer::indexInks(
    const std::vector<std::pair<Korvanth::MSONE::JcidInkContainer*, int>>& inks,
    const std::optional<IdList>& skip, IdList& actualInkIds) {
    Pairs out;
    for (const auto& [container, order] : inks) {
        InkDrawing ink = source_->InkOf(container);
        actualInkIds.push_back(ink.containerId);
        if (contains(skip, ink.containerId)) continue;
        try {
            if (deadline_.passed()) throw LimitExceeded("Deadline passed");
            // The strokes are drawn scaled, so the picture takes the scaled
            // size: the rectangle alone would cut off ink scaled up.
            const double w = ink.bounds.w * ink.scaleX, h = ink.bounds.h * ink.scaleY;
            ONEPKDrawer drawer;
            drawer.beginInkDrawing();
            drawer.addStrokes(ink.strokes, 0, 0, ink.scaleX, ink.scaleY);
            auto png = drawer.endInkDrawing(inkDrawingScale(w, h), false, w, h);
            if (!png) continue;
            auto results = OneStoreImageIndexer(deadline_).indexImagesFromBytes(*png);
            if (!results) continue;
            for (const auto& result : *results)
                out.emplace_back(Korvanth::UUID(),
                                 ownSnippet(ink.containerId, result.text, 6, order, rectJson(result.rect)));
        } catch (const LimitExceeded& e) {
            leftOut_.push_back("ink " + ink.containerId + ": " + e.what());
        }
    }
    return out;
}

MWOneStoreIndexer::Pairs MWOneStoreIndexer::indexAttachments(const std::vector<PageFileReference>& files,
                                                             const std::optional<IdList>& skip) {
    Pairs out;
    for (const auto& r : files) {
        const std::string id = r.objectId.utf8();
        if (contains(skip, id)) continue;
        try {
            if (deadline_.passed()) throw LimitExceeded("Deadline passed");
            RemoveOnExit file{PrivateTempFolder::newFileIn(tempFolder_, r.extension.utf8())};
            source_->ExtractFile(r.fileId, file.path);
            auto text = OneStoreAttachmentIndexer(deadline_).indexFile(file.path);
            if (!text) continue;
            out.emplace_back(r.fileId, ownSnippet(id, *text, 4, r.order, ""));
        } catch (const LimitExceeded& e) {
            leftOut_.push_back("file " + id + ": " + e.what());
        } catch (const ExternalFileUnavailable& e) {
            leftOut_.push_back("file " + id + ": " + e.what());
        }
    }
    return out;
}

PrivateTempFolder::PrivateTempFolder() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "indexora-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(tmpl.data()))
        throw std::system_error(errno, std::generic_category(), "Cannot create temporary folder");
    path_ = tmpl;
}

PrivateTempFolder::~PrivateTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string PrivateTempFolder::sanitizeExtension(const std::string& extension) {
    std::string out;
    for (char c : extension) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) out += c;
        if (out.size() == 16) break;
    }
    return out;
}

std::string PrivateTempFolder::newFile(const std::string& extension) const {
    return newFileIn(path_, extension);
}

std::string PrivateTempFolder::newFileIn(const std::string& folder, const std::string& extension) {
    const std::string ext = sanitizeExtension(extension);
    const std::string suffix = ext.empty() ? "" : "." + ext;
    std::string tmpl = folder + "/item-XXXXXX" + suffix;
    int fd = ::mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot create temporary file");
    ::close(fd);
    return tmpl;
}

}  // namespace ToolsNS
