#pragma once
// A page's content root and its title area. The page node holds the title,
// the positioned children (outlines, images, ink, attached files, lists, in
// drawing order: the last is on top) and the page-wide settings; it makes
// new content with the defaults the editor expects. The title node holds the
// title text outline and the title date outline.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class JcidEmbeddedFileNode;
class JcidImageNode;
class JcidInkNode;
class JcidOutlineNode;
class JcidTitleNode;

// What a title shows; the page model and the renderer map it to a title style.
enum MWPageTitleType : int {
    MWPageTitleTypeNone = 0,
    MWPageTitleTypeText = 1,
    MWPageTitleTypeTextAndDate = 2,
    // A time is shown, or a date without title text.
    MWPageTitleTypeTimeOrDateOnly = 3,
};

class JcidPageNode : public JcidPageNodeGenerated {
public:
    static constexpr uint64_t kChildren = uint64_t{1} << 1;
    static constexpr uint64_t kChildIDs = uint64_t{1} << 2;
    static constexpr uint64_t kTitle = uint64_t{1} << 5;
    static constexpr uint64_t kTitleID = uint64_t{1} << 6;
    static constexpr uint64_t kAudio = uint64_t{1} << 26;
    static constexpr uint64_t kAudioGuids = uint64_t{1} << 27;

    JcidPageNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& id) override;
    bool HasContent() const override;
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    JcidTitleNode* GetTitle() const;
    // A new title with its text and date outlines; a title the page had
    // before is released.
    JcidTitleNode* CreateTitleNodes(const String& text, const String& date, const String& time);
    // Unlinks the title; the action links it again.
    std::function<void()> DeleteAllTitleNodes();

    JcidOutlineNode* CreateOutline(float x, float y);
    // An outline of this page's object space that is not on the page yet.
    JcidOutlineNode* CreateOutlineForPasting(float x, float y);
    JcidInkNode* CreateInk(float x, float y);
    JcidImageNode* CreateImage(const UUID& fileGuid, const String& path, float x, float y, float width,
                               float height);
    JcidEmbeddedFileNode* CreateAttachment(const UUID& fileGuid, const String& fileName,
                                           const UUID& pictureGuid, const String& pictureName, float x,
                                           float y, float width, float height);
    void addChildNode(IChildNodeOfPage* child);
    void addOutlineNode(JcidOutlineNode* outline, float x, float y);
    void addImageNode(JcidImageNode* image, float x, float y);
    // Moves the child to the top of the drawing order.
    void BringChildrenToFront(IChildNodeOfPage* child);
    std::function<void()> DeleteChildElementNode(IChildNodeOfPage* child);

    const std::list<UUIDex>& GetElementChildNodesIDs() const { return m_ElementChildNodesIDs; }
    const UUIDex& GetPageTitleID() const { return m_PageTitleID; }

private:
    void appendChild(IChildNodeOfPage* child);
};

class JcidTitleNode : public JcidTitleNodeGenerated {
public:
    static constexpr uint64_t kOutlines = uint64_t{1} << 1;
    static constexpr uint64_t kOutlineIDs = uint64_t{1} << 2;

    JcidTitleNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& id) override;
    bool HasOidReferences() const override { return !m_ElementChildNodes.empty(); }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    JcidOutlineNode* CreateTitleText(const String& text);
    // Null, and nothing made, when both texts are empty.
    JcidOutlineNode* CreateTitleDate(const String& date, const String& time);
    JcidOutlineNode* GetTitleText() const;
    JcidOutlineNode* GetTitleDate() const;
    void DeleteTitleDate();
    MWPageTitleType determineMWPageTitleType() const;

    const std::list<UUIDex>& GetElementChildNodesIDs() const { return m_ElementChildNodesIDs; }
};

}  // namespace Korvanth::MSONE
