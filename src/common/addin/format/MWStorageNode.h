#pragma once
// The entries a storage browse yields. They live with the formats because
// the format and package explorers mark the entries they recognise (icon,
// notebook flag, the object that opens them); the storage registry builds
// its listings from them.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/Tree/KRTree.h"

class MWArchive;

// An entry of a storage listing: its name, time text, icon, whether it is
// shared with the user, whether it is a notebook and which format opens it,
// and free attributes (the sync engine's "isop" marks an open notebook).
class MWStorageNode : public KRTreeNode {
public:
    MWStorageNode(bool isDir, std::string name) : KRTreeNode(isDir), name_(std::move(name)) {}
    std::optional<std::string> name() const override { return name_; }
    KRTreeNodePtr copy() const override { return std::make_shared<MWStorageNode>(*this); }

    std::string time;
    std::string icon;
    bool isShared = false;
    bool isNotebook = false;
    MWFormatPtr handler;
    // The package kind that opens a package entry (the format comes from
    // the kind's traits).
    std::shared_ptr<MWArchive> package;

    bool storeIsOpened() const;
    void setStoreIsOpened(bool opened);
    std::optional<std::string> attribute(const std::string& key) const;
    void setAttribute(const std::string& key, const std::string& value);

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
};
