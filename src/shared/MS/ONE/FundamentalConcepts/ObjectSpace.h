#pragma once
// One object space of a revision store seen as a tree of format objects: the
// context every node of the tree points to. It mints identifiers, owns what
// is registered with it, remembers deletions until the next write, and is
// where nodes hand over the objects they share. A table of contents, a section and each page of a
// section have their own kind, with their own roots; only pages share
// styles, ink styles, note-tag definitions and authors among their nodes.

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/IObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class RevisionManifest;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class AuthorDescriptor;
class FormatObject;
class JcidPageManifestNode;
class JcidPageMetaData;
class JcidPersistablePropertyContainerForTOC;
class JcidReadOnlyPersistablePropertyContainerForAuthor;
class JcidRevisionMetaData;
class JcidSectionMetaData;
class JcidSectionNode;
class JcidParagraphStyleObject;
class JcidNoteTagSharedDefinitionContainer;

class ObjectSpace : public IObjectSpace {
public:
    explicit ObjectSpace(const UUIDex& osid);
    ~ObjectSpace() override;
    ObjectSpace(const ObjectSpace&) = delete;
    ObjectSpace& operator=(const ObjectSpace&) = delete;

    void SendDeletedToTreeRoot(IFormatObject* object) override;
    void SendRestoredToTreeRoot(IFormatObject* object) override;
    UUIDex GetNextId() override;
    void RegisterId(UUIDex id) override;
    void RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer* definition) override;
    INoteTagSharedDefinitionContainer* GetTagDefinition(const TagDefinitionDescriptor& descriptor) override;
    std::shared_ptr<FormatObject> ContentRoot() override;
    std::shared_ptr<FormatObject> MetaDataRoot() override;
    std::shared_ptr<FormatObject> VersionMetaDataRoot() override;
    const UUIDex& GetOSID() const override { return osid; }

    const std::vector<UUIDex>& revisions() const { return revisionIds; }
    void setRevisions(const std::vector<UUIDex>& ids) { revisionIds = ids; }

    std::set<FormatObject*>& FormatObjects() { return formatObjects; }
    const std::set<FormatObject*>& FormatObjects_const() const { return formatObjects; }
    std::set<FormatObject*>& UnknownObjects() { return unknownObjects; }
    const std::set<FormatObject*>& UnknownObjects_const() const { return unknownObjects; }
    std::list<FormatObject*>& DeletedObjects() { return deletedObjects; }
    bool Contains(FormatObject* object) const { return formatObjects.count(object) != 0; }

    void RegisterFormatObject(FormatObject* object);
    void RegisterFormatObjects(std::vector<FormatObject*>* objects);
    void RegisterUnknownFormatObject(FormatObject* object);
    void ClearDeletedObjects() { deletedObjects.clear(); }
    // Takes the roots out of the owned objects: the subclass's shared
    // pointers own them. Every subclass destructor calls it first.
    void BeforeRemove();

    // What a walk over the tree refused to follow (reference cycles, trees
    // too deep). A damaged object space reads, but its structure is not what
    // the file claims.
    void ReportDamage(const std::string& problem) { damage.push_back(problem); }
    bool IsDamaged() const { return !damage.empty(); }
    const std::vector<std::string>& Damage() const { return damage; }

protected:
    void InitWithRoots();
    void InitWithNewRoots();

    UUIDex osid;
    MSONESTORE::IdRegistry idRegistry;
    std::vector<UUIDex> revisionIds;
    std::list<FormatObject*> deletedObjects;
    std::set<FormatObject*> unknownObjects;
    std::set<FormatObject*> formatObjects;
    std::vector<std::string> damage;
};

// Keeps no shared objects: answers null to every lookup and ignores every
// registration.
class ObjectSpaceWithoutSharing : public ObjectSpace {
public:
    using ObjectSpace::ObjectSpace;
    void RegisterStyleInTreeRoot(IParagraphStyleObject*) override {}
    void RegisterAuthorInTreeRoot(IReadOnlyPersistablePropertyContainerForAuthor*) override {}
    IParagraphStyleObject* GetStyle(const StyleDescriptor&) override { return nullptr; }
    IReadOnlyPersistablePropertyContainerForAuthor* GetCurrentAuthor() override { return nullptr; }
    void RegisterInkStyleInTreeRoot(IInkStrokeProperties*) override {}
    IInkStrokeProperties* GetInkStyle(InkStyleDescriptor*) override { return nullptr; }
};

class TocObjectSpace : public ObjectSpaceWithoutSharing {
public:
    // With a stream the roots come from the factory's revision, without one
    // they are made new (a factory is then required).
    TocObjectSpace(const UUIDex& osid, std::shared_ptr<IFormatObjectFactory> factory,
                   MSONESTORE::StreamOS* stream);
    ~TocObjectSpace() override;

    std::shared_ptr<JcidPersistablePropertyContainerForTOC> PropertyContainerForTOC() const {
        return propertyContainerForTOC;
    }
    std::shared_ptr<FormatObject> ContentRoot() override;

private:
    std::shared_ptr<JcidPersistablePropertyContainerForTOC> propertyContainerForTOC;
};

class SectionObjectSpace : public ObjectSpaceWithoutSharing {
public:
    SectionObjectSpace(const UUIDex& osid, std::shared_ptr<IFormatObjectFactory> factory,
                       MSONESTORE::StreamOS* stream);
    ~SectionObjectSpace() override;

    std::shared_ptr<JcidSectionNode> SectionNode() const { return sectionNode; }
    std::shared_ptr<JcidSectionMetaData> SectionMetaData() const { return sectionMetaData; }
    std::shared_ptr<FormatObject> ContentRoot() override;
    std::shared_ptr<FormatObject> MetaDataRoot() override;

private:
    std::shared_ptr<JcidSectionNode> sectionNode;
    std::shared_ptr<JcidSectionMetaData> sectionMetaData;
};

// Who the current author is, as the settings said when the object space was
// made: later changes to the settings do not reach a tree being edited.
struct AuthorSettingsSnapshot {
    String name;
    String initials;
};

// The current author as the settings give it now.
AuthorSettingsSnapshot current_author_settings();

// How the shared objects of a page compare with the descriptors callers ask
// with. The node classes of the shared objects install them; without one a
// lookup by descriptor finds nothing.
struct SharedObjectMatchers {
    std::function<bool(FormatObject&, const StyleDescriptor&)> style;
    std::function<bool(FormatObject&, const InkStyleDescriptor&)> inkStyle;
    std::function<bool(FormatObject&, const TagDefinitionDescriptor&)> tagDefinition;
};

class PageObjectSpace : public ObjectSpace {
public:
    PageObjectSpace(const UUIDex& osid, std::shared_ptr<IFormatObjectFactory> factory,
                    MSONESTORE::StreamOS* stream);
    ~PageObjectSpace() override;

    void RegisterStyleInTreeRoot(IParagraphStyleObject* style) override;
    void RegisterAuthorInTreeRoot(IReadOnlyPersistablePropertyContainerForAuthor* author) override;
    void RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer* definition) override;
    IParagraphStyleObject* GetStyle(const StyleDescriptor& descriptor) override;
    IReadOnlyPersistablePropertyContainerForAuthor* GetCurrentAuthor() override;
    void RegisterInkStyleInTreeRoot(IInkStrokeProperties* style) override;
    IInkStrokeProperties* GetInkStyle(InkStyleDescriptor* descriptor) override;
    INoteTagSharedDefinitionContainer* GetTagDefinition(const TagDefinitionDescriptor& descriptor) override;
    std::shared_ptr<FormatObject> ContentRoot() override;
    std::shared_ptr<FormatObject> MetaDataRoot() override;
    std::shared_ptr<FormatObject> VersionMetaDataRoot() override;

    std::shared_ptr<JcidPageManifestNode> PageManifestNode() const { return pageManifestNode; }
    std::shared_ptr<JcidPageMetaData> PageMetaData() const { return pageMetaData; }
    std::shared_ptr<JcidRevisionMetaData> RevisionMetaData() const { return revisionMetaData; }
    const UUIDex& latestRevisionID() const { return latestRevisionId; }
    void setLatestRevisionID(const UUIDex& id) { latestRevisionId = id; }
    const std::set<JcidReadOnlyPersistablePropertyContainerForAuthor*>& PageAuthors() const {
        return authors;
    }
    const std::set<JcidParagraphStyleObject*>& PageStyles() const { return styles; }
    const std::set<JcidNoteTagSharedDefinitionContainer*>& PageTagDefinitions() const {
        return tagDefinitions;
    }
    const std::set<IInkStrokeProperties*>& PageInkStyles() const { return inkStyles; }

    // The author equal to the descriptor, made new (and owned by this object
    // space) when there is none; its reference count goes up by one.
    IReadOnlyPersistablePropertyContainerForAuthor* GetAuthor(const AuthorDescriptor& descriptor);
    void UpdateLastModifiedDateAndAuthor(std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
                                         DateTime time,
                                         JcidReadOnlyPersistablePropertyContainerForAuthor* author);

    const AuthorSettingsSnapshot& AuthorSettings() const { return authorSettings; }
    static SharedObjectMatchers& Matchers();

private:
    std::shared_ptr<JcidPageManifestNode> pageManifestNode;
    std::shared_ptr<JcidPageMetaData> pageMetaData;
    std::shared_ptr<JcidRevisionMetaData> revisionMetaData;
    UUIDex latestRevisionId;
    std::set<JcidParagraphStyleObject*> styles;
    std::set<JcidReadOnlyPersistablePropertyContainerForAuthor*> authors;
    std::set<JcidNoteTagSharedDefinitionContainer*> tagDefinitions;
    std::set<IInkStrokeProperties*> inkStyles;
    AuthorSettingsSnapshot authorSettings;
};

// The small factory of an object space: it knows the roots and nothing else.
class ObjectSpaceFOF : public IFormatObjectFactory {
public:
    explicit ObjectSpaceFOF(ObjectSpace* space) : space_(space) {}

    FormatObject* GetFormatObject(FormatObject*, UUIDex, const TypeInfo&) override { return nullptr; }
    FormatObject* GetFormatObject(FormatObject*, UUIDex, TypeDetectorDelegate) override { return nullptr; }
    FormatObject* GetFormatObject(FormatObject*,
                                  std::function<bool(std::shared_ptr<MSONESTORE::ObjectSpaceObject>)>,
                                  std::function<bool(FormatObject&)>) override {
        return nullptr;
    }
    FormatObject* CreateFormatObject(const TypeInfo&) override { return nullptr; }
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo&, MSONESTORE::StreamOS*) override {
        return {};
    }
    FormatObject* GetRootObject(RootRole role, const TypeInfo& type) override;

private:
    ObjectSpace* space_;
};

}  // namespace Korvanth::MSONE
