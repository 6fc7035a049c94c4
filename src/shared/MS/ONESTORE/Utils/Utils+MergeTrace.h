#pragma once
// A dry run of the store merge that writes, to a text stream, what the merge
// would do to each object space (the calls it makes on its object merger and
// a summary of what each side changed, deleted and moved), and a printout of
// the revision two stores have in common. Neither store is written.

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/Utils/ObjectMerger.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

using MergeNameFunction = std::function<String(unsigned int)>;

class MergerTrace : public Merger {
public:
    MergerTrace(StreamOS& src, StreamOS& dst, std::ostream& out);
    std::shared_ptr<ObjectSpaceMerger> create_merger(const UUIDex& osid) override;

private:
    std::ostream& out_;
};

class ObjectSpaceMergerTrace : public ObjectSpaceMerger {
public:
    ObjectSpaceMergerTrace(const UUIDex& osid, std::ostream& out);

    std::shared_ptr<ObjectMerger> merge_conflicts() override;
    void merge_conflicts(ObjectMerger& merger) override;
    bool changed() const override;
    using ObjectSpaceMerger::changed;
    void read(StreamOS& src, StreamOS& dst) override;
    void merge() override;
    void write(StreamOS& dst) override;

    const std::vector<std::shared_ptr<ObjectSpaceMergerTrace>>& children() const { return children_; }

private:
    std::ostream& out_;
    std::vector<std::shared_ptr<ObjectSpaceMergerTrace>> children_;
};

// Writes a line for each call the structural merge makes and agrees to
// everything; it changes nothing.
class ObjectMergerTrace : public ObjectMerger {
public:
    explicit ObjectMergerTrace(std::ostream& out);

    const std::vector<std::shared_ptr<ObjectSpaceObject>>& changes() const override;
    const std::set<UUIDex>& moved() const override;
    bool conflicted(const UUIDex& id) const override;
    bool resolved(const UUIDex& id) const override;
    void changed(std::shared_ptr<ObjectSpaceObject> object) override;
    void merged(std::shared_ptr<ObjectSpaceObject> object) override;
    void completed(std::shared_ptr<ObjectSpaceObject> object) override;
    bool merged(const UUIDex& id) override;
    bool descendants_merged(const UUIDex& id) override;
    bool merge(std::shared_ptr<ObjectSpaceObject> src, std::shared_ptr<ObjectSpaceObject> dst) override;
    bool merge_children(const UUIDex& parent) override;
    bool moved_by_src(const UUIDex& id) override;
    void delete_child_if_needed(const UUIDex& parent, const std::set<UUIDex>& children) override;
    void delete_child_if_empty(const UUIDex& parent, const std::set<UUIDex>& children) override;

private:
    std::ostream& out_;
};

// The branch through which the base trace sees src: for each object space,
// the revision it has in common with the other store.
class BaseRevisionBranch : public Branch {
public:
    explicit BaseRevisionBranch(StreamOS& other);
    std::shared_ptr<RevisionManifest> FindRoot(const RevisionManifestList& list) const override;

private:
    StreamOS& other_;
};

// Runs the merge of src into dst with the tracing mergers; the names are not
// used. Failures of the merge pass through.
void trace_merge(StreamOS& src, StreamOS& dst, const MergeNameFunction& names, std::ostream& out);
// Prints src's tree at the revision it has in common with dst, per object
// space that both have.
void trace_base(StreamOS& src, StreamOS& dst, const MergeNameFunction& names, std::ostream& out);

// Whether the merger runs a true three-way merge.
bool _trace_q(const ObjectSpaceMerger& merger);
void _trace_a(const ObjectSpaceMerger& merger, std::ostream& out);
void _trace_z(const ObjectSpaceMerger& merger, std::ostream& out);

}  // namespace Korvanth::MSONESTORE
