#include "shared/MS/ONE/ComplexTypes/PageNode.h"

#include <algorithm>
#include <filesystem>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/utils/DateTime.h"

namespace Korvanth::MSONE {

namespace {

String extension_of(const String& name) {
    const std::wstring ext = std::filesystem::path(std::wstring(name)).extension().wstring();
    return String(ext);
}

LayoutAlignment alignment(uint32_t value) {
    LayoutAlignment out;
    out.SetValue(value);
    return out;
}

// Title date and time texts count as empty when only these surround nothing.
const String& title_blanks() {
    static const String blanks(std::wstring{L'\0', L' ', L'\t', L'\n', L'\r', L'\f', L'\v', L'\x03'});
    return blanks;
}

bool has_visible_text(const JcidRichTextOENode& text) {
    return !text.GetRichEditTextUnicode().trim(title_blanks()).empty() ||
           !text.GetTextExtendedAscii().trim(title_blanks()).empty();
}

}  // namespace

// --- page node -----------------------------------------------------------------------

void JcidPageNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidPageNodeGenerated::BindChildrenImpl(factory);
    if (!factory) return;
    if (!m_ElementChildNodesIDs.empty()) {
        _setNotEmptyMask(kChildren);
        m_ElementChildNodes.clear();
        for (const UUIDex& id : m_ElementChildNodesIDs) {
            FormatObject* found = factory->GetFormatObject(this, id, &ChildNodeOfPageTypeDetect);
            if (auto* child = dynamic_cast<IChildNodeOfPage*>(found)) {
                m_ElementChildNodes.push_back(child);
            } else {
                log_unbound_child("PageNode");
            }
        }
    }
    // Style templates and audio recordings are written back as read.
    if (!m_PageTitleID.IsNULL()) {
        SetPageTitle(dynamic_cast<JcidTitleNode*>(
            factory->GetFormatObject(this, m_PageTitleID, typeid(JcidTitleNode))));
    }
}

int JcidPageNode::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidPageNode*>(other);
    if (!theirs) return 2;
    return newer_by_time(GetLastModifiedTime(), theirs->GetLastModifiedTime());
}

bool JcidPageNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 2, m_ElementChildNodesIDs);
    return true;
}

void JcidPageNode::InitPropertyDefaults() {
    JcidPageNodeGenerated::InitPropertyDefaults();
    SetPortraitPage(true);
    SetPageWidth(20.944f);
    SetPageHeight(21.75f);
    SetPageMarginOriginX(1.0f);
    SetPageMarginOriginY(0.4f);
    SetPageMarginLeft(2.0f);
    SetPageMarginRight(2.0f);
    SetPageMarginTop(1.0f);
    SetPageMarginBottom(1.0f);
    SetLayoutResolveChildCollisions(true);
    SetLastModifiedTime(DateTime::NowUTC());
    SetUnknown3ForPage(0.5f);
    SetUnknown4ForPage(0.5f);
    SetUnknown5ForPage(0.25f);
    SetUnknown6ForPage(0.25f);
    SetEditRootRTL(false);
}

void JcidPageNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidPageNode::DeleteFromCollections(UUIDex id) {
    m_ElementChildNodesIDs.remove(id);
    m_ElementChildNodes.remove_if([&](IChildNodeOfPage* child) {
        FormatObject* node = as_format_object(child);
        return node && node->GetOid() == id;
    });
}

std::function<void()> JcidPageNode::DeleteChild(const UUIDex& id) {
    if (m_PageTitle && m_PageTitle->GetOid() == id) return DeleteAllTitleNodes();
    for (IChildNodeOfPage* child : m_ElementChildNodes) {
        FormatObject* node = as_format_object(child);
        if (node && node->GetOid() == id) return DeleteChildElementNode(child);
    }
    return {};
}

std::function<void()> JcidPageNode::DeleteChildElementNode(IChildNodeOfPage* child) {
    FormatObject* node = as_format_object(child);
    if (!node) return {};
    return _deleteChildSoft(*this, m_ElementChildNodes, kChildren, m_ElementChildNodesIDs, kChildIDs,
                            node->GetOid());
}

bool JcidPageNode::HasContent() const {
    return !m_ElementChildNodes.empty() || !m_ElementChildNodesIDs.empty() || m_PageTitle != nullptr ||
           !m_PageTitleID.IsNULL();
}

bool JcidPageNode::HasOidReferences() const {
    return !m_ElementChildNodes.empty() || m_PageTitle != nullptr;
}

void JcidPageNode::GatherChanges() {
    JcidPageNodeGenerated::GatherChanges();
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kChildren, kChildIDs);
    if ((IsNew() || _notEmpty(kAudio)) && _changed(kAudio)) {
        std::list<UUID> guids;
        for (auto* recording : m_AudioRecordings) {
            if (recording) guids.push_back(recording->GetAudioRecordingGuid());
        }
        if (guids == m_AudioRecordingsGuids) {
            _unsetChangedMask(kAudio);
        } else {
            _setChangedMask(kAudioGuids);
            m_AudioRecordingsGuids = std::move(guids);
        }
        if (!m_AudioRecordings.empty() && !m_AudioRecordingsGuids.empty()) _setNotEmptyMask(kAudioGuids);
    }
    refresh_field(m_PageTitle, m_PageTitleID, kTitle, kTitleID);
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidPageNode::GetAllChildren(std::list<FormatObject*>& children) {
    // The positioned children in drawing order, then the title: the order in
    // which the page's tree is built and walked.
    children.clear();
    for (IChildNodeOfPage* child : m_ElementChildNodes) {
        if (FormatObject* node = as_format_object(child)) children.push_back(node);
    }
    if (m_PageTitle) children.push_back(m_PageTitle);
}

JcidTitleNode* JcidPageNode::GetTitle() const {
    return dynamic_cast<JcidTitleNode*>(m_PageTitle);
}

JcidTitleNode* JcidPageNode::CreateTitleNodes(const String& text, const String& date, const String& time) {
    // The page's reference to a title it replaces goes away with it.
    if (m_PageTitle) SendDeletedToTreeRoot(m_PageTitle);
    auto* title = make_child_node<JcidTitleNode>(*this);
    SetPageTitle(title);
    title->CreateTitleText(text);
    title->CreateTitleDate(date, time);
    return title;
}

std::function<void()> JcidPageNode::DeleteAllTitleNodes() {
    JcidTitleNodeGenerated* title = m_PageTitle;
    if (!title) return {};
    // Unlinking drops the page's reference and linking again restores it,
    // so a title that goes and comes back is counted once.
    SendDeletedToTreeRoot(title);
    SetPageTitle(nullptr);
    return [this, title]() {
        SetPageTitle(title);
        SendRestoredToTreeRoot(title);
    };
}

void JcidPageNode::appendChild(IChildNodeOfPage* child) {
    MarkElementChildNodes();
    m_ElementChildNodes.push_back(child);
}

JcidOutlineNode* JcidPageNode::CreateOutline(float x, float y) {
    auto* outline = make_child_node<JcidOutlineNode>(*this);
    outline->SetLayoutMaxWidth(LocalizationAndSettingsManager::Get().defaultOutlineWidth);
    outline->SetOffsetFromParentHoriz(x);
    outline->SetOffsetFromParentVert(y);
    appendChild(outline);
    return outline;
}

JcidOutlineNode* JcidPageNode::CreateOutlineForPasting(float x, float y) {
    auto* outline = make_child_node<JcidOutlineNode>(*this);
    outline->SetParent(nullptr);
    outline->SetLayoutMaxWidth(LocalizationAndSettingsManager::Get().defaultOutlineWidth);
    outline->SetOffsetFromParentHoriz(x);
    outline->SetOffsetFromParentVert(y);
    SetLastModifiedTime(outline->GetLastModifiedTime());
    return outline;
}

JcidInkNode* JcidPageNode::CreateInk(float x, float y) {
    auto* ink = new JcidInkNode();
    own_in_object_space(*this, ink);
    ink->SetOffsetFromParentHoriz(x);
    ink->SetOffsetFromParentVert(y);
    ink->InitAsChild(this);
    appendChild(ink);
    return ink;
}

JcidImageNode* JcidPageNode::CreateImage(const UUID& fileGuid, const String& path, float x, float y,
                                         float width, float height) {
    auto* image = make_child_node<JcidImageNode>(*this);
    image->SetPictureWidth(width);
    image->SetPictureHeight(height);
    image->SetLayoutMaxWidth(width);
    image->SetLayoutMaxHeight(height);
    image->SetOffsetFromParentHoriz(x);
    image->SetOffsetFromParentVert(y);
    image->SetImageFilename(path);
    appendChild(image);
    image->CreatePictureContainer(fileGuid, extension_of(path));
    return image;
}

JcidEmbeddedFileNode* JcidPageNode::CreateAttachment(const UUID& fileGuid, const String& fileName,
                                                     const UUID& pictureGuid, const String& pictureName,
                                                     float x, float y, float width, float height) {
    auto* file = make_child_node<JcidEmbeddedFileNode>(*this);
    file->SetPictureWidth(width);
    file->SetPictureHeight(height);
    file->SetOffsetFromParentHoriz(x);
    file->SetOffsetFromParentVert(y);
    file->SetRichEditTextUnicode(fileName);
    file->SetEmbeddedFileName(fileName);
    file->SetRichEditTextLangID(1033);
    file->SetLanguageID(1033);
    file->SetLayoutMaxWidth(0.0f);
    file->SetLayoutMaxHeight(0.0f);
    file->SetLayoutAlignmentInParent(LayoutAlignment());
    file->SetLayoutAlignmentSelf(LayoutAlignment());
    appendChild(file);
    file->CreatePictureContainer(pictureGuid, extension_of(pictureName));
    file->CreateEmbeddedFileContainer(fileGuid, extension_of(fileName));
    return file;
}

void JcidPageNode::addChildNode(IChildNodeOfPage* child) {
    FormatObject* node = as_format_object(child);
    if (!node) return;
    node->SetParent(this);
    appendChild(child);
}

void JcidPageNode::addOutlineNode(JcidOutlineNode* outline, float x, float y) {
    if (!outline) return;
    outline->SetParent(this);
    outline->SetOffsetFromParentHoriz(x);
    outline->SetOffsetFromParentVert(y);
    appendChild(outline);
}

void JcidPageNode::addImageNode(JcidImageNode* image, float x, float y) {
    if (!image) return;
    image->SetParent(this);
    image->SetOffsetFromParentHoriz(x);
    image->SetOffsetFromParentVert(y);
    appendChild(image);
}

void JcidPageNode::BringChildrenToFront(IChildNodeOfPage* child) {
    if (!child) return;
    m_ElementChildNodes.remove(child);
    m_ElementChildNodes.push_back(child);
}

// --- title node ------------------------------------------------------------------------

void JcidTitleNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidTitleNodeGenerated::BindChildrenImpl(factory);
    if (m_ElementChildNodesIDs.empty()) return;
    bind_typed_list<JcidOutlineNode>(*this, factory, m_ElementChildNodesIDs, m_ElementChildNodes, kOutlines,
                                     "TitleNode");
}

int JcidTitleNode::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidTitleNode*>(other);
    if (!theirs) return 2;
    return newer_by_time(GetLastModifiedTime(), theirs->GetLastModifiedTime());
}

bool JcidTitleNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 2, m_ElementChildNodesIDs);
    return true;
}

void JcidTitleNode::InitPropertyDefaults() {
    JcidTitleNodeGenerated::InitPropertyDefaults();
    SetLastModifiedTime(DateTime::NowUTC());
    SetOffsetFromParentHoriz(0.0f);
    SetOffsetFromParentVert(0.0f);
    SetLayoutAlignmentInParent(alignment(0x0009000C));
    SetLayoutAlignmentSelf(alignment(0));
    SetLayoutCollisionPriority(0);
}

void JcidTitleNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidTitleNode::DeleteFromCollections(UUIDex id) {
    m_ElementChildNodesIDs.remove(id);
    m_ElementChildNodes.remove_if(
        [&](JcidOutlineNodeGenerated* outline) { return outline && outline->GetOid() == id; });
}

std::function<void()> JcidTitleNode::DeleteChild(const UUIDex& id) {
    return _deleteChildSoft(*this, m_ElementChildNodes, kOutlines, m_ElementChildNodesIDs, kOutlineIDs, id);
}

void JcidTitleNode::GatherChanges() {
    JcidTitleNodeGenerated::GatherChanges();
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kOutlines, kOutlineIDs);
    if (GetChangedMask() != 0) SetLastModifiedTime(DateTime::NowUTC());
}

void JcidTitleNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* outline : m_ElementChildNodes) {
        if (outline) children.push_back(outline);
    }
}

JcidOutlineNode* JcidTitleNode::CreateTitleText(const String& text) {
    auto* outline = make_child_node<JcidOutlineNode>(*this);
    outline->SetIsTitleText(true);
    outline->SetDescendantsCannotBeMoved(true);
    outline->SetCannotBeSelected(true);
    outline->SetEnforceOutlineStructure(true);
    outline->SetLayoutTightAlignment(true);
    outline->SetLayoutMinimumOutlineWidth(4.5f);
    outline->SetLayoutAlignmentInParent(alignment(0));
    outline->SetLayoutAlignmentSelf(alignment(0x0000000C));
    MarkElementChildNodes();
    m_ElementChildNodes.push_back(outline);

    JcidRichTextOENode* rich = outline->CreateRichTextElement();
    rich->SetIsTitleText(true);
    // The title style takes the place of the default paragraph style, whose
    // reference goes back.
    StyleDescriptor titleStyle;
    StyleDescriptor::GetDefaultTitleTextStyle(titleStyle);
    rich->UpdateParagraphStyle(&titleStyle);
    rich->SetUnknown1ForRichText(true);
    rich->SetRichEditTextUnicode(text);
    if (auto* element = dynamic_cast<JcidOutlineElementNode*>(rich->GetParent())) {
        element->SetIsTitleText(true);
        element->SetCannotBeSelected(true);
    }
    return outline;
}

JcidOutlineNode* JcidTitleNode::CreateTitleDate(const String& date, const String& time) {
    if (date.empty() && time.empty()) return nullptr;
    auto* outline = make_child_node<JcidOutlineNode>(*this);
    outline->SetDeletable(true);
    outline->SetLayoutTightLayout(true);
    outline->SetIsTitleDate(true);
    outline->SetCannotBeSelected(true);
    outline->SetIsReadOnly(true);
    outline->SetLayoutAlignmentInParent(alignment(0));
    outline->SetLayoutAlignmentSelf(alignment(0x0000000C));
    MarkElementChildNodes();
    m_ElementChildNodes.push_back(outline);

    auto addLine = [&](const String& value, bool isTime) {
        JcidRichTextOENode* rich = outline->CreateRichTextElement();
        if (isTime) {
            rich->SetIsTitleTime(true);
        } else {
            rich->SetIsTitleDate(true);
        }
        rich->SetIsBoilerText(true);
        rich->SetDeletable(true);
        StyleDescriptor dateStyle;
        StyleDescriptor::GetDefaultTitleDateStyle(dateStyle);
        rich->UpdateParagraphStyle(&dateStyle);
        rich->SetIsReadOnly(true);
        rich->SetLayoutTightLayout(true);
        rich->SetRichEditTextUnicode(value);
        rich->SetUnknown1ForRichText(true);
        if (auto* element = dynamic_cast<JcidOutlineElementNode*>(rich->GetParent())) {
            element->SetCannotBeSelected(true);
            element->SetDeletable(true);
            element->SetOutlineElementRTL(false);
        }
    };
    if (!date.empty()) addLine(date, false);
    if (!time.empty()) addLine(time, true);
    return outline;
}

JcidOutlineNode* JcidTitleNode::GetTitleText() const {
    for (auto* outline : m_ElementChildNodes) {
        if (outline && outline->GetIsTitleText()) return dynamic_cast<JcidOutlineNode*>(outline);
    }
    return nullptr;
}

JcidOutlineNode* JcidTitleNode::GetTitleDate() const {
    for (auto* outline : m_ElementChildNodes) {
        if (outline && outline->GetIsTitleDate()) return dynamic_cast<JcidOutlineNode*>(outline);
    }
    return nullptr;
}

void JcidTitleNode::DeleteTitleDate() {
    if (JcidOutlineNode* date = GetTitleDate()) DeleteChild(date->GetOid());
}

MWPageTitleType JcidTitleNode::determineMWPageTitleType() const {
    auto firstRichText = [](JcidOutlineElementNode* element) -> JcidRichTextOENode* {
        auto* contents = element->GetContentChildNodes();
        if (contents->empty()) return nullptr;
        return dynamic_cast<JcidRichTextOENode*>(as_format_object(contents->front()));
    };
    auto elementsOf = [](JcidOutlineNode* outline) {
        std::list<JcidOutlineElementNode*> elements;
        ElementChildNodesContainer::CopyAllChildren(outline, elements);
        return elements;
    };
    bool hasText = false;
    if (JcidOutlineNode* text = GetTitleText()) {
        for (JcidOutlineElementNode* element : elementsOf(text)) {
            auto* rich = firstRichText(element);
            if (rich && rich->GetIsTitleText()) {
                hasText = true;
                break;
            }
        }
    }
    bool hasDate = false;
    if (JcidOutlineNode* date = GetTitleDate()) {
        const std::list<JcidOutlineElementNode*> elements = elementsOf(date);
        for (JcidOutlineElementNode* element : elements) {
            auto* rich = firstRichText(element);
            if (rich && rich->GetIsTitleDate() && has_visible_text(*rich)) {
                hasDate = true;
                break;
            }
        }
        for (JcidOutlineElementNode* element : elements) {
            auto* rich = firstRichText(element);
            if (rich && rich->GetIsTitleTime() && has_visible_text(*rich))
                return MWPageTitleTypeTimeOrDateOnly;
        }
    }
    if (!hasText && !hasDate) return MWPageTitleTypeNone;
    if (hasText && !hasDate) return MWPageTitleTypeText;
    if (hasText && hasDate) return MWPageTitleTypeTextAndDate;
    return MWPageTitleTypeTimeOrDateOnly;
}

}  // namespace Korvanth::MSONE
