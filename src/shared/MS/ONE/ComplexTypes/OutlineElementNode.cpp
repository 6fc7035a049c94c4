#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

namespace {

const char* kLogProject = "di_vav_uvu";

// Binds one stored identifier list into its object list: each identifier in
// order, as long as the object list is shorter than the identifier list;
// what does not resolve to a node of the wanted kind is logged and its
// identifier kept, so an unchanged list is written back as read.
template <class T, class Resolve>
void bindList(FormatObject& self, std::list<T*>& objects, const std::list<UUIDex>& ids, uint64_t objectBit,
              const char* kind, Resolve resolve) {
    if (ids.empty()) return;
    self._setNotEmptyMask(objectBit);
    objects.clear();
    for (const UUIDex& id : ids) {
        if (objects.size() >= ids.size()) break;
        FormatObject* found = resolve(id);
        T* typed = found ? dynamic_cast<T*>(found) : nullptr;
        if (typed) {
            objects.push_back(typed);
        } else {
            KLOG(kLogProject, 1) << "Error when building hierarchy for " << kind << EndL;
        }
    }
}

bool newerByTime(DateTime mine, DateTime theirs) {
    return mine.Subtract(theirs).seconds() > 0;
}

}  // namespace

// --- reading and binding ------------------------------------------------------------

void JcidOutlineElementNode::BindChildrenImpl(IFormatObjectFactory* factory) {
    FormatObject::BindChildrenImpl(factory);
    if (!factory) return;
    bindList(
        *this, m_ElementChildNodes, m_ElementChildNodesIDs, kElementChildNodesBit, "OutlineElementNode",
        [&](const UUIDex& id) { return factory->GetFormatObject(this, id, &ChildNodeOfOutlineTypeDetect); });
    bindList(*this, m_ContentChildNodes, m_ContentChildNodesIDs, kContentChildNodesBit, "OutlineElementNode",
             [&](const UUIDex& id) {
                 return factory->GetFormatObject(this, id, &ContentChildNodesOfOutlineElementDetect);
             });
    bindList(*this, m_ListNodes, m_ListNodesIDs, kListNodesBit, "OutlineElementNode", [&](const UUIDex& id) {
        return factory->GetFormatObject(this, id, typeid(JcidNumberListNode));
    });
    auto bindAuthor = [&](const UUIDex& id, auto set) {
        if (id.IsNULL()) return;
        FormatObject* found =
            factory->GetFormatObject(this, id, typeid(JcidReadOnlyPersistablePropertyContainerForAuthor));
        auto* author = dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthor*>(found);
        if (!author) return;
        set(author);
        RegisterAuthorInTreeRoot(author);
    };
    bindAuthor(m_AuthorOriginalID, [this](auto* a) { SetAuthorOriginal(a); });
    bindAuthor(m_AuthorMostRecentID, [this](auto* a) { SetAuthorMostRecent(a); });
}

void JcidOutlineElementNode::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidOutlineElementNode::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* c : m_ContentChildNodes) {
        if (FormatObject* o = as_format_object(c)) children.push_back(o);
    }
    for (auto* c : m_ElementChildNodes) {
        if (FormatObject* o = as_format_object(c)) children.push_back(o);
    }
    for (auto* c : m_ListNodes) {
        if (c) children.push_back(c);
    }
    if (m_AuthorOriginal) children.push_back(m_AuthorOriginal);
    if (m_AuthorMostRecent) children.push_back(m_AuthorMostRecent);
}

void JcidOutlineElementNode::InitPropertyDefaults() {
    JcidOutlineElementNodeGenerated::InitPropertyDefaults();
    const DateTime now = DateTime::NowUTC();
    SetLastModifiedTime(now);
    SetOutlineElementChildLevel(1);
    SetCreationTimeStamp(DateTime::NowUTC());
}

int JcidOutlineElementNode::newer(FormatObject* other) {
    auto* theirs = dynamic_cast<JcidOutlineElementNodeGenerated*>(other);
    if (!theirs) return 0;
    return newerByTime(GetLastModifiedTime(), theirs->GetLastModifiedTime()) ? 1 : 0;
}

bool JcidOutlineElementNode::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001C20, 2, m_ElementChildNodesIDs);
    merge_list(merger, 0x24001C1F, 4, m_ContentChildNodesIDs);
    merge_list(merger, 0x24001C26, 6, m_ListNodesIDs);
    _cleanup_markers(m_ContentChildNodesIDs, m_ListNodesIDs);
    return true;
}

void _cleanup_markers(const std::list<UUIDex>& contents, std::list<UUIDex>& markers) {
    if (markers.empty() || markers.size() <= contents.size()) return;
    markers.erase(std::next(markers.begin()), markers.end());
}

// --- gathering -------------------------------------------------------------------------------

void JcidOutlineElementNode::GatherChanges() {
    refresh_list(*this, m_ElementChildNodes, m_ElementChildNodesIDs, kElementChildNodesBit,
                 kElementChildNodesIDsBit);
    refresh_list(*this, m_ContentChildNodes, m_ContentChildNodesIDs, kContentChildNodesBit,
                 kContentChildNodesIDsBit);
    refresh_list(*this, m_ListNodes, m_ListNodesIDs, kListNodesBit, kListNodesIDsBit);
    refresh_field(m_AuthorOriginal, m_AuthorOriginalID, kAuthorOriginalBit, kAuthorOriginalIDBit);
    refresh_field(m_AuthorMostRecent, m_AuthorMostRecentID, kAuthorMostRecentBit, kAuthorMostRecentIDBit);

    bool contentChanged = false;
    for (auto* c : m_ContentChildNodes) {
        FormatObject* o = as_format_object(c);
        if (o && (o->IsNew() || o->HasChanges())) {
            contentChanged = true;
            break;
        }
    }
    // Only an element whose children were read and that names none, on
    // either side, is empty: an unbound element, or one whose children could
    // not be read, still has them in the file and must not be cut on save.
    const bool empty = IsChildrenBound() && m_ElementChildNodes.empty() && m_ElementChildNodesIDs.empty() &&
                       m_ContentChildNodes.empty() && m_ContentChildNodesIDs.empty();
    if (GetParent() && empty) {
        if (!HasRestoreAction()) Remove();
        return;
    }
    if (GetChangedMask() != 0 || contentChanged) {
        SetLastModifiedTime(DateTime::NowUTC());
        if (GetObjectSpace()) TakeAuthorMostRecent(GetCurrentAuthor());
        // The stored identifier follows the author at once, not at the next
        // gather, so what is written now names the right author.
        refresh_field(m_AuthorMostRecent, m_AuthorMostRecentID, kAuthorMostRecentBit, kAuthorMostRecentIDBit);
    }
}

void JcidOutlineElementNode::TakeAuthorMostRecent(IReadOnlyPersistablePropertyContainerForAuthor* author) {
    auto* incoming = author ? dynamic_cast<JcidReadOnlyPersistablePropertyContainerForAuthorGenerated*>(
                                  author->AsFormatObject())
                            : nullptr;
    auto* previous = GetAuthorMostRecent();
    if (incoming && incoming == previous) {
        // Already named: the lookup's extra reference is given back.
        incoming->DecreaseRefCount();
        return;
    }
    if (!incoming) return;
    SetAuthorMostRecent(incoming);
    if (previous) SendDeletedToTreeRoot(previous);
}

// --- structure -------------------------------------------------------------------------------

int JcidOutlineElementNode::GetIndentLevel() {
    return ElementChildNodesContainer::GetIndentLevel();
}

ElementChildNodesContainer* JcidOutlineElementNode::GetElementParent() {
    return dynamic_cast<ElementChildNodesContainer*>(GetParent());
}

JcidNumberListNode* JcidOutlineElementNode::GetListNode() {
    return m_ListNodes.empty() ? nullptr : dynamic_cast<JcidNumberListNode*>(m_ListNodes.front());
}

TopContentContainer* JcidOutlineElementNode::GetTopContentContainer() {
    for (FormatObject* at = GetParent(); at; at = at->GetParent()) {
        if (auto* top = dynamic_cast<TopContentContainer*>(at)) return top;
        if (!dynamic_cast<ElementChildNodesContainer*>(at)) return nullptr;
    }
    return nullptr;
}

FormatObject* JcidOutlineElementNode::findParentContentNode() {
    for (FormatObject* at = GetParent(); at; at = at->GetParent()) {
        if (auto* element = dynamic_cast<JcidOutlineElementNode*>(at)) {
            if (!element->m_ContentChildNodes.empty())
                return as_format_object(element->m_ContentChildNodes.front());
        } else if (!dynamic_cast<JcidOutlineGroup*>(at)) {
            return nullptr;
        }
    }
    return nullptr;
}

bool JcidOutlineElementNode::HasContent() const {
    return !m_ElementChildNodes.empty() || !m_ElementChildNodesIDs.empty() || !m_ContentChildNodes.empty() ||
           !m_ContentChildNodesIDs.empty() || !m_ListNodes.empty() || !m_ListNodesIDs.empty();
}

bool JcidOutlineElementNode::HasOidReferences() const {
    return !m_ElementChildNodes.empty() || !m_ContentChildNodes.empty() || !m_ListNodes.empty() ||
           m_AuthorOriginal != nullptr || m_AuthorMostRecent != nullptr;
}

void JcidOutlineElementNode::DeleteFromCollections(UUIDex id) {
    m_ElementChildNodesIDs.remove(id);
    m_ContentChildNodesIDs.remove(id);
    m_ListNodesIDs.remove(id);
    m_ElementChildNodes.remove_if([&](IChildNodeOfOutline* c) {
        FormatObject* o = as_format_object(c);
        return o && o->GetOid() == id;
    });
    m_ContentChildNodes.remove_if([&](IContentChildNodeOfOutline* c) {
        FormatObject* o = as_format_object(c);
        return o && o->GetOid() == id;
    });
    m_ListNodes.remove_if([&](JcidNumberListNodeGenerated* c) { return c && c->GetOid() == id; });
}

void JcidOutlineElementNode::CopyData(JcidOutlineElementNodeGenerated* other) {
    JcidOutlineElementNodeGenerated::CopyData(other);
    auto* source = dynamic_cast<JcidOutlineElementNode*>(other);
    if (!source || source == this) return;
    if (source->_notEmpty(kAuthorOriginalIDBit)) {
        m_AuthorOriginalID = source->m_AuthorOriginalID;
        _setFieldMask(kAuthorOriginalIDBit);
    }
    if (source->_notEmpty(kAuthorMostRecentIDBit)) {
        m_AuthorMostRecentID = source->m_AuthorMostRecentID;
        _setFieldMask(kAuthorMostRecentIDBit);
    }
}

void JcidOutlineElementNode::CopyBody(JcidOutlineElementNodeGenerated* other) {
    CopyData(other);
    // The copy names no children on either side: sharing the source's child
    // objects would give them a second parent without a counted reference.
    m_ContentChildNodesIDs.clear();
    m_ElementChildNodesIDs.clear();
    m_ListNodesIDs.clear();
    m_ContentChildNodes.clear();
    m_ElementChildNodes.clear();
    m_ListNodes.clear();
    _unsetFieldMask(kContentChildNodesIDsBit | kElementChildNodesIDsBit | kListNodesIDsBit |
                    kContentChildNodesBit | kElementChildNodesBit | kListNodesBit);
}

// --- content ------------------------------------------------------------------------------------

template <class T>
T* JcidOutlineElementNode::appendContent() {
    static_assert(std::is_convertible_v<T*, IContentChildNodeOfOutline*>);
    return appendContent(new T());
}

template <class T>
T* JcidOutlineElementNode::appendContent(T* node) {
    node->InitAsChild(this);
    adopt(node);
    MarkContentChildNodes();
    m_ContentChildNodes.push_back(node);
    return node;
}

JcidRichTextOENode* JcidOutlineElementNode::CreateRichTextElement() {
    auto* node = new JcidRichTextOENode();
    node->InitAsChild(this);
    adopt(node);
    // A new paragraph is empty: the default paragraph style and one run in
    // the empty run style, both shared through the page's style table.
    auto shared = [&](void (*fill)(StyleDescriptor&)) -> JcidParagraphStyleObjectGenerated* {
        StyleDescriptor descriptor;
        fill(descriptor);
        IParagraphStyleObject* found = node->GetStyle(descriptor);
        return found ? dynamic_cast<JcidParagraphStyleObject*>(found->AsFormatObject()) : nullptr;
    };
    node->SetParagraphStyle(shared(&StyleDescriptor::GetDefaultParagraphStyle));
    std::list<JcidParagraphStyleObjectGenerated*> runs;
    if (auto* run = shared(&StyleDescriptor::GetEmptyTextRunStyle)) runs.push_back(run);
    node->SetTextRunFormatting(&runs);
    MarkContentChildNodes();
    m_ContentChildNodes.push_back(node);
    return node;
}

JcidTableNode* JcidOutlineElementNode::CreateTableElement() {
    return appendContent<JcidTableNode>();
}

JcidInkNode* JcidOutlineElementNode::CreateInkElement() {
    return appendContent<JcidInkNode>();
}

JcidImageNode* JcidOutlineElementNode::CreateImageElement() {
    return appendContent<JcidImageNode>();
}

JcidEmbeddedFileNode* JcidOutlineElementNode::CreateEmbeddedFileElement() {
    return appendContent<JcidEmbeddedFileNode>();
}

void JcidOutlineElementNode::SetContentChildNode(IContentChildNodeOfOutline* node) {
    MarkContentChildNodes();
    std::list<IContentChildNodeOfOutline*> old;
    old.swap(m_ContentChildNodes);
    for (auto* c : old) {
        // Replaced content loses the reference this element held.
        if (c != node) SendDeletedToTreeRoot(as_format_object(c));
    }
    if (!node) return;
    m_ContentChildNodes.push_back(node);
    if (FormatObject* o = as_format_object(node)) o->SetParent(this);
}

OutlineContentMakers OutlineContentMakers::Defaults() {
    OutlineContentMakers makers;
    makers.pictureContainer = [](JcidImageNode& image, const UUID& file, const String& extension) {
        image.CreatePictureContainer(file, extension);
    };
    makers.webPictureContainer = [](JcidImageNode& image, const UUID& file, const String& extension) {
        image.CreateWebPictureContainer(file, extension);
    };
    makers.pendingImage = [](JcidImageNode& image, const String& sourcePath) {
        image.SetPendingImagePath(sourcePath);
    };
    makers.pictureContainerOfFile = [](JcidEmbeddedFileNode& node, const UUID& file,
                                       const String& extension) {
        node.CreatePictureContainer(file, extension);
    };
    makers.embeddedFileContainer = [](JcidEmbeddedFileNode& node, const UUID& file, const String& extension) {
        node.CreateEmbeddedFileContainer(file, extension);
    };
    makers.pendingFile = [](JcidEmbeddedFileNode& node, const String& filePath, const String& iconPath) {
        node.SetPendingFilePath(filePath);
        node.SetPendingPicturePath(iconPath);
    };
    return makers;
}

OutlineContentMakers& OutlineContentMakers::Installed() {
    static OutlineContentMakers makers = Defaults();
    return makers;
}

namespace {

JcidImageNode* sizedImage(JcidImageNode* image, const String& fileName, float width, float height) {
    if (!image) return nullptr;
    image->SetPictureWidth(width);
    image->SetPictureHeight(height);
    image->SetLayoutMaxWidth(width);
    image->SetLayoutMaxHeight(height);
    image->SetImageFilename(fileName);
    return image;
}

JcidEmbeddedFileNode* namedFile(JcidEmbeddedFileNode* file, const String& fileName, float width,
                                float height) {
    if (!file) return nullptr;
    file->SetPictureWidth(width);
    file->SetPictureHeight(height);
    file->SetRichEditTextUnicode(fileName);
    file->SetEmbeddedFileName(fileName);
    file->SetRichEditTextLangID(1033);
    file->SetLanguageID(1033);
    file->SetLayoutMaxWidth(0);
    file->SetLayoutMaxHeight(0);
    // An attachment is placed with the plain alignment, not its own default.
    file->SetLayoutAlignmentInParent(LayoutAlignment());
    file->SetLayoutAlignmentSelf(LayoutAlignment());
    return file;
}

}  // namespace

JcidImageNode* JcidOutlineElementNode::AddImage(const UUID& picture, const UUID& webPicture,
                                                const String& fileName, float width, float height) {
    JcidImageNode* image = sizedImage(CreateImageElement(), fileName, width, height);
    if (!image) return nullptr;
    const String extension = fileName.pathExtension();
    const auto& makers = OutlineContentMakers::Installed();
    if (picture != UUID::Empty() && makers.pictureContainer)
        makers.pictureContainer(*image, picture, extension);
    if (webPicture != UUID::Empty() && makers.webPictureContainer) {
        makers.webPictureContainer(*image, webPicture, extension);
    }
    return image;
}

JcidImageNode* JcidOutlineElementNode::AddImage(const String& sourcePath, const String& fileName, float width,
                                                float height) {
    JcidImageNode* image = sizedImage(CreateImageElement(), fileName, width, height);
    if (!image) return nullptr;
    image->SetImageUploadState(1);
    const auto& makers = OutlineContentMakers::Installed();
    if (makers.pendingImage) makers.pendingImage(*image, sourcePath);
    return image;
}

JcidEmbeddedFileNode* JcidOutlineElementNode::AddFile(const UUID& file, const String& fileName,
                                                      const UUID& icon, const String& iconName, float width,
                                                      float height) {
    JcidEmbeddedFileNode* node = namedFile(CreateEmbeddedFileElement(), fileName, width, height);
    if (!node) return nullptr;
    // Each container names its own file: the icon's extension for the
    // picture, the attached file's for the file (with the icon's, a PDF
    // would be stored as an ".emf" and open as one).
    const auto& makers = OutlineContentMakers::Installed();
    if (makers.pictureContainerOfFile) makers.pictureContainerOfFile(*node, icon, iconName.pathExtension());
    if (makers.embeddedFileContainer) makers.embeddedFileContainer(*node, file, fileName.pathExtension());
    return node;
}

JcidEmbeddedFileNode* JcidOutlineElementNode::AddFile(const String& filePath, const String& fileName,
                                                      const String& iconPath, const String&, float width,
                                                      float height) {
    JcidEmbeddedFileNode* node = namedFile(CreateEmbeddedFileElement(), fileName, width, height);
    if (!node) return nullptr;
    const auto& makers = OutlineContentMakers::Installed();
    if (makers.pendingFile) makers.pendingFile(*node, filePath, iconPath);
    return node;
}

JcidNumberListNode* JcidOutlineElementNode::CreateListNode() {
    auto* node = new JcidNumberListNode();
    node->InitAsChild(this);
    adopt(node);
    MarkListNodes();
    m_ListNodes.push_back(node);
    return node;
}

void JcidOutlineElementNode::AddListNode(JcidNumberListNode* node) {
    if (!node) return;
    MarkListNodes();
    m_ListNodes.push_back(node);
    node->SetParent(this);
}

// --- cutting ----------------------------------------------------------------------------------------

std::function<void()> JcidOutlineElementNode::DeleteChildElementNode(const UUIDex& child) {
    return ElementChildNodesContainer::DeleteChildElementNode(child);
}

std::function<void()> JcidOutlineElementNode::DeleteChildContentNode(IContentChildNodeOfOutline* node) {
    FormatObject* o = as_format_object(node);
    if (!o) return {};
    return _deleteChildSoft(*this, m_ContentChildNodes, kContentChildNodesBit, m_ContentChildNodesIDs,
                            kContentChildNodesIDsBit, o->GetOid());
}

std::function<void()> JcidOutlineElementNode::DeleteListNode(JcidNumberListNodeGenerated* node) {
    if (!node) return {};
    return _deleteChildSoft(*this, m_ListNodes, kListNodesBit, m_ListNodesIDs, kListNodesIDsBit,
                            node->GetOid());
}

std::function<void()> JcidOutlineElementNode::DeleteChild(const UUIDex& oid) {
    std::vector<std::function<void()>> steps;
    if (auto cut = ElementChildNodesContainer::DeleteChild(oid)) {
        steps.push_back(std::move(cut));
    } else if (auto marker =
                   std::find_if(m_ListNodes.begin(), m_ListNodes.end(),
                                [&](JcidNumberListNodeGenerated* c) { return c && c->GetOid() == oid; });
               marker != m_ListNodes.end()) {
        if (auto cutMarker = DeleteListNode(*marker)) steps.push_back(std::move(cutMarker));
    } else if (auto content = std::find_if(m_ContentChildNodes.begin(), m_ContentChildNodes.end(),
                                           [&](IContentChildNodeOfOutline* c) {
                                               FormatObject* o = as_format_object(c);
                                               return o && o->GetOid() == oid;
                                           });
               content != m_ContentChildNodes.end()) {
        auto cutContent = DeleteChildContentNode(*content);
        if (!m_ElementChildNodes.empty() && GetParent()) {
            // Without its content the element cannot hold rows: they move up
            // out of it, each keeping its indentation, and come back on undo.
            std::list<JcidOutlineElementNode*> rows;
            CopyAllChildren(this, rows);
            for (JcidOutlineElementNode* row : rows) MoveUp(row, false);
            steps.push_back([this, rows]() {
                for (auto it = rows.rbegin(); it != rows.rend(); ++it) MoveDown(*it, true);
            });
        }
        if (cutContent) steps.push_back(std::move(cutContent));
    } else if (std::find(m_ContentChildNodesIDs.begin(), m_ContentChildNodesIDs.end(), oid) !=
               m_ContentChildNodesIDs.end()) {
        // Content known only by identifier.
        if (auto cut = _deleteChildSoft(*this, m_ContentChildNodes, kContentChildNodesBit,
                                        m_ContentChildNodesIDs, kContentChildNodesIDsBit, oid)) {
            steps.push_back(std::move(cut));
        }
    }
    const bool empty = IsChildrenBound() && m_ElementChildNodes.empty() && m_ElementChildNodesIDs.empty() &&
                       m_ContentChildNodes.empty() && m_ContentChildNodesIDs.empty();
    if (GetParent() && empty && !HasRestoreAction()) Remove();
    if (steps.empty()) return {};
    return [steps]() {
        for (const auto& step : steps) step();
    };
}

// --- levels ----------------------------------------------------------------------------------------

void JcidOutlineElementNode::IncreaseLevel() {
    if (ElementChildNodesContainer* parent = GetElementParent())
        parent->IncreaseOutlineElementChildLevel(this);
}

void JcidOutlineElementNode::DecreaseLevel() {
    if (ElementChildNodesContainer* parent = GetElementParent())
        parent->DecreaseOutlineElementChildLevel(this);
}

void JcidOutlineElementNode::deleteEmptyChildrenNodesRecursive() {
    std::vector<FormatObject*> noted;
    for (auto it = m_ElementChildNodes.rbegin(); it != m_ElementChildNodes.rend(); ++it) {
        if (auto* element = AsElement(*it)) {
            element->deleteEmptyChildrenNodesRecursive();
            if (element->m_ElementChildNodes.empty() && element->m_ContentChildNodes.empty() &&
                element->IsChildrenBound() && element->m_ElementChildNodesIDs.empty() &&
                element->m_ContentChildNodesIDs.empty()) {
                noted.push_back(element);
            }
        } else if (auto* group = AsGroup(*it)) {
            group->deleteEmptyChildrenNodesRecursive();
            if (group->GetElementChildNodes()->empty() && group->GetElementChildNodesIDs()->empty()) {
                noted.push_back(group);
            }
        }
    }
    for (FormatObject* node : noted) {
        if (node->GetParent() && !node->HasRestoreAction()) node->Remove();
    }
}

}  // namespace Korvanth::MSONE
