#pragma once
// Merging two copies of a section or of a table of contents, on top of the
// store merge: the section's object space and each page's object space are
// merged three-way with the object model's object merger; a page only the
// source has is copied; a page one side deleted while the other edited it
// is kept (destination edited it) or comes back under a new object-space
// identifier in its old place (source edited it); afterwards the section's
// copies of the changed pages' metadata are brought in line and the first
// page stands at level 1.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

#include "shared/MS/ONE/Utils/Merge/ObjectMerger.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"

namespace Korvanth::MSONESTORE {
class StreamOS;
}

namespace Korvanth::MSONE {

class Facade;
class JcidPageMetaData;
class PageMerger;

// An object space merged with the object model's object merger over four
// fresh object spaces of the merger's kind.
class OneObjectSpaceMerger : public MSONESTORE::ObjectSpaceMerger {
public:
    using MSONESTORE::ObjectSpaceMerger::ObjectSpaceMerger;

    std::shared_ptr<MSONESTORE::ObjectMerger> merge_conflicts() override;
    using MSONESTORE::ObjectSpaceMerger::merge_conflicts;
    virtual void merge_conflicts(ObjectMerger& merger);

protected:
    virtual std::shared_ptr<ObjectSpace> make_space() const = 0;
};

class TocMerger : public OneObjectSpaceMerger {
public:
    explicit TocMerger(const UUIDex& osid) : OneObjectSpaceMerger(osid, nullptr) {}

protected:
    std::shared_ptr<ObjectSpace> make_space() const override;
};

class SectionMerger : public OneObjectSpaceMerger {
public:
    SectionMerger(const UUIDex& osid, MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst)
        : OneObjectSpaceMerger(osid, nullptr), srcStore_(src), dstStore_(dst) {}

    using OneObjectSpaceMerger::merge_conflicts;
    void merge_conflicts(ObjectMerger& merger) override;
    bool changed() const override;
    using OneObjectSpaceMerger::changed;
    void read(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst) override;
    void merge() override;
    void write(MSONESTORE::StreamOS& dst) override;
    void complete() override;

    const std::vector<std::shared_ptr<PageMerger>>& pages() const { return pages_; }
    const std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceMerger>>& copies() const { return copies_; }

protected:
    std::shared_ptr<ObjectSpace> make_space() const override;

private:
    MSONESTORE::StreamOS& srcStore_;
    MSONESTORE::StreamOS& dstStore_;
    std::vector<std::shared_ptr<PageMerger>> pages_;
    std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceMerger>> copies_;
};

class PageMerger : public OneObjectSpaceMerger {
public:
    PageMerger(const UUIDex& osid, SectionMerger& section)
        : OneObjectSpaceMerger(osid, &section), section_(section) {}

    using OneObjectSpaceMerger::merge_conflicts;
    void merge_conflicts(ObjectMerger& merger) override;
    bool changed() const override;
    using OneObjectSpaceMerger::changed;
    void read(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst) override;
    void merge() override;
    void write(MSONESTORE::StreamOS& dst) override;

    bool deleted_in_src() const { return deletedInSrc_; }
    bool deleted_in_dst() const { return deletedInDst_; }
    bool keep_dst() const { return keepDst_; }
    // The copy that brings the page back under a new identifier, or null.
    const std::shared_ptr<MSONESTORE::ObjectSpaceMerger>& restore_copy() const { return restore_; }

protected:
    std::shared_ptr<ObjectSpace> make_space() const override;

private:
    // Clears the deleted mark of the page's own metadata while the section
    // lists the page as present.
    void _fix_metadata(ObjectMerger& merger);

    SectionMerger& section_;
    bool deletedInSrc_ = false;
    bool deletedInDst_ = false;
    bool keepDst_ = false;
    std::shared_ptr<MSONESTORE::ObjectSpaceMerger> restore_;
};

// Names the merger of the destination's root object space: a table of
// contents or a section; anything else is refused with std::runtime_error
// "Unable to merge: unknown file format".
class Merger : public MSONESTORE::Merger {
public:
    // `writer`, when given, is the facade of dst: the result is written
    // through its write callbacks.
    Merger(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst, Facade* writer = nullptr)
        : MSONESTORE::Merger(src, dst), writer_(writer) {}
    std::shared_ptr<MSONESTORE::ObjectSpaceMerger> create_merger(const UUIDex& osid) override;
    void write_through(const std::function<void()>& write) override;

private:
    Facade* writer_;
};

// Merges the store at `src` into the one at `dst` (opened for writing).
// False, writing nothing, when the two do not share their root object space.
// The facade form writes through dst's write callbacks, and only when the
// merge changes something.
bool merge(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst);
bool merge(Facade& src, Facade& dst);

// Diagnostics on both files, read only: the steps a merge of src into dst
// would take, and src's objects at the revisions it shares with dst; JCIDs
// are printed by their class names.
void trace_merge(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst, std::ostream& out);
void trace_base(MSONESTORE::StreamOS& src, MSONESTORE::StreamOS& dst, std::ostream& out);

class JcidPageManifestNode;
// Throws std::runtime_error when the page has no metadata, or when its
// metadata calls it present while its manifest lists no content.
void _validate_page_deleted(JcidPageMetaData* meta, JcidPageManifestNode* manifest);

// Helpers of the mergers above.
bool _is_regular(const MSONESTORE::ObjectSpaceMergerData& data);
bool _is_deleted(const UUIDex& osid, const MSONESTORE::ObjectSpaceMergerData& page,
                 const MSONESTORE::ObjectSpaceMergerData& section);
void _section_gather_oid2osid(MSONESTORE::StreamOS& store, const ObjectMap& objects, const ObjectMap& live,
                              std::map<UUIDex, UUIDex>& map);

}  // namespace Korvanth::MSONE
