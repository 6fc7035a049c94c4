#pragma once
// A paragraph of an outline element. Besides the text it holds the run
// boundaries (character positions, CPs, rising strictly), one style object
// per run, a style for the whole paragraph, inks placed in the text and the
// paragraph's note tags. With k boundaries there are k+1 runs; each run ends
// just before its boundary, the last one at the end of the text.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTagStateOwner.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyleObject.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/Generated/JcidRichTextOENodeGenerated.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

class ElementChildNodesContainer;
class FormatObjectMerger;

// A hyperlink field code inside paragraph text: U+FDDF, "HYPERLINK ", then
// the address between two quotation marks. Readers see only the text after
// it.
struct HyperlinkFieldCode {
    size_t start = 0;   // index of U+FDDF
    size_t length = 0;  // characters up to and including the closing quote
    String address;
};

// The field codes of `text` in order, and the text without them. Written
// as a plain scan: long paragraphs must not cost stack.
String strip_hyperlink_field_codes(const String& text, std::vector<HyperlinkFieldCode>* codes = nullptr);

class JcidRichTextOENode : public NodeFrame<JcidRichTextOENodeGenerated>,
                           public INoteTagStateParent,
                           public INoteTagStateOwnerNode {
public:
    JcidRichTextOENode();
    ~JcidRichTextOENode() override;

    // --- text and runs -------------------------------------------------------
    String GetPlainText() const;
    UUIDex GetParagraphStyleId() const { return m_ParagraphStyleID; }
    std::list<UUIDex> GetTextRunFormattingIds() const { return m_TextRunFormattingIDs; }
    // The style at a caret position of the text as a reader sees it (field
    // codes left out): the paragraph style at 0 or before, else the run the
    // character before the caret lies in.
    JcidParagraphStyleObjectGenerated* GetParagraphStyleForPosition(int position) const;

    // Replaces text, runs and paragraph style at once. Boundaries that do
    // not rise, lie past the text or do not leave exactly one style per run
    // throw std::runtime_error and leave the node as it was. Without a
    // paragraph style (null) the paragraph keeps the one it has.
    virtual void UpdateText(const String& text, const StyleDescriptor* paragraphStyle,
                            const std::vector<StyleDescriptor>& runStyles, const std::list<uint32_t>& cps);
    virtual void UpdateParagraphStyle(const StyleDescriptor* descriptor);

    static void ReadTextRunIndexes(const std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData>& raw,
                                   std::list<uint32_t>& out);
    static std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> WriteTextRunIndexes(
        const std::list<uint32_t>& cps);
    static String BuildRecognizedTextString(const std::vector<uint8_t>& bytes);

    virtual void Process2007Styles();
    virtual void ApplyStylesOverrides();
    bool Styles2007Read() const { return styles2007Read; }
    bool OverridesApplied() const { return overridesApplied; }
    const std::list<JcidParagraphStyleObjectGenerated*>& SharedRunStyles() const { return sharedRunStyles; }
    // Whether the run style is a copy private to this node (2007 styles,
    // per-run overrides): it has no identity and is never written.
    bool IsPrivateStyle(const FormatObject* style) const;

    // --- note tags -------------------------------------------------------------
    NoteTagState* InsertTag(const TagDefinitionDescriptor& descriptor, int position);
    void InsertTag(NoteTagState* state, int position);
    void ReplaceTag(int index, const TagDefinitionDescriptor& descriptor);
    std::function<void()> DeleteTag(NoteTagState* state) override;
    NoteTagStateOwner& NoteTags() override { return tags_; }

    // --- merge -------------------------------------------------------------------
    bool IsEqual(const JcidRichTextOENode& other) const;
    FormatObject* merge(FormatObject* other, FormatObjectMerger& merger) override;
    bool merge_children(FormatObjectMerger& merger) override;

    // --- frame -------------------------------------------------------------------
    void ReadTextRunFormatting() override;
    void ReadTextRunIndex() override;
    void ReadNoteTagStates() override;
    void ReadRecognizedInkTextUnicode() override;
    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    void InitPropertyDefaults() override;
    void GetProperties(PropertyList& list) override;
    void GatherChanges() override;
    bool HasContent() const override;
    bool HasOidReferences() const override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    JcidParagraphStyleObjectGenerated* DefaultParagraphStyle() const override;

    virtual void GatherChanges_TextRunIndex();
    virtual void GatherChanges_NoteTagStates();

private:
    // A shared style for the descriptor (one reference added), owned by
    // the object space; null without an object space.
    JcidParagraphStyleObject* obtainStyle(const StyleDescriptor& descriptor);
    JcidParagraphStyleObject* makePrivateStyle();
    void releaseRunStyles();
    bool hasPrivateRuns() const;

    bool styles2007Read = false;
    bool overridesApplied = false;
    std::list<JcidParagraphStyleObjectGenerated*> sharedRunStyles;
    std::vector<std::unique_ptr<JcidParagraphStyleObject>> privateStyles_;
    NoteTagStateOwner tags_;
};

// The text: the Unicode text, else the single-byte text, else empty.
String text(const JcidRichTextOENode& node);
bool empty(const JcidRichTextOENode& node);
// Every CP greater than the position moves left by delta.
void _move_texruns_left(std::list<uint32_t>& cps, uint32_t position, uint32_t delta);
// a's text starts with b's, with the same paragraph style and b's run
// styles a prefix of a's.
bool startsWith(const JcidRichTextOENode& a, const JcidRichTextOENode& b);
// True when the element that follows this paragraph's element in the
// container holds nothing but an equal paragraph (an earlier merge put it
// there).
bool _duplicated(FormatObjectMerger& merger, ElementChildNodesContainer& container, FormatObject& element,
                 const JcidRichTextOENode& node);
// Keeps `loser`, the version of a paragraph that lost a merge, as a conflict
// copy: a new outline element holding only a copy of it, written right after
// the paragraph's own element in `container` (what `_duplicated` finds).
void _conflict_copy(FormatObjectMerger& merger, ElementChildNodesContainer& container, FormatObject& element,
                    JcidRichTextOENode& loser);

}  // namespace Korvanth::MSONE
