#pragma once
// An explorer decorator that marks the entries at which a notebook is
// already open in the application, and the registry of package kinds.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/addin/format/MWArchive.h"
#include "common/addin/format/MWStorageExplorer.h"

class MWOpenedNotebooksExplorer : public MWStorageExplorer {
public:
    using Notebooks = std::map<std::string, std::string>;
    MWOpenedNotebooksExplorer(KRTreeIter target, Notebooks openedNotebooks)
        : MWStorageExplorer(std::move(target)), openedNotebooks_(std::move(openedNotebooks)) {}
    static std::shared_ptr<MWOpenedNotebooksExplorer> newWithTarget(KRTreeIter target,
                                                                    Notebooks openedNotebooks) {
        return std::make_shared<MWOpenedNotebooksExplorer>(std::move(target), std::move(openedNotebooks));
    }
    const Notebooks& openedNotebooks() const { return openedNotebooks_; }
    // The decorated node, marked as opened when a notebook is open at this
    // path.
    KRTreeNodePtr node() const override;
    KRTreeIter copy() const override;

private:
    Notebooks openedNotebooks_;
};

class MWArchiveManager {
public:
    // Appends the zip, .onepkg and product package kinds, in that order, to
    // the model's list.
    explicit MWArchiveManager(std::shared_ptr<std::vector<std::shared_ptr<MWArchive>>> archives);
    static std::shared_ptr<MWArchiveManager> newWithArchives(
        std::shared_ptr<std::vector<std::shared_ptr<MWArchive>>> archives) {
        return std::make_shared<MWArchiveManager>(std::move(archives));
    }
    const std::vector<std::shared_ptr<MWArchive>>& archives() const { return *archives_; }
    // The first kind whose traits take the path as a package; none otherwise.
    std::shared_ptr<MWArchive> archiveForPackageAtPath(const std::string& path) const;

private:
    std::shared_ptr<std::vector<std::shared_ptr<MWArchive>>> archives_;
};
