#pragma once
// Turns one page into its search index: the page's text snippets as they
// stand, text recognised in its pictures and ink, and the text of its
// attached files. Pictures and files are copied out into a private temporary
// folder only while they are read. What the caller already indexed (the skip
// lists) is neither copied nor recognised.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ToolsNS/Deadline.h"
#include "common/ToolsNS/OneStoreIndexer/PageSource.h"
#include "common/ToolsNS/PageIndexModel.h"

namespace ToolsNS {

class MWOneStoreIndexer {
public:
    explicit MWOneStoreIndexer(std::shared_ptr<PageSource> source, Deadline deadline = {});

    // Throws when the page cannot be read. Objects left out because a bound
    // was reached, or because their data lies outside the section, are
    // listed in leftOut() and the rest of the page is still indexed.
    OneStoreIndexDataModel readPage(const Korvanth::UUIDex& page, const std::optional<IdList>& imageIdsToSkip,
                                    const std::optional<IdList>& inkIdsToSkip,
                                    const std::optional<IdList>& fileIdsToSkip, uint32_t* outColor);

    const std::vector<std::string>& leftOut() const { return leftOut_; }

    static PageTextSnippetIndexModel mapSnippet(const Korvanth::MSONE::PageTextSnippet& snippet);
    static std::vector<PageTextIndexTag> mapTags(
        const std::vector<Korvanth::MSONE::PageTextSnippetTag>& tags);
    // Whether a note-tag shape is a check box (or a flag) that can be ticked.
    static bool isCheckableShape(int64_t shape);
    // 2, or less so that the drawing stays within the ink pixel cap.
    static double inkDrawingScale(double width, double height);
    // {"x":..,"y":..,"w":..,"h":..}
    static std::string rectJson(const IndexRect& rect);

private:
    using Pairs = std::vector<std::pair<Korvanth::UUID, Korvanth::MSONE::PageTextSnippet>>;

    Pairs indexImages(const std::vector<Korvanth::MSONE::PageFileReference>& images,
                      const std::optional<IdList>& skip);
    Pairs indexInks(const std::vector<std::pair<Korvanth::MSONE::JcidInkContainer*, int>>& inks,
                    const std::optional<IdList>& skip, IdList& actualInkIds);
    Pairs indexAttachments(const std::vector<Korvanth::MSONE::PageFileReference>& files,
                           const std::optional<IdList>& skip);

    std::shared_ptr<PageSource> source_;
    Deadline deadline_;
    std::string tempFolder_;
    std::vector<std::string> leftOut_;
};

// A folder only this process can enter (0700), made under the system
// temporary folder and removed with everything in it by the destructor.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    const std::string& path() const { return path_; }

    // A new empty file in the folder, made atomically with mkstemps; its name
    // ends in the extension reduced to letters and digits (at most 16), so
    // that a stored extension can never leave the folder or hide a path.
    std::string newFile(const std::string& extension) const;
    static std::string newFileIn(const std::string& folder, const std::string& extension);

    static std::string sanitizeExtension(const std::string& extension);

private:
    std::string path_;
};

}  // namespace ToolsNS
