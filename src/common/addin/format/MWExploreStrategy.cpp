#include "common/addin/format/MWExploreStrategy.h"

#include "common/addin/format/MWArchive.h"
#include "shared/UtilsNS/Tree/KRTree.h"

bool MWExploreStrategy::shouldGoDownWithIter(const KRTreeIter& iter) const {
    const auto node = iter ? iter->node() : nullptr;
    return node && node->isDir() != 0;
}

bool MWExploreStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t stage) const {
    if (stage == kStageUnknowns) return enableUnknowns_;
    return KRTreeProxyStrategy::shouldProcessIter(iter, stage);
}

std::string MWExploreStrategy::pathOf(const KRTreeIter& iter) {
    const auto* named = dynamic_cast<const KRTreePathIterator*>(iter.get());
    return named && !named->isEnd() ? named->path() : std::string();
}

bool MWOneNoteStorageStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t stage) const {
    if (stage == kStageSections && format()->traits()->isPathToSection(pathOf(iter))) return true;
    return MWExploreStrategy::shouldProcessIter(iter, stage);
}

bool MWArchiveStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t stage) const {
    const auto kind = archive();
    if (stage == kStagePackages && kind && kind->traits()->isPathToPackage(pathOf(iter))) return true;
    return MWExploreStrategy::shouldProcessIter(iter, stage);
}

std::shared_ptr<MWArchive> MWOnePkgStrategy::archive() const {
    return MWOnePkg::Archive();
}

std::shared_ptr<MWArchive> MWZipStrategy::archive() const {
    return MWZip::Archive();
}

std::shared_ptr<MWArchive> MWPellPkgStrategy::archive() const {
    return MWPellPkg::Archive();
}
