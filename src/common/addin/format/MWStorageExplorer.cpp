#include "common/addin/format/MWStorageExplorer.h"

#include <exception>

#include "common/addin/format/MWArchive.h"
#include "common/addin/format/MWStorageNode.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

KRTreeStrategyPtr MWStorageExplorer::stgategyWithStrategy(KRTreeStrategyPtr strategy) const {
    if (const auto* inner = dynamic_cast<const MWStorageExplorer*>(target().get()))
        return inner->stgategyWithStrategy(std::move(strategy));
    return strategy;
}

KRTreeStrategyPtr MWOneNoteStorageExplorer::stgategyWithStrategy(KRTreeStrategyPtr strategy) const {
    return MWStorageExplorer::stgategyWithStrategy(
        std::make_shared<MWOneNoteStorageStrategy>(std::move(strategy)));
}

std::string MWOneNoteStorageExplorer::pathToSectionIcon() const {
    return MWResources::pathForImage(format()->traits()->resourceProject(), "ico_sec").value_or("");
}

KRTreeNodePtr MWOneNoteStorageExplorer::node() const {
    KRTreeNodePtr node = MWStorageExplorer::node();
    auto* entry = dynamic_cast<MWStorageNode*>(node.get());
    if (!entry || entry->isNotebook || isEnd()) return node;
    const auto traits = format()->traits();
    if (entry->isDir() != 0) {
        auto position = target()->copy();
        if (!position) return node;
        bool hasTOC = false;
        try {
            KRTreeChildWalker children(position, std::make_shared<KRTreeStrategy>());
            for (const KRTreeIter& child : children)
                if (traits->isPathToTOC(KRTreePathOf(*child))) {
                    hasTOC = true;
                    break;
                }
        } catch (const std::exception&) {
            // A folder the storage cannot list is shown as a plain folder;
            // the error comes up when the user opens it.
        }
        if (hasTOC) {
            entry->icon = entry->storeIsOpened() ? pathToTocIconOpened() : pathToTocIconClosed();
            entry->isNotebook = true;
            entry->handler = format();
        }
    } else if (traits->isPathToSection(path())) {
        entry->icon = pathToSectionIcon();
        entry->handler = format();
    }
    return node;
}

KRTreeIter MWOneNoteStorageExplorer::copy() const {
    if (isEnd()) return End();
    return std::make_shared<MWOneNoteStorageExplorer>(target()->copy());
}

KRTreeStrategyPtr MWPellaryStorageExplorer::stgategyWithStrategy(KRTreeStrategyPtr strategy) const {
    // Asks the target directly: the OneNote explorer's own rule is not part
    // of a container's chain.
    auto own = std::make_shared<MWPellaryStorageStrategy>(std::move(strategy));
    if (const auto* inner = dynamic_cast<const MWStorageExplorer*>(target().get()))
        return inner->stgategyWithStrategy(own);
    return own;
}

KRTreeIter MWPellaryStorageExplorer::goNext() {
    if (!target() || target()->isEnd()) return End();
    const auto traits = format()->traits();
    // Moves a copy, so that reaching the end leaves this position as it was.
    auto probe = target()->copy();
    if (!probe) return End();
    for (;;) {
        if (probe->goNext()->isEnd()) return End();
        const auto here = probe->node();
        if (!here || here->isDir() == 0 || traits->isPathToGroup(KRTreePathOf(*probe))) break;
    }
    target_ = probe;
    return self();
}

KRTreeIter MWPellaryStorageExplorer::copy() const {
    if (isEnd()) return End();
    return std::make_shared<MWPellaryStorageExplorer>(target()->copy());
}

void markPackageNode(const KRTreeNodePtr& node, const std::string& path,
                     const std::shared_ptr<MWArchive>& archive) {
    auto* entry = dynamic_cast<MWStorageNode*>(node.get());
    if (!entry || entry->isNotebook || entry->isDir() != 0 || !archive) return;
    const auto traits = archive->traits();
    if (!traits || !traits->isPathToPackage(path)) return;
    entry->icon = archive->icon().path();
    entry->package = archive;
}
