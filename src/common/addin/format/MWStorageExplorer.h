#pragma once
// Explorers of storage browsing: decorators over a path iterator of a
// storage's tree. Each one knows one kind of entry (a notebook format, a
// package kind) and adds its visiting rule to the strategy of the chain.
// The product container's explorer also hides attachments folders, which are
// part of their section, not folders of their own.

#include <memory>
#include <string>

#include "common/addin/format/MWExploreStrategy.h"
#include "shared/UtilsNS/Tree/KRTree.h"

class MWStorageExplorer : public KRTreePathIterator {
public:
    explicit MWStorageExplorer(KRTreeIter target) : KRTreePathIterator(std::move(target)) {}
    KRTreeNodePtr node() const override { return target() ? target()->node() : nullptr; }
    std::string path() const override {
        return target() && !target()->isEnd() ? KRTreePathOf(*target()) : "";
    }
    KRTreeIter copy() const override { return nullptr; }
    // The strategy of the decorated chain: the target's when it is an
    // explorer too, else the one given.
    virtual KRTreeStrategyPtr stgategyWithStrategy(KRTreeStrategyPtr strategy) const;
};

class MWOneNoteStorageExplorer : public MWStorageExplorer {
public:
    using MWStorageExplorer::MWStorageExplorer;
    virtual MWFormatPtr format() const { return MWOneNote::Format(); }
    std::string pathToTocIconClosed() const { return "nb-grey"; }
    std::string pathToTocIconOpened() const { return "nb-grey-opened"; }
    // The section icon's file in the format's resources; "" when missing.
    std::string pathToSectionIcon() const;
    // The target's entry, marked as a notebook of this format when it is a
    // folder holding a table of contents, or as a section when the format
    // takes it for one.
    KRTreeNodePtr node() const override;
    KRTreeStrategyPtr stgategyWithStrategy(KRTreeStrategyPtr strategy) const override;
    KRTreeIter copy() const override;
};

class MWPellaryStorageExplorer : public MWOneNoteStorageExplorer {
public:
    using MWOneNoteStorageExplorer::MWOneNoteStorageExplorer;
    MWFormatPtr format() const override { return MWPellary::Format(); }
    KRTreeStrategyPtr stgategyWithStrategy(KRTreeStrategyPtr strategy) const override;
    // Steps over folders the container's traits refuse as groups.
    KRTreeIter goNext() override;
    KRTreeIter copy() const override;
};

// Marks a file entry (not a notebook) at a path the kind accepts.
void markPackageNode(const KRTreeNodePtr& node, const std::string& path,
                     const std::shared_ptr<MWArchive>& archive);

// Package explorers: the kind and its visiting rule.
template <class Strategy>
class MWArchiveExplorer : public MWStorageExplorer {
public:
    using MWStorageExplorer::MWStorageExplorer;
    std::shared_ptr<MWArchive> archive() const { return Strategy(nullptr).archive(); }
    // The target's entry, with the package icon and kind when it is a file
    // this kind takes for a package.
    KRTreeNodePtr node() const override {
        KRTreeNodePtr node = MWStorageExplorer::node();
        if (!isEnd()) markPackageNode(node, path(), archive());
        return node;
    }
    KRTreeStrategyPtr stgategyWithStrategy(KRTreeStrategyPtr strategy) const override {
        return MWStorageExplorer::stgategyWithStrategy(std::make_shared<Strategy>(std::move(strategy)));
    }
    KRTreeIter copy() const override {
        if (isEnd()) return End();
        return std::make_shared<MWArchiveExplorer>(target()->copy());
    }
};

using MWOnePkgExplorer = MWArchiveExplorer<MWOnePkgStrategy>;
using MWZipExplorer = MWArchiveExplorer<MWZipStrategy>;
using MWPellPkgExplorer = MWArchiveExplorer<MWPellPkgStrategy>;
