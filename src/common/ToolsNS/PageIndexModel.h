#pragma once
// The index of one page as the search-content service answers it and the
// application reads it back: text snippets of the page's objects, with their
// note tags, and the identifiers whose earlier entries the receiver drops.
// Serializer gives the one JSON form both sides share.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ToolsNS {

// Whole seconds in UTC: the JSON form keeps no fraction.
using IndexDate = std::chrono::sys_seconds;

enum class PageTextSnippetIndexType : int16_t {
    paragraph = 0,
    imageName = 1,
    imageContent = 2,
    fileName = 3,
    fileContent = 4,
    audio = 5,
    ink = 6,
};

struct PageTextIndexTag {
    int64_t tagShapeIndex = 0;
    std::string tagLabel;
    bool isCheckable = false;
    bool isCompleted = false;
    std::string tagId;

    bool operator==(const PageTextIndexTag&) const = default;
};

struct PageTextSnippetIndexModel {
    PageTextSnippetIndexModel() = default;
    PageTextSnippetIndexModel(std::string objectId, int32_t order, PageTextSnippetIndexType type,
                              std::string text, std::string author, std::vector<PageTextIndexTag> tags,
                              std::optional<IndexDate> objectLastModifiedTime);

    std::string objectId;
    std::optional<IndexDate> objectLastModifiedTime;
    std::optional<std::string> fileId;
    int32_t order = 0;
    PageTextSnippetIndexType type = PageTextSnippetIndexType::paragraph;
    std::string text;
    std::string author;
    std::vector<PageTextIndexTag> tags;
    std::optional<std::string> extendedData;

    bool operator==(const PageTextSnippetIndexModel&) const = default;
};

using IdList = std::vector<std::string>;
using Snippets = std::vector<PageTextSnippetIndexModel>;

class OneStoreIndexDataModel {
public:
    // A skipped list that is absent (nullopt) purges nothing; otherwise every
    // skipped identifier the page no longer holds is purged, repeats kept.
    OneStoreIndexDataModel(Snippets regularContentSnippets, Snippets imageContentSnippets,
                           const std::optional<IdList>& skippedImageIds, const IdList& actualImageIds,
                           Snippets inkContentSnippets, const std::optional<IdList>& skippedInkIds,
                           const IdList& actualInkIds, Snippets fileContentSnippets,
                           const std::optional<IdList>& skippedFileIds, const IdList& actualFileIds);

    Snippets regularContentSnippets;
    Snippets imageContentSnippets;
    IdList imageIdsToPurgeIndex;
    Snippets inkContentSnippets;
    IdList inkIdsToPurgeIndex;
    Snippets fileContentSnippets;
    IdList fileIdsToPurgeIndex;

    // Regular, then image, ink and file snippets.
    Snippets getAllSnippets() const;

    bool operator==(const OneStoreIndexDataModel&) const = default;

private:
    friend class Serializer;
    OneStoreIndexDataModel() = default;
};

class IndexDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Serializer {
public:
    // Compact JSON; nullopt when the model cannot be encoded (text that is
    // not UTF-8).
    static std::optional<std::string> serialize(const OneStoreIndexDataModel& model);
    // The receiver's side: all or nothing. Throws IndexDecodeError.
    static OneStoreIndexDataModel deserialize(const std::string& json);
};

// "2024-05-01T10:20:30Z"; parse throws IndexDecodeError on anything else.
std::string formatIndexDate(IndexDate date);
IndexDate parseIndexDate(const std::string& text);

}  // namespace ToolsNS
