#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"

namespace Korvanth::MSONE {

namespace {

FormatObject* asFormatObject(IFormatObject* object) {
    // Every IFormatObject is the base of a FormatObject.
    return static_cast<FormatObject*>(object);
}

template <class Root>
void deleteRoot(Root* root) {
    delete root;
}

// The root of `role` from the factory's revision, kept only when it is of
// the class the object space needs.
template <class Root>
std::shared_ptr<Root> readRoot(IFormatObjectFactory* factory, RootRole role) {
    if (!factory) return {};
    FormatObject* object = factory->GetRootObject(role, typeid(Root));
    auto* root = dynamic_cast<Root*>(object);
    if (!root) return {};
    return std::shared_ptr<Root>(root, &deleteRoot<Root>);
}

// A new root of the class; an object of another class is not kept.
template <class Root>
std::shared_ptr<Root> newRoot(IFormatObjectFactory* factory) {
    if (!factory) return {};
    FormatObject* object = factory->CreateFormatObject(typeid(Root));
    auto* root = dynamic_cast<Root*>(object);
    if (!root) {
        delete object;
        return {};
    }
    return std::shared_ptr<Root>(root, &deleteRoot<Root>);
}

// When reading the roots fails, the roots read so far die with the object
// space being made: the factory's cache must drop them first.
void forgetRoots(IFormatObjectFactory* factory, std::initializer_list<FormatObject*> roots) {
    if (auto* revision = dynamic_cast<FormatObjectFactory*>(factory)) {
        for (FormatObject* root : roots) revision->ForgetFormatObject(root);
    }
}

}  // namespace

AuthorSettingsSnapshot current_author_settings() {
    const auto& settings = LocalizationAndSettingsManager::Get();
    return AuthorSettingsSnapshot{settings.authorName, settings.authorInitials};
}

// --- ObjectSpace ---------------------------------------------------------------

ObjectSpace::ObjectSpace(const UUIDex& id) : osid(id) {}

ObjectSpace::~ObjectSpace() {
    for (FormatObject* object : formatObjects) delete object;
}

void ObjectSpace::BeforeRemove() {
    for (auto root : {ContentRoot(), MetaDataRoot(), VersionMetaDataRoot()}) {
        if (root) formatObjects.erase(root.get());
    }
}

UUIDex ObjectSpace::GetNextId() {
    return idRegistry.GetNext();
}

void ObjectSpace::RegisterId(UUIDex id) {
    idRegistry.Register(id);
}

void ObjectSpace::RegisterFormatObject(FormatObject* object) {
    if (object) formatObjects.insert(object);
}

void ObjectSpace::RegisterFormatObjects(std::vector<FormatObject*>* objects) {
    if (!objects) return;
    for (FormatObject* object : *objects) RegisterFormatObject(object);
}

void ObjectSpace::RegisterUnknownFormatObject(FormatObject* object) {
    if (!object) return;
    unknownObjects.insert(object);
    formatObjects.insert(object);
}

void ObjectSpace::RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer*) {}

INoteTagSharedDefinitionContainer* ObjectSpace::GetTagDefinition(const TagDefinitionDescriptor&) {
    return nullptr;
}

std::shared_ptr<FormatObject> ObjectSpace::ContentRoot() {
    return {};
}
std::shared_ptr<FormatObject> ObjectSpace::MetaDataRoot() {
    return {};
}
std::shared_ptr<FormatObject> ObjectSpace::VersionMetaDataRoot() {
    return {};
}

void ObjectSpace::SendDeletedToTreeRoot(IFormatObject* object) {
    if (!object) return;
    // Every reference to an object lowers its count once; an object whose
    // count reaches zero passes the deletion on to its children, once, even
    // when the file leads back to it.
    std::vector<FormatObject*> work{asFormatObject(object)};
    std::unordered_set<FormatObject*> expanded;
    while (!work.empty()) {
        FormatObject* node = work.back();
        work.pop_back();
        node->DecreaseRefCount();
        if (!node->IsNew() &&
            std::find(deletedObjects.begin(), deletedObjects.end(), node) == deletedObjects.end()) {
            deletedObjects.push_back(node);
        }
        if (node->GetRefCount() != 0 || !expanded.insert(node).second) continue;
        std::list<FormatObject*> children;
        node->GetAllChildren(children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) work.push_back(*it);
        }
    }
}

void ObjectSpace::SendRestoredToTreeRoot(IFormatObject* object) {
    if (!object) return;
    std::vector<FormatObject*> work{asFormatObject(object)};
    std::unordered_set<FormatObject*> expanded;
    while (!work.empty()) {
        FormatObject* node = work.back();
        work.pop_back();
        const uint32_t before = node->GetRefCount();
        node->IncreaseRefCount();
        if (!node->IsReadOnly()) {
            // A restored subtree is written as new objects.
            id_rebuild(*node);
            ids_rebuild(*node, true);
        }
        if (before != 0 || !expanded.insert(node).second) continue;
        auto listed = std::find(deletedObjects.begin(), deletedObjects.end(), node);
        if (listed != deletedObjects.end()) deletedObjects.erase(listed);
        std::list<FormatObject*> children;
        node->GetAllChildren(children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) work.push_back(*it);
        }
    }
}

void ObjectSpace::InitWithRoots() {
    for (auto root : {ContentRoot(), MetaDataRoot(), VersionMetaDataRoot()}) {
        if (!root) continue;
        RegisterId(root->GetOid());
        root->InitAsTreeRoot(this);
    }
}

void ObjectSpace::InitWithNewRoots() {
    auto content = ContentRoot();
    if (!content) return;
    // The content root of a new object space takes counter 10 of a GUID of
    // its own, as OneNote numbers a new page's manifest.
    const UUIDex contentId(UUID::Create(), 10);
    content->SetOid(contentId);
    RegisterId(contentId);
    content->SetRefCount(1);
    content->InitPropertyDefaults();
    content->InitAsTreeRoot(this);
    for (auto root : {MetaDataRoot(), VersionMetaDataRoot()}) {
        if (!root) continue;
        root->SetOid(GetNextId());
        root->SetRefCount(1);
        root->InitPropertyDefaults();
        root->InitAsTreeRoot(this);
    }
}

// --- table of contents and section -------------------------------------------------

TocObjectSpace::TocObjectSpace(const UUIDex& id, std::shared_ptr<IFormatObjectFactory> factory,
                               MSONESTORE::StreamOS* stream)
    : ObjectSpaceWithoutSharing(id) {
    if (stream) {
        propertyContainerForTOC =
            readRoot<JcidPersistablePropertyContainerForTOC>(factory.get(), RootRole::Content);
        InitWithRoots();
    } else {
        propertyContainerForTOC = newRoot<JcidPersistablePropertyContainerForTOC>(factory.get());
        InitWithNewRoots();
    }
}

TocObjectSpace::~TocObjectSpace() {
    BeforeRemove();
    propertyContainerForTOC.reset();
}

std::shared_ptr<FormatObject> TocObjectSpace::ContentRoot() {
    return propertyContainerForTOC;
}

SectionObjectSpace::SectionObjectSpace(const UUIDex& id, std::shared_ptr<IFormatObjectFactory> factory,
                                       MSONESTORE::StreamOS* stream)
    : ObjectSpaceWithoutSharing(id) {
    if (stream) {
        try {
            sectionNode = readRoot<JcidSectionNode>(factory.get(), RootRole::Content);
            sectionMetaData = readRoot<JcidSectionMetaData>(factory.get(), RootRole::MetaData);
        } catch (...) {
            forgetRoots(factory.get(), {sectionNode.get(), sectionMetaData.get()});
            throw;
        }
        InitWithRoots();
    } else if (factory) {
        sectionNode = newRoot<JcidSectionNode>(factory.get());
        sectionMetaData = newRoot<JcidSectionMetaData>(factory.get());
        InitWithNewRoots();
    }
}

SectionObjectSpace::~SectionObjectSpace() {
    BeforeRemove();
    sectionNode.reset();
    sectionMetaData.reset();
}

std::shared_ptr<FormatObject> SectionObjectSpace::ContentRoot() {
    return sectionNode;
}
std::shared_ptr<FormatObject> SectionObjectSpace::MetaDataRoot() {
    return sectionMetaData;
}

// --- page ----------------------------------------------------------------------

SharedObjectMatchers& PageObjectSpace::Matchers() {
    static SharedObjectMatchers matchers;
    return matchers;
}

PageObjectSpace::PageObjectSpace(const UUIDex& id, std::shared_ptr<IFormatObjectFactory> factory,
                                 MSONESTORE::StreamOS* stream)
    : ObjectSpace(id), authorSettings(current_author_settings()) {
    if (stream) {
        try {
            pageManifestNode = readRoot<JcidPageManifestNode>(factory.get(), RootRole::Content);
            pageMetaData = readRoot<JcidPageMetaData>(factory.get(), RootRole::MetaData);
            revisionMetaData = readRoot<JcidRevisionMetaData>(factory.get(), RootRole::VersionMetaData);
        } catch (...) {
            forgetRoots(factory.get(), {pageManifestNode.get(), pageMetaData.get(), revisionMetaData.get()});
            throw;
        }
        InitWithRoots();
    } else if (factory) {
        pageManifestNode = newRoot<JcidPageManifestNode>(factory.get());
        pageMetaData = newRoot<JcidPageMetaData>(factory.get());
        revisionMetaData = newRoot<JcidRevisionMetaData>(factory.get());
        InitWithNewRoots();
    }
}

PageObjectSpace::~PageObjectSpace() {
    BeforeRemove();
    pageManifestNode.reset();
    pageMetaData.reset();
    revisionMetaData.reset();
}

std::shared_ptr<FormatObject> PageObjectSpace::ContentRoot() {
    return pageManifestNode;
}
std::shared_ptr<FormatObject> PageObjectSpace::MetaDataRoot() {
    return pageMetaData;
}
std::shared_ptr<FormatObject> PageObjectSpace::VersionMetaDataRoot() {
    return revisionMetaData;
}

void PageObjectSpace::RegisterStyleInTreeRoot(IParagraphStyleObject* style) {
    auto* object = style ? dynamic_cast<JcidParagraphStyleObject*>(style) : nullptr;
    if (!object) return;
    for (auto* known : styles) {
        if (known->GetOid() == object->GetOid()) return;
    }
    styles.insert(object);
}

void PageObjectSpace::RegisterAuthorInTreeRoot(IReadOnlyPersistablePropertyContainerForAuthor* author) {
    auto* object =
        author ? dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(author) : nullptr;
    if (!object) return;
    for (auto* known : authors) {
        if (known->GetOid() == object->GetOid()) return;
    }
    authors.insert(object);
}

void PageObjectSpace::RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer* definition) {
    auto* object = definition ? dynamic_cast<JcidNoteTagSharedDefinitionContainer*>(definition) : nullptr;
    if (!object) return;
    for (auto* known : tagDefinitions) {
        if (known->GetOid() == object->GetOid()) return;
    }
    tagDefinitions.insert(object);
}

void PageObjectSpace::RegisterInkStyleInTreeRoot(IInkStrokeProperties* style) {
    if (!style) return;
    FormatObject* object = style->AsFormatObject();
    for (auto* known : inkStyles) {
        FormatObject* knownObject = known->AsFormatObject();
        if (knownObject && object && knownObject->GetOid() == object->GetOid()) return;
    }
    inkStyles.insert(style);
}

IParagraphStyleObject* PageObjectSpace::GetStyle(const StyleDescriptor& descriptor) {
    const auto& match = Matchers().style;
    if (!match) return nullptr;
    for (auto* style : styles) {
        if (match(*style, descriptor)) return style;
    }
    return nullptr;
}

INoteTagSharedDefinitionContainer* PageObjectSpace::GetTagDefinition(
    const TagDefinitionDescriptor& descriptor) {
    const auto& match = Matchers().tagDefinition;
    if (!match) return nullptr;
    for (auto* definition : tagDefinitions) {
        if (match(*definition, descriptor)) return definition;
    }
    return nullptr;
}

IInkStrokeProperties* PageObjectSpace::GetInkStyle(InkStyleDescriptor* descriptor) {
    const auto& match = Matchers().inkStyle;
    if (!match || !descriptor) return nullptr;
    for (auto* style : inkStyles) {
        FormatObject* object = style->AsFormatObject();
        if (object && match(*object, *descriptor)) return style;
    }
    return nullptr;
}

IReadOnlyPersistablePropertyContainerForAuthor* PageObjectSpace::GetAuthor(
    const AuthorDescriptor& descriptor) {
    JcidReadOnlyPersistablePropertyContainerForAuthor* found = nullptr;
    for (auto* author : authors) {
        if (author->EqualToAuthorDescriptor(descriptor)) {
            found = author;
            break;
        }
    }
    if (!found) {
        found = new JcidReadOnlyPersistablePropertyContainerForAuthor();
        // Authors are numbered apart from the registry: a GUID of their own
        // with counter 12.
        found->SetOid(UUIDex(UUID::Create(), 12));
        found->CopyDataFromAuthorDescriptor(descriptor);
        found->SetRefCount(0);
        found->SetObjectSpace(this);
        RegisterFormatObject(found);
        authors.insert(found);
    }
    found->IncreaseRefCount();
    return found;
}

IReadOnlyPersistablePropertyContainerForAuthor* PageObjectSpace::GetCurrentAuthor() {
    AuthorDescriptor descriptor;
    descriptor.SetAuthorInitials(authorSettings.initials);
    descriptor.SetAuthorName(authorSettings.name);
    return GetAuthor(descriptor);
}

void PageObjectSpace::UpdateLastModifiedDateAndAuthor(
    std::shared_ptr<MSONESTORE::RevisionManifest> manifest, DateTime time,
    JcidReadOnlyPersistablePropertyContainerForAuthor* author) {
    if (!revisionMetaData || !manifest) return;
    revisionMetaData->SetLastModifiedTimeStamp(time);
    if (author) {
        revisionMetaData->SetAuthorMostRecent(author);
        manifest->AddObject(revisionMetaData->GetObjectSpaceObject());
    }
    if (pageManifestNode) {
        if (JcidPageNode* page = pageManifestNode->GetPageNode()) {
            page->SetLastModifiedTime(time);
            manifest->AddObject(page->GetObjectSpaceObject());
        }
    }
    manifest->AddObject(revisionMetaData->GetObjectSpaceObject());
}

// --- ObjectSpaceFOF ------------------------------------------------------------

FormatObject* ObjectSpaceFOF::GetRootObject(RootRole role, const TypeInfo&) {
    if (!space_) return nullptr;
    switch (role) {
        case RootRole::Content:
            return space_->ContentRoot().get();
        case RootRole::MetaData:
            return space_->MetaDataRoot().get();
        case RootRole::VersionMetaData:
            return space_->VersionMetaDataRoot().get();
    }
    return nullptr;
}

}  // namespace Korvanth::MSONE
