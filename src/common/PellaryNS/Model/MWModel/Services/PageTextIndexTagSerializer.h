#pragma once
// The note tags of a page's index as one JSON array, in the same object form
// the index itself uses for a snippet's tags.

#include <optional>
#include <string>
#include <vector>

#include "common/ToolsNS/PageIndexModel.h"

class PageTextIndexTagSerializer {
public:
    // Every tag of every snippet, regular content first (the index's order).
    static std::vector<ToolsNS::PageTextIndexTag> tagsOf(const ToolsNS::OneStoreIndexDataModel& model);
    // None when the tags cannot be encoded (text that is not UTF-8).
    static std::optional<std::string> serialize(const std::vector<ToolsNS::PageTextIndexTag>& tags);
};
