#include "common/addin/format/MWStorageNode.h"

namespace {
constexpr char kOpenedKey[] = "isop";
}

bool MWStorageNode::storeIsOpened() const {
    return attribute(kOpenedKey) == "1";
}

void MWStorageNode::setStoreIsOpened(bool opened) {
    setAttribute(kOpenedKey, opened ? "1" : "0");
}

std::optional<std::string> MWStorageNode::attribute(const std::string& key) const {
    for (const auto& [k, v] : attributes_)
        if (k == key) return v;
    return std::nullopt;
}

void MWStorageNode::setAttribute(const std::string& key, const std::string& value) {
    for (auto& [k, v] : attributes_)
        if (k == key) {
            v = value;
            return;
        }
    attributes_.emplace_back(key, value);
}
