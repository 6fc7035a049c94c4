#pragma once
// Visiting strategies of storage browsing: which entries a browse yields, in
// six stages (0 sites, 1 folders, 2 notebooks, 3 packages, 4 sections, 5
// entries of no known kind). The base passes stages 0 to 4 to the strategy it
// wraps; each format and package kind adds the entries it recognises.
// (The storage catalogue builds its browsing on this base.)

#include <memory>
#include <string>

#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

class MWArchive;

class MWExploreStrategy : public KRTreeProxyStrategy {
public:
    static constexpr int32_t kStagePackages = 3;
    static constexpr int32_t kStageSections = 4;
    static constexpr int32_t kStageUnknowns = 5;

    using KRTreeProxyStrategy::KRTreeProxyStrategy;
    int32_t stageCount() const override { return 6; }
    bool shouldGoDownWithIter(const KRTreeIter& iter) const override;
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
    bool enableUnknowns() const { return enableUnknowns_; }
    void setEnableUnknowns(bool enable) { enableUnknowns_ = enable; }

protected:
    // The position's path; "" for an iterator that has none.
    static std::string pathOf(const KRTreeIter& iter);

private:
    bool enableUnknowns_ = false;
};

// Sections of a format, on the sections stage.
class MWOneNoteStorageStrategy : public MWExploreStrategy {
public:
    using MWExploreStrategy::MWExploreStrategy;
    virtual MWFormatPtr format() const { return MWOneNote::Format(); }
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

class MWPellaryStorageStrategy : public MWOneNoteStorageStrategy {
public:
    using MWOneNoteStorageStrategy::MWOneNoteStorageStrategy;
    MWFormatPtr format() const override { return MWPellary::Format(); }
};

// Packages of a kind, on the packages stage.
class MWArchiveStrategy : public MWExploreStrategy {
public:
    using MWExploreStrategy::MWExploreStrategy;
    virtual std::shared_ptr<MWArchive> archive() const { return nullptr; }
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

class MWOnePkgStrategy : public MWArchiveStrategy {
public:
    using MWArchiveStrategy::MWArchiveStrategy;
    std::shared_ptr<MWArchive> archive() const override;
};

class MWZipStrategy : public MWArchiveStrategy {
public:
    using MWArchiveStrategy::MWArchiveStrategy;
    std::shared_ptr<MWArchive> archive() const override;
};

class MWPellPkgStrategy : public MWArchiveStrategy {
public:
    using MWArchiveStrategy::MWArchiveStrategy;
    std::shared_ptr<MWArchive> archive() const override;
};
