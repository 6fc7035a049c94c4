#include "common/addin/format/MWStorageExplorer.h"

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
