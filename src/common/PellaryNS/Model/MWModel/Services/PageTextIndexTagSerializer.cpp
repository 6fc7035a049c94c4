#include "common/PellaryNS/Model/MWModel/Services/PageTextIndexTagSerializer.h"

#include <nlohmann/json.hpp>

std::vector<ToolsNS::PageTextIndexTag> PageTextIndexTagSerializer::tagsOf(
    const ToolsNS::OneStoreIndexDataModel& model) {
    std::vector<ToolsNS::PageTextIndexTag> tags;
    for (const auto& snippet : model.getAllSnippets())
        tags.insert(tags.end(), snippet.tags.begin(), snippet.tags.end());
    return tags;
}

std::optional<std::string> PageTextIndexTagSerializer::serialize(
    const std::vector<ToolsNS::PageTextIndexTag>& tags) {
    try {
        auto array = nlohmann::json::array();
        for (const auto& tag : tags)
            array.push_back({{"tagShapeIndex", tag.tagShapeIndex},
                             {"tagLabel", tag.tagLabel},
                             {"isCheckable", tag.isCheckable},
                             {"isCompleted", tag.isCompleted},
                             {"tagId", tag.tagId}});
        return array.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
