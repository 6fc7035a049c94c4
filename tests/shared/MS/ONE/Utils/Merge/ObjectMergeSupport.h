#pragma once
// Drives the store merge with the object model's object merger over a whole
// section: the section's object space and every page object space both
// copies hold are merged, each with its own object merger over fresh object
// spaces, and written in one transaction.

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "../../../ONESTORE/Utils/MergeSupport.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/Merge/ObjectMerger.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"

namespace ObjectMergeSupport {

using namespace Korvanth;
namespace ONE = Korvanth::MSONE;
namespace STORE = Korvanth::MSONESTORE;

class TreeMerger : public STORE::ObjectSpaceMerger {
public:
    TreeMerger(const UUIDex& osid, bool section) : ObjectSpaceMerger(osid, nullptr), section_(section) {}

    std::shared_ptr<STORE::ObjectMerger> merge_conflicts() override {
        const std::vector<UUIDex>& list = conflicts();
        auto merger = std::make_shared<ONE::ObjectMerger>(*this, std::set<UUIDex>(list.begin(), list.end()),
                                                          space(), space(), space(), space());
        merge_conflicts(*merger);
        last_ = merger;
        return merger;
    }
    using ObjectSpaceMerger::merge_conflicts;

    bool changed() const override {
        if (ObjectSpaceMerger::changed()) return true;
        for (const auto& child : children_)
            if (child->changed()) return true;
        return false;
    }
    void read(STORE::StreamOS& src, STORE::StreamOS& dst) override {
        STORE::read(*this, src, dst);
        if (!section_) return;
        STORE::read_children(src, [&](const UUIDex& child) {
            if (!STORE::has_osid(dst, child)) return;
            auto merger = std::make_shared<TreeMerger>(child, false);
            merger->read(src, dst);
            children_.push_back(merger);
        });
    }
    void merge() override {
        ObjectSpaceMerger::merge();
        for (const auto& child : children_) child->merge();
    }
    void complete() override {
        ObjectSpaceMerger::complete();
        for (const auto& child : children_) child->complete();
    }
    void write(STORE::StreamOS& dst) override {
        for (const auto& child : children_) child->write(dst);
        ObjectSpaceMerger::write(dst);
    }

    // The object merger of the last conflict step of this object space.
    std::shared_ptr<ONE::ObjectMerger> last() const { return last_; }
    const std::vector<std::shared_ptr<TreeMerger>>& children() const { return children_; }

private:
    std::shared_ptr<ONE::ObjectSpace> space() const {
        if (section_) return std::make_shared<ONE::ObjectSpaceWithoutSharing>(osid());
        return std::make_shared<ONE::PageObjectSpace>(osid(), nullptr, nullptr);
    }

    bool section_;
    std::vector<std::shared_ptr<TreeMerger>> children_;
    std::shared_ptr<ONE::ObjectMerger> last_;
};

class SectionMerger : public STORE::Merger {
public:
    using Merger::Merger;
    std::shared_ptr<STORE::ObjectSpaceMerger> create_merger(const UUIDex& osid) override {
        root_ = std::make_shared<TreeMerger>(osid, true);
        return root_;
    }
    std::shared_ptr<TreeMerger> root() const { return root_; }

private:
    std::shared_ptr<TreeMerger> root_;
};

// The real section the object-merge tests edit, copied twice.
inline const char* const kSection = "onenote/apache-tika/testOneNote2.one";

struct Copies {
    TestSupport::TempDir dir;
    std::filesystem::path dst, src;
    Copies() {
        dst = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "dst.one");
        src = TestSupport::copyInto(dir, TestSupport::fixture(kSection), "src.one");
    }
};

// Merges the section at `src` into the one at `dst`.
inline bool mergeSections(const std::filesystem::path& src, const std::filesystem::path& dst) {
    auto source = TestSupport::openStore(src, false);
    auto target = TestSupport::openStore(dst, true);
    SectionMerger merger(*source, *target);
    return STORE::merge(*source, *target, merger);
}

}  // namespace ObjectMergeSupport
