#pragma once
// A node with one list of children, built on the frame helpers exactly as a
// node class uses them (object bit 0, identifier bit 1, property 0x24001C1F),
// for trees made in memory; and a log hub that keeps every line.

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/utils/LogHub.h"

namespace OMTest {

using namespace Korvanth;
using namespace Korvanth::MSONE;

class TestNode : public FormatObject {
public:
    static constexpr uint64_t kObjects = 0x1;
    static constexpr uint64_t kIds = 0x2;
    static constexpr uint32_t kProperty = 0x24001C1F;

    explicit TestNode(const UUIDex& id = UUIDex()) { oid = id; }

    // A node as read from a file: not new, count as stored, bound.
    static TestNode* Read(const UUIDex& id, uint32_t refCount = 1) {
        auto* node = new TestNode(id);
        node->refCount = refCount;
        node->MarkWrited();
        return node;
    }

    // As read from a file before binding: identifiers only.
    void Unbind() { childrenBound = false; }

    void Add(TestNode* child) {
        kids.push_back(child);
        child->SetParent(this);
        _setFieldMask(kObjects);
    }
    // Links a child as a file would: both sides as read, nothing changed.
    void Link(TestNode* child) {
        kids.push_back(child);
        ids.push_back(child->GetOid());
        child->SetParent(this);
        _setNotEmptyMask(kObjects | kIds);
    }

    void BindChildrenImpl(IFormatObjectFactory* factory) override {
        if (ids.empty()) return;
        _setNotEmptyMask(kObjects);
        for (const auto& id : ids) {
            if (FormatObject* child = factory->GetFormatObject(this, id, typeid(void))) kids.push_back(child);
        }
    }
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    void GetAllChildren(std::list<FormatObject*>& out) override { out.assign(kids.begin(), kids.end()); }
    void GatherChanges() override { refresh_list(*this, kids, ids, kObjects, kIds); }
    std::function<void()> DeleteChild(const UUIDex& id) override {
        return _deleteChildSoft(*this, kids, kObjects, ids, kIds, id);
    }
    void GetProperties(PropertyList& out) override {
        FormatObject::GetProperties(out);
        if (_notEmpty(kIds)) {
            MSONESTORE::PropertyID property(kProperty);
            property.SetAsExtendedGuidsList(&ids);
            out.push_back(property);
        }
    }
    bool IsReadOnly() const override { return readOnly; }
    bool HasOidReferences() const override { return !ids.empty(); }

    std::list<FormatObject*> kids;
    std::list<UUIDex> ids;
    bool readOnly = false;
};

inline UUIDex testId(uint32_t n, uint32_t counter = 1) {
    return UUIDex(UUID::Parse("7c1e0a52-2b6d-4f0e-9a11-" + std::to_string(100000000000ull + n)), counter);
}

class LogCapture : public Log::Hub {
public:
    LogCapture() { Log::installHub(this); }
    ~LogCapture() override { Log::installHub(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void pass(const Log::Entry& entry) override { lines.push_back(entry.textUTF8()); }
    int levelRoot() const override { return 3; }
    std::optional<int> levelPack(std::string_view) const override { return std::nullopt; }
    std::optional<int> levelProj(std::string_view) const override { return std::nullopt; }
    bool enabled() const override { return true; }

    size_t count(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) ++n;
        }
        return n;
    }

    std::vector<std::string> lines;
};

}  // namespace OMTest
