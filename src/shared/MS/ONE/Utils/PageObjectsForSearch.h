#pragma once
// Korvanth::MSONE::PageObjectsForSearch: the flat view of one page that the
// search index is built from: its pieces of text in reading order with their
// note tags, and the pictures, attached files and ink whose text is found
// separately. The page reader fills it; the search-content service reads it.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shared/utils/DateTime.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class JcidInkContainer;

// Kinds of text the page reader produces; the index adds its own kinds
// (recognised text, attachment text) above these.
enum class PageTextSnippetType : uint32_t {
    Paragraph = 0,
    ImageName = 1,
    FileName = 3,
};

struct PageTextSnippetTag {
    int shapeIndex = 0;  // the tag definition's shape number, zero-extended
    String label;
    // The reader leaves it unset; the indexer derives it from the shape.
    bool checkable = false;
    bool completed = false;
    // A new extended GUID for each occurrence on each read.
    String tagId;
};

struct PageTextSnippet {
    String objectId;
    DateTime lastModified;  // the default time when the object has none
    int order = 0;
    uint32_t type = 0;
    String text;
    String author;
    std::vector<PageTextSnippetTag> tags;
    String extendedData;
};

struct PageFileReference {
    String objectId;   // the picture or attachment node
    UUID fileId;       // the stored file data
    String extension;  // empty for pictures
    int order = 0;
};

class PageObjectsForSearch {
public:
    // Empty text adds nothing.
    void AddTextSnippet(const String& id, const String& text, PageTextSnippetType type, const String& author,
                        int order) {
        if (text.empty()) return;
        PageTextSnippet s;
        s.objectId = id;
        s.text = text;
        s.type = static_cast<uint32_t>(type);
        s.author = author;
        s.order = order;
        texts_.push_back(std::move(s));
    }
    void AddTextSnippet(PageTextSnippet snippet) { texts_.push_back(std::move(snippet)); }
    void AddImage(const String& id, const UUID& fileId, int order) {
        images_.push_back({id, fileId, String(), order});
    }
    void AddFile(const String& id, const UUID& fileId, const String& extension, int order) {
        files_.push_back({id, fileId, extension, order});
    }
    void AddInkContainer(JcidInkContainer* container, int order) { inks_.emplace_back(container, order); }

    std::vector<PageTextSnippet> GetPageText() const { return texts_; }
    std::vector<PageFileReference> GetImageIds() const { return images_; }
    std::vector<PageFileReference> GetFileIds() const { return files_; }
    std::vector<std::pair<JcidInkContainer*, int>> GetInkContainers() const { return inks_; }

    // The ink containers point into the page's tree: whoever made the
    // result hands over a share of the tree's owner so that they stay valid.
    void KeepAlive(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }

private:
    std::vector<PageTextSnippet> texts_;
    std::vector<PageFileReference> images_;
    std::vector<PageFileReference> files_;
    std::vector<std::pair<JcidInkContainer*, int>> inks_;
    std::shared_ptr<const void> owner_;
};

}  // namespace Korvanth::MSONE
