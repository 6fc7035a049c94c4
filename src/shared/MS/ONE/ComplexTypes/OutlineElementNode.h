#pragma once
// A row of an outline: what it shows (text, a table, a picture...), its
// bullet or number, the rows indented below it, and who wrote it when.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/ElementChildNodesContainer.h"
#include "shared/MS/ONE/Generated/JcidOutlineElementNodeGenerated.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class TopContentContainer;
class JcidNumberListNode;
class JcidRichTextOENode;
class JcidTableNode;
class JcidInkNode;
class JcidImageNode;
class JcidEmbeddedFileNode;

// What the picture and attachment classes do for an element that adds an
// image or a file: make the containers that name the stored files, or keep
// the paths of files still to be stored. Installed() starts with those
// classes' own makers; a test may put others in their place and restore
// them.
struct OutlineContentMakers {
    std::function<void(JcidImageNode&, const UUID& file, const String& extension)> pictureContainer;
    std::function<void(JcidImageNode&, const UUID& file, const String& extension)> webPictureContainer;
    std::function<void(JcidImageNode&, const String& sourcePath)> pendingImage;
    std::function<void(JcidEmbeddedFileNode&, const UUID& file, const String& extension)>
        pictureContainerOfFile;
    std::function<void(JcidEmbeddedFileNode&, const UUID& file, const String& extension)>
        embeddedFileContainer;
    std::function<void(JcidEmbeddedFileNode&, const String& filePath, const String& iconPath)> pendingFile;

    static OutlineContentMakers& Installed();
    // The makers of the picture and attachment classes.
    static OutlineContentMakers Defaults();
};

class JcidOutlineElementNode : public JcidOutlineElementNodeGenerated, public IChildNodeOfTableCell {
public:
    static constexpr uint64_t kContentChildNodesBit = 0x8;
    static constexpr uint64_t kContentChildNodesIDsBit = 0x10;
    static constexpr uint64_t kListNodesBit = 0x20;
    static constexpr uint64_t kListNodesIDsBit = 0x40;
    static constexpr uint64_t kAuthorOriginalBit = 0x200;
    static constexpr uint64_t kAuthorOriginalIDBit = 0x400;
    static constexpr uint64_t kAuthorMostRecentBit = 0x800;
    static constexpr uint64_t kAuthorMostRecentIDBit = 0x1000;

    JcidOutlineElementNode() = default;
    FormatObject* AsFormatObject() override { return this; }

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void merge_complete(FormatObjectMerger&) override {}
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& child) override;
    bool HasContent() const override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    int GetIndentLevel() override;
    void CopyData(JcidOutlineElementNodeGenerated* other) override;

    ElementChildNodesContainer* GetElementParent();
    ElementChildNodesContainer* AsElementsContainer() { return this; }
    JcidNumberListNode* GetListNode();
    const std::list<UUIDex>& GetContentChildNodesIDs() const { return m_ContentChildNodesIDs; }
    const std::list<UUIDex>& GetListNodesIDs() const { return m_ListNodesIDs; }
    UUIDex GetAuthorOriginalID() const { return m_AuthorOriginalID; }
    UUIDex GetAuthorMostRecentID() const { return m_AuthorMostRecentID; }
    TopContentContainer* GetTopContentContainer();
    // The content of the nearest ancestor element that has content; never
    // this element's own.
    FormatObject* findParentContentNode();

    // New content appended after what the element holds.
    JcidRichTextOENode* CreateRichTextElement();
    JcidTableNode* CreateTableElement();
    JcidInkNode* CreateInkElement();
    JcidImageNode* CreateImageElement();
    JcidEmbeddedFileNode* CreateEmbeddedFileElement();
    // Makes `node` the only content child. Content it replaces is cut (its
    // reference count goes down once) rather than dropped with its count.
    void SetContentChildNode(IContentChildNodeOfOutline* node);
    // An image from stored files (nil identifiers make no container), or
    // one waiting for its file to be stored.
    JcidImageNode* AddImage(const UUID& picture, const UUID& webPicture, const String& fileName, float width,
                            float height);
    JcidImageNode* AddImage(const String& sourcePath, const String& fileName, float width, float height);
    // An attachment with its icon, from stored files or waiting for them.
    JcidEmbeddedFileNode* AddFile(const UUID& file, const String& fileName, const UUID& icon,
                                  const String& iconName, float width, float height);
    JcidEmbeddedFileNode* AddFile(const String& filePath, const String& fileName, const String& iconPath,
                                  const String& iconName, float width, float height);
    JcidNumberListNode* CreateListNode();
    void AddListNode(JcidNumberListNode* node);

    std::function<void()> DeleteChildElementNode(const UUIDex& child) override;
    std::function<void()> DeleteChildContentNode(IContentChildNodeOfOutline* node);
    std::function<void()> DeleteListNode(JcidNumberListNodeGenerated* node);

    void IncreaseLevel();
    void DecreaseLevel();
    void deleteEmptyChildrenNodesRecursive();
    // The copy without children.
    void CopyBody(JcidOutlineElementNodeGenerated* other);

    // Gives the element `author` as most recent author; `author` comes with
    // the one reference the lookup counted, which the element keeps or, when
    // it already named that author, gives back.
    void TakeAuthorMostRecent(IReadOnlyPersistablePropertyContainerForAuthor* author);

private:
    template <class T>
    T* appendContent();
    template <class T>
    T* appendContent(T* node);
};

// Drops every list marker identifier but the first when there are more
// markers than contents (what a merge of two versions can leave).
void _cleanup_markers(const std::list<UUIDex>& contents, std::list<UUIDex>& markers);

}  // namespace Korvanth::MSONE
