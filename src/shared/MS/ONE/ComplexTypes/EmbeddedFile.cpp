#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"

#include "shared/MS/ONE/ComplexTypes/InkNode.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"

namespace Korvanth::MSONE {

namespace {

constexpr uint64_t kPictureObject = uint64_t{1} << 1;
constexpr uint64_t kPictureId = uint64_t{1} << 2;
constexpr uint64_t kFileObject = uint64_t{1} << 10;
constexpr uint64_t kFileId = uint64_t{1} << 11;
constexpr uint64_t kNoteTagStates = uint64_t{1} << 20;
constexpr uint64_t kNoteTagStatesArray = uint64_t{1} << 21;

void set_values(JcidEmbeddedFileContainer& container, const std::map<UUID, UUID>* remap) {
    const FileReferenceValues values = read_file_reference(container.GetAdditionalProperties());
    if (values.hasLinkedFile) container.SetLinkedFile(values.linkedFile);
    if (values.hasEmbeddedFile) {
        UUID guid = values.embeddedFile;
        if (remap != nullptr) {
            if (auto it = remap->find(guid); it != remap->end()) guid = it->second;
        }
        container.SetEmbeddedFile(guid);
    }
    if (values.hasExtension) container.SetExtension(values.extension);
}

}  // namespace

// --- container ------------------------------------------------------------------------

JcidEmbeddedFileContainer::JcidEmbeddedFileContainer() = default;
JcidEmbeddedFileContainer::~JcidEmbeddedFileContainer() = default;

void JcidEmbeddedFileContainer::ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) {
    JcidEmbeddedFileContainerGenerated::ReadObjectSpaceObject(object);
    MarkWrited();
    set_values(*this, nullptr);
    // What was read is what is stored: not a change.
    AcceptChanges();
}

void JcidEmbeddedFileContainer::ApplyAdditionalProperties(std::map<UUID, UUID>& remap) {
    set_values(*this, &remap);
}

void JcidEmbeddedFileContainer::GetProperties(PropertyList& list) {
    write_file_reference(additionalProperties, GetLinkedFile(), GetEmbeddedFile(), GetExtension());
    JcidEmbeddedFileContainerGenerated::GetProperties(list);
}

UUID embedded_id(const JcidEmbeddedFileContainer& container) {
    return container.GetEmbeddedFile();
}

// --- node ---------------------------------------------------------------------------------

JcidEmbeddedFileNode::JcidEmbeddedFileNode()
    : tags_(*this, m_NoteTagStates, m_NoteTagStatesArray, kNoteTagStates, kNoteTagStatesArray) {}
JcidEmbeddedFileNode::~JcidEmbeddedFileNode() = default;

JcidPictureContainer14* JcidEmbeddedFileNode::Picture() const {
    return dynamic_cast<JcidPictureContainer14*>(GetPictureContainer());
}

JcidEmbeddedFileContainer* JcidEmbeddedFileNode::File() const {
    return dynamic_cast<JcidEmbeddedFileContainer*>(GetEmbeddedFileContainer());
}

void JcidEmbeddedFileNode::InitPropertyDefaults() {
    NodeFrame<JcidEmbeddedFileNodeGenerated>::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    SetLanguageID(1033);
    LayoutAlignment alignment;
    alignment.SetValue(1);
    SetLayoutAlignmentInParent(alignment);
    SetLayoutAlignmentSelf(alignment);
}

JcidPictureContainer14* JcidEmbeddedFileNode::CreatePictureContainer() {
    auto* container = new JcidPictureContainer14();
    adopt_new_child(*this, container);
    SetPictureContainer(container);
    return container;
}

JcidEmbeddedFileContainer* JcidEmbeddedFileNode::CreateEmbeddedFileContainer() {
    auto* container = new JcidEmbeddedFileContainer();
    adopt_new_child(*this, container);
    SetEmbeddedFileContainer(container);
    return container;
}

JcidPictureContainer14* JcidEmbeddedFileNode::CreatePictureContainer(const UUID& file,
                                                                     const String& extension) {
    JcidPictureContainer14* container = CreatePictureContainer();
    container->SetEmbeddedFile(file);
    container->SetExtension(extension);
    return container;
}

JcidEmbeddedFileContainer* JcidEmbeddedFileNode::CreateEmbeddedFileContainer(const UUID& file,
                                                                             const String& extension) {
    JcidEmbeddedFileContainer* container = CreateEmbeddedFileContainer();
    container->SetEmbeddedFile(file);
    container->SetExtension(extension);
    return container;
}

void JcidEmbeddedFileNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    NodeFrame<JcidEmbeddedFileNodeGenerated>::BindChildrenImpl(factory);
    if (factory == nullptr) return;
    if (auto* picture = dynamic_cast<JcidPictureContainer14*>(
            factory->GetFormatObject(this, m_PictureContainerID, typeid(JcidPictureContainer14)))) {
        SetPictureContainer(picture);
    }
    if (auto* file = dynamic_cast<JcidEmbeddedFileContainer*>(
            factory->GetFormatObject(this, m_EmbeddedFileContainerID, typeid(JcidEmbeddedFileContainer)))) {
        SetEmbeddedFileContainer(file);
    }
    // The tag definitions of the note tags are shared through the page.
    tags_.Bind(factory, true);
}

int JcidEmbeddedFileNode::newer(FormatObject* other) {
    auto* node = dynamic_cast<JcidEmbeddedFileNode*>(other);
    if (node == nullptr) return 2;
    return newer_by_last_modified(GetLastModifiedTime(), node->GetLastModifiedTime());
}

bool JcidEmbeddedFileNode::HasOidReferences() const {
    return GetPictureContainer() != nullptr || GetEmbeddedFileContainer() != nullptr ||
           tags_.HasOidReferences();
}

FormatObject* JcidEmbeddedFileNode::merge(FormatObject* other, FormatObjectMerger& merger) {
    return merge_newer_with_note_tags(*this, other, merger);
}

void JcidEmbeddedFileNode::ReadNoteTagStates() {
    tags_.Read();
}

void JcidEmbeddedFileNode::GatherChanges() {
    NodeFrame<JcidEmbeddedFileNodeGenerated>::GatherChanges();
    refresh_field(GetPictureContainer(), m_PictureContainerID, kPictureObject, kPictureId);
    refresh_field(GetEmbeddedFileContainer(), m_EmbeddedFileContainerID, kFileObject, kFileId);
    tags_.Gather();
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidEmbeddedFileNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    if (GetPictureContainer() != nullptr) children.push_back(GetPictureContainer());
    if (GetEmbeddedFileContainer() != nullptr) children.push_back(GetEmbeddedFileContainer());
    tags_.Children(children);
}

int JcidEmbeddedFileNode::GetIndentLevel() {
    return grandparent_indent_level(*this);
}

}  // namespace Korvanth::MSONE
