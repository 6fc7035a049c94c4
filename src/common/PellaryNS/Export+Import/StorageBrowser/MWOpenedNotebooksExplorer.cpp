#include "common/PellaryNS/Export+Import/StorageBrowser/MWOpenedNotebooksExplorer.h"

#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"

KRTreeNodePtr MWOpenedNotebooksExplorer::node() const {
    KRTreeNodePtr node = MWStorageExplorer::node();
    if (!node || isEnd()) return node;
    if (openedNotebooks_.count(path()))
        if (auto* entry = dynamic_cast<MWStorageNode*>(node.get())) entry->setStoreIsOpened(true);
    return node;
}

KRTreeIter MWOpenedNotebooksExplorer::copy() const {
    if (isEnd()) return End();
    return std::make_shared<MWOpenedNotebooksExplorer>(target()->copy(), openedNotebooks_);
}

MWArchiveManager::MWArchiveManager(std::shared_ptr<std::vector<std::shared_ptr<MWArchive>>> archives)
    : archives_(archives ? std::move(archives)
                         : std::make_shared<std::vector<std::shared_ptr<MWArchive>>>()) {
    archives_->push_back(MWZip::Archive());
    archives_->push_back(MWOnePkg::Archive());
    archives_->push_back(MWPellPkg::Archive());
}

std::shared_ptr<MWArchive> MWArchiveManager::archiveForPackageAtPath(const std::string& path) const {
    for (const auto& archive : *archives_)
        if (archive && archive->traits()->isPathToPackage(path)) return archive;
    return nullptr;
}
