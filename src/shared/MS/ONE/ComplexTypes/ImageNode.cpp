#include "shared/MS/ONE/ComplexTypes/ImageNode.h"

#include "shared/MS/ONE/ComplexTypes/InkNode.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"

namespace Korvanth::MSONE {

namespace {

constexpr uint64_t kPictureObject = uint64_t{1} << 1;
constexpr uint64_t kPictureId = uint64_t{1} << 2;
constexpr uint64_t kWebPictureObject = uint64_t{1} << 8;
constexpr uint64_t kWebPictureId = uint64_t{1} << 9;
constexpr uint64_t kNoteTagStates = uint64_t{1} << 23;
constexpr uint64_t kNoteTagStatesArray = uint64_t{1} << 24;

}  // namespace

JcidImageNode::JcidImageNode()
    : tags_(*this, m_NoteTagStates, m_NoteTagStatesArray, kNoteTagStates, kNoteTagStatesArray) {}
JcidImageNode::~JcidImageNode() = default;

JcidPictureContainer14* JcidImageNode::Picture() const {
    return dynamic_cast<JcidPictureContainer14*>(GetPictureContainer());
}

JcidPictureContainer14* JcidImageNode::WebPicture() const {
    return dynamic_cast<JcidPictureContainer14*>(GetWebPictureContainer());
}

void JcidImageNode::InitPropertyDefaults() {
    NodeFrame<JcidImageNodeGenerated>::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    SetLanguageID(1033);
}

JcidPictureContainer14* JcidImageNode::CreatePictureContainer() {
    auto* container = new JcidPictureContainer14();
    adopt_new_child(*this, container);
    SetPictureContainer(container);
    return container;
}

JcidPictureContainer14* JcidImageNode::CreateWebPictureContainer() {
    auto* container = new JcidPictureContainer14();
    adopt_new_child(*this, container);
    SetWebPictureContainer(container);
    return container;
}

JcidPictureContainer14* JcidImageNode::CreatePictureContainer(const UUID& file, const String& extension) {
    JcidPictureContainer14* container = CreatePictureContainer();
    container->SetEmbeddedFile(file);
    container->SetExtension(extension);
    return container;
}

JcidPictureContainer14* JcidImageNode::CreateWebPictureContainer(const UUID& file, const String& extension) {
    JcidPictureContainer14* container = CreateWebPictureContainer();
    container->SetEmbeddedFile(file);
    container->SetExtension(extension);
    return container;
}

void JcidImageNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    NodeFrame<JcidImageNodeGenerated>::BindChildrenImpl(factory);
    if (factory == nullptr) return;
    SetPictureContainer(dynamic_cast<JcidPictureContainer14*>(
        factory->GetFormatObject(this, m_PictureContainerID, typeid(JcidPictureContainer14))));
    if (!m_WebPictureContainerID.IsNULL()) {
        SetWebPictureContainer(dynamic_cast<JcidPictureContainer14*>(
            factory->GetFormatObject(this, m_WebPictureContainerID, typeid(JcidPictureContainer14))));
    }
    // A picture stored without an extension takes the one of its file name.
    if (JcidPictureContainer14* picture = Picture()) {
        if (picture->GetExtension().empty() && !GetImageFilename().empty()) {
            picture->SetExtension(GetImageFilename().pathExtension());
        }
    }
    // An image leaves its tag definitions where they are: it does not make
    // them known to the page.
    tags_.Bind(factory, false);
}

int JcidImageNode::newer(FormatObject* other) {
    auto* image = dynamic_cast<JcidImageNode*>(other);
    if (image == nullptr) return 2;
    return newer_by_last_modified(GetLastModifiedTime(), image->GetLastModifiedTime());
}

bool JcidImageNode::HasOidReferences() const {
    return GetPictureContainer() != nullptr || GetWebPictureContainer() != nullptr ||
           tags_.HasOidReferences();
}

FormatObject* JcidImageNode::merge(FormatObject* other, FormatObjectMerger& merger) {
    return merge_newer_with_note_tags(*this, other, merger);
}

void JcidImageNode::ReadNoteTagStates() {
    tags_.Read();
}

void JcidImageNode::GatherChanges() {
    NodeFrame<JcidImageNodeGenerated>::GatherChanges();
    refresh_field(GetPictureContainer(), m_PictureContainerID, kPictureObject, kPictureId);
    refresh_field(GetWebPictureContainer(), m_WebPictureContainerID, kWebPictureObject, kWebPictureId);
    tags_.Gather();
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidImageNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    if (GetPictureContainer() != nullptr) children.push_back(GetPictureContainer());
    if (GetWebPictureContainer() != nullptr) children.push_back(GetWebPictureContainer());
    tags_.Children(children);
}

int JcidImageNode::GetIndentLevel() {
    return grandparent_indent_level(*this);
}

}  // namespace Korvanth::MSONE
