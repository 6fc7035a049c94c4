#pragma once
// Turns the objects of one object space, as one revision and the revisions
// it depends on hold them, into typed format objects: it picks the class for
// each JCID, reads the object into it, caches it by identifier so that every
// reference to an object yields the same instance, and hands out the roots of
// the revision with their subtrees bound. It owns none of the objects it
// makes; the object space they are registered with, or whoever collects
// them, does.
//
// Four light variants resolve identifiers against a map the caller already
// holds.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ObjectSpaceObject;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class FormatObject;
class ObjectSpace;
class PageObjectSpace;
class SectionObjectSpace;
class TocObjectSpace;
class JcidPageMetaData;
class JcidPersistablePropertyContainerForTOC;
class JcidRevisionMetaData;
class JcidSectionMetaData;

using ObjectSpaceObjectPtr = std::shared_ptr<MSONESTORE::ObjectSpaceObject>;
using ObjectSpaceObjectMap = MSONESTORE::ObjectsMap;

// What a page check found: objects whose stored reference count differs from
// the references the tree has to them (with the number found, the last one
// reported for an object), and dependency overrides that name no object.
class PageCheckResult {
public:
    void AddObjectWithBadRefCount(const UUIDex& id, uint64_t found) { badRefCounts_[id] = found; }
    void AddUnlinkedDependencyOverride(const UUIDex& id) { unlinkedOverrides_.push_back(id); }
    const std::map<UUIDex, uint64_t>& ObjectsWithBadRefCount() const { return badRefCounts_; }
    const std::vector<UUIDex>& UnlinkedDependencyOverrides() const { return unlinkedOverrides_; }
    bool Ok() const { return badRefCounts_.empty() && unlinkedOverrides_.empty(); }

private:
    std::map<UUIDex, uint64_t> badRefCounts_;
    std::vector<UUIDex> unlinkedOverrides_;
};

class FormatObjectFactory : public IFormatObjectFactory,
                            public std::enable_shared_from_this<FormatObjectFactory> {
public:
    FormatObjectFactory();
    FormatObjectFactory(const UUIDex& objectSpaceId, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
                        const std::vector<MSONESTORE::RootReference>& rootReferences);
    ~FormatObjectFactory() override;

    // Loading a revision chain, newest revision first.
    void AddObjectGroup(const std::vector<ObjectSpaceObjectPtr>& group);
    // Records `declaration` as a further (older) declaration of `object`.
    void CopyProperties(ObjectSpaceObjectPtr declaration, ObjectSpaceObjectPtr object);
    void AddDependencyOverride(const MSONESTORE::DependencyOverride& override);
    void ApplyDependencyOverrides();
    void AddExistingFormatObjects(const std::set<FormatObject*>* objects);

    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo& type) override;
    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate detect) override;
    FormatObject* GetFormatObject(FormatObject* parent, std::function<bool(ObjectSpaceObjectPtr)> test,
                                  std::function<bool(FormatObject&)> testBuilt) override;
    FormatObject* CreateFormatObject(const TypeInfo& type) override;
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo& type,
                                                    MSONESTORE::StreamOS* stream) override;
    FormatObject* GetRootObject(RootRole role, const TypeInfo& type) override;

    FormatObject* InstantiateFormatObject(ObjectSpaceObjectPtr object);
    FormatObject* InstantiateFormatObject(ObjectSpaceObjectPtr object, const TypeInfo& type,
                                          TypeDetectorDelegate detect);
    // A new, unread object of the class the JCID calls for (see the class
    // table in the source), or null.
    FormatObject* FormatObjectFactoryMethod(ObjectSpaceObjectPtr object, const TypeInfo& type,
                                            TypeDetectorDelegate detect);
    void ForceInstantiateFormatObjects();

    // One root with its subtree bound, or null.
    FormatObject* GetHierarchy(RootRole role, const TypeInfo& type);
    JcidPersistablePropertyContainerForTOC* ExtractTOCContentRoot();
    JcidSectionMetaData* extractSectionMeta(MSONESTORE::StreamOS* stream);
    JcidPageMetaData* ExtractPageMetaRoot(MSONESTORE::StreamOS& stream);
    JcidRevisionMetaData* ExtractRevisionMeta(MSONESTORE::StreamOS& stream);

    std::shared_ptr<TocObjectSpace> ExtractTocObjectSpace(MSONESTORE::StreamOS& stream);
    std::shared_ptr<SectionObjectSpace> ExtractSectionObjectSpace(MSONESTORE::StreamOS& stream);
    std::shared_ptr<PageObjectSpace> InitPageObjectSpace(MSONESTORE::StreamOS& stream);
    // Empty when the revision has no page manifest.
    std::shared_ptr<PageObjectSpace> ExtractPageObjectSpace(MSONESTORE::StreamOS& stream);

    // Builds every object not yet built (unknown JCIDs as generic objects)
    // and registers it with the object space as unknown.
    void ExtractUnknownObjects(ObjectSpace* space);
    // Every object this factory built, in identifier order.
    void ExtractFormatObjects(std::vector<FormatObject*>& out);
    // Drops an object from the cache: its owner is about to delete it (the
    // roots of an object space that fails while it is being made).
    void ForgetFormatObject(FormatObject* object);

    static bool IsPageTitleEmpty(const String& title);
    bool CheckObjectExists(const UUIDex& id) const;
    PageCheckResult CheckPageObjectSpace(ObjectSpace* space);
    void CheckRefCount(ObjectSpace* space, PageCheckResult& result);
    // Counts, per identifier, the stored count (first) and the distinct
    // references the tree makes to it (second).
    void CheckRefCountRecursive(FormatObject* object, PageCheckResult& result,
                                std::map<UUIDex, std::pair<uint64_t, uint64_t>>& counts);
    void CheckDepencyOverridesConsistency(PageCheckResult& result);

    const UUIDex& ObjectSpaceId() const { return objectSpaceId; }
    const UUIDex& RevisionId() const { return revisionId; }
    const std::vector<UUIDex>& RevisionIds() const { return revisionIds; }
    const std::vector<MSONESTORE::RootReference>& RootReferences() const { return rootReferences; }
    const ObjectSpaceObjectMap& Objects() const { return objects; }
    const ObjectSpaceObjectMap& UntypedObjects() const { return untypedObjects; }
    const std::map<UUIDex, FormatObject*>& FormatObjects() const { return formatObjects; }
    // The older declarations recorded for an object, newest first.
    const std::vector<ObjectSpaceObjectPtr>* FurtherDeclarations(const UUIDex& id) const;

private:
    FormatObject* resolve(FormatObject* parent, const UUIDex& id, const TypeInfo& type,
                          TypeDetectorDelegate detect);
    template <class Space>
    std::shared_ptr<Space> createSpace(MSONESTORE::StreamOS& stream);
    void forgetRoots(ObjectSpace& space);
    std::shared_ptr<FormatObjectFactory> self();

    UUIDex objectSpaceId;
    UUIDex revisionId;
    std::vector<UUIDex> revisionIds;
    std::vector<MSONESTORE::RootReference> rootReferences;
    ObjectSpaceObjectMap objects;
    std::map<UUIDex, FormatObject*> formatObjects;
    std::map<UUIDex, FormatObject*> existingFormatObjects;
    std::list<MSONESTORE::DependencyOverride> dependencyOverrides;
    ObjectSpaceObjectMap untypedObjects;
    // The stored object cannot carry its older declarations, so the factory
    // keeps them; nothing reads them but diagnostics.
    std::map<UUIDex, std::vector<ObjectSpaceObjectPtr>> furtherDeclarations;
};

// Resolves identifiers against a map of stored objects the caller holds (the
// map must outlive the factory); objects it makes are cached for its own
// lifetime and belong to the caller. An identifier the map lacks throws
// std::out_of_range.
class FormatObjectFactory4ObjectsMap : public IFormatObjectFactory {
public:
    explicit FormatObjectFactory4ObjectsMap(const ObjectSpaceObjectMap& objects) : objects_(objects) {}

    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo&) override {
        return Create(id, parent);
    }
    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate) override {
        return Create(id, parent);
    }
    FormatObject* GetFormatObject(FormatObject*, std::function<bool(ObjectSpaceObjectPtr)>,
                                  std::function<bool(FormatObject&)>) override {
        return nullptr;
    }
    FormatObject* CreateFormatObject(const TypeInfo&) override { return nullptr; }
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo&, MSONESTORE::StreamOS*) override {
        return {};
    }
    FormatObject* GetRootObject(RootRole, const TypeInfo&) override { return nullptr; }

    virtual FormatObject* Create(const UUIDex& id, FormatObject* parent);

    const std::map<UUIDex, FormatObject*>& Cache() const { return cache_; }

protected:
    const ObjectSpaceObjectMap& objects_;
    std::map<UUIDex, FormatObject*> cache_;
};

// The same for maps that may lack some referenced objects: those give null.
class FormatObjectFactory4ObjectsMapUnsafe : public FormatObjectFactory4ObjectsMap {
public:
    using FormatObjectFactory4ObjectsMap::FormatObjectFactory4ObjectsMap;
    FormatObject* Create(const UUIDex& id, FormatObject* parent) override;
};

// Finds the roots of a page by JCID instead of root references.
class FormatObjectFactory4PageObjectsMap : public FormatObjectFactory4ObjectsMap {
public:
    using FormatObjectFactory4ObjectsMap::FormatObjectFactory4ObjectsMap;
    FormatObject* GetRootObject(RootRole role, const TypeInfo& type) override;
};

// Looks identifiers up among format objects already built.
class FormatObjectFactory4FormatObjectsMap : public IFormatObjectFactory {
public:
    explicit FormatObjectFactory4FormatObjectsMap(std::shared_ptr<std::map<UUIDex, FormatObject*>> objects)
        : owned_(std::move(objects)), objects_(owned_.get()) {}
    explicit FormatObjectFactory4FormatObjectsMap(const std::map<UUIDex, FormatObject*>& objects)
        : objects_(&objects) {}

    FormatObject* GetFormatObject(FormatObject*, UUIDex id, const TypeInfo&) override {
        return objects_->at(id);
    }
    FormatObject* GetFormatObject(FormatObject*, UUIDex id, TypeDetectorDelegate) override {
        return objects_->at(id);
    }
    FormatObject* GetFormatObject(FormatObject*, std::function<bool(ObjectSpaceObjectPtr)>,
                                  std::function<bool(FormatObject&)>) override {
        return nullptr;
    }
    FormatObject* CreateFormatObject(const TypeInfo&) override { return nullptr; }
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo&, MSONESTORE::StreamOS*) override {
        return {};
    }
    FormatObject* GetRootObject(RootRole, const TypeInfo&) override { return nullptr; }

private:
    std::shared_ptr<std::map<UUIDex, FormatObject*>> owned_;
    const std::map<UUIDex, FormatObject*>* objects_;
};

// A factory over the children of the object, by their identifiers.
std::shared_ptr<IFormatObjectFactory> format_object_factory_for_children(FormatObject& object);

}  // namespace Korvanth::MSONE
