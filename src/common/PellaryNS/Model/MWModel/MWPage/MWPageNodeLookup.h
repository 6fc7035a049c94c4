#pragma once
// Finding a node of a page's object tree by the object identifier the search
// index recorded for it: paragraphs for tag edits, attached files for
// attachment updates. Depth first, in the order the page shows its nodes.

#include <memory>
#include <string>

namespace Korvanth::MSONE {
class FormatObject;
class JcidEmbeddedFileNode;
class JcidRichTextOENode;
class PageObjectSpace;
}  // namespace Korvanth::MSONE

namespace MWPageNodeLookup {

// Trees deeper than this are not searched further: real pages nest outlines
// a few dozen levels at most, and a damaged file may link nodes in a cycle.
inline constexpr int kMaxDepth = 256;

// Null when the identifier names no such node (or does not parse).
Korvanth::MSONE::JcidRichTextOENode* _getTextNode(
    const std::shared_ptr<Korvanth::MSONE::PageObjectSpace>& space, const std::string& pageObjectId);
Korvanth::MSONE::JcidRichTextOENode* _getTextNodeRecursive(Korvanth::MSONE::FormatObject* node,
                                                           const std::string& pageObjectId);
Korvanth::MSONE::JcidEmbeddedFileNode* _getAttachmentFileNode(
    const std::shared_ptr<Korvanth::MSONE::PageObjectSpace>& space, const std::string& pageObjectId);
Korvanth::MSONE::JcidEmbeddedFileNode* _getAttachmentFileNodeRecursive(Korvanth::MSONE::FormatObject* node,
                                                                       const std::string& pageObjectId);

}  // namespace MWPageNodeLookup
