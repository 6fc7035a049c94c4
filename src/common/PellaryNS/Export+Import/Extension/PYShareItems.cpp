#include "common/PellaryNS/Export+Import/Extension/PYShareItems.h"

#include <set>

namespace PYShareType {

bool conformsTo(const std::string& type, const std::string& parent) {
    if (type == parent) return true;
    static const std::map<std::string, std::set<std::string>> parents = {
        {kPNG, {kImage}},
        {kJPEG, {kImage}},
        {kTIFF, {kImage}},
        {kGIF, {kImage}},
        {kHEIC, {kImage}},
        {"public.mpeg-4", {kMovie}},
        {"com.apple.quicktime-movie", {kMovie}},
        {kFileURL, {kURL}},
        {kPlainText, {"public.text"}},
    };
    auto found = parents.find(type);
    if (found == parents.end()) return false;
    for (const std::string& next : found->second)
        if (conformsTo(next, parent)) return true;
    return false;
}

}  // namespace PYShareType

std::shared_ptr<PYItemProvider> PYItemProvider::withValue(std::vector<std::string> types,
                                                          PYShareValue value) {
    return std::make_shared<PYItemProvider>(
        std::move(types), [value = std::move(value)](const std::string&, const LoadCompletion& completion) {
            completion(value, std::nullopt);
        });
}

bool PYItemProvider::hasItemConformingToTypeIdentifier(const std::string& type) const {
    for (const std::string& own : types_)
        if (PYShareType::conformsTo(own, type)) return true;
    return false;
}

void PYItemProvider::loadItemForTypeIdentifier(const std::string& type,
                                               const LoadCompletion& completion) const {
    if (!loader_) {
        completion(std::monostate{}, KRError::newWithString("Nothing to load for " + type));
        return;
    }
    loader_(type, completion);
}
