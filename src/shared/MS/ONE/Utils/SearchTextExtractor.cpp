#include "shared/MS/ONE/Utils/SearchTextExtractor.h"

#include <list>
#include <regex>
#include <set>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"

namespace Korvanth::MSONE {

namespace {

// Blanks around paragraph text, and the end-of-text mark some files leave.
const String& trimmed_chars() {
    static const String chars(L"\0 \t\n\r\f\v\x0003", 8);
    return chars;
}

int scaled(float offset) {
    return static_cast<int>(offset * 48);
}

bool onPage(FormatObject& node) {
    return dynamic_cast<JcidPageNode*>(node.GetParent()) != nullptr;
}

}  // namespace

PageObjectsForSearch SearchTextExtractor::ExtractPageObjectsForSearch(FormatObject* root) {
    order_ = 0;
    PageObjectsForSearch result;
    _extractObjectsRecursive(result, root);
    return result;
}

int SearchTextExtractor::_placedOrder(FormatObject& node, float offset) {
    if (onPage(node)) return scaled(offset);
    return order_++;
}

void SearchTextExtractor::_extractNode(PageObjectsForSearch& result, FormatObject* node) {
    if (auto* outline = dynamic_cast<JcidOutlineNode*>(node)) {
        order_ = scaled(outline->GetOffsetFromParentVert());
    } else if (auto* rich = dynamic_cast<JcidRichTextOENode*>(node)) {
        String text = rich->GetRichEditTextUnicode().trim(trimmed_chars());
        if (text.empty()) text = rich->GetTextExtendedAscii().trim(trimmed_chars());
        if (text.empty()) text = rich->GetRecognizedInkTextUnicode().trim(trimmed_chars());
        PageTextSnippet snippet;
        snippet.objectId = rich->GetOid().toString();
        snippet.lastModified = rich->GetLastModifiedTime();
        snippet.order = order_;
        snippet.type = static_cast<uint32_t>(PageTextSnippetType::Paragraph);
        snippet.text = remove_hyperlinks(text);
        if (auto* states = rich->GetNoteTagStates()) {
            for (NoteTagState* state : *states) {
                if (!state || !state->GetDefinition()) continue;
                PageTextSnippetTag tag;
                tag.shapeIndex = state->GetDefinition()->GetNoteTagShape();
                tag.label = state->GetDefinition()->GetNoteTagLabel();
                tag.completed = state->GetCompleted();
                tag.tagId = UUIDex::Generate().toString();
                snippet.tags.push_back(std::move(tag));
            }
        }
        result.AddTextSnippet(std::move(snippet));
        order_ += 10;
    } else if (auto* image = dynamic_cast<JcidImageNode*>(node)) {
        const int order = _placedOrder(*image, image->GetOffsetFromParentVert());
        const String id = image->GetOid().toString();
        result.AddTextSnippet(id, image->GetImageFilename(), PageTextSnippetType::ImageName, String(), order);
        if (auto* picture = image->Picture(); picture && picture->GetEmbeddedFile() != UUID::Empty())
            result.AddImage(id, picture->GetEmbeddedFile(), order);
    } else if (auto* file = dynamic_cast<JcidEmbeddedFileNode*>(node)) {
        const int order = _placedOrder(*file, file->GetOffsetFromParentVert());
        const String id = file->GetOid().toString();
        result.AddTextSnippet(id, file->GetEmbeddedFileName(), PageTextSnippetType::FileName, String(),
                              order);
        if (auto* container = file->File(); container && container->GetEmbeddedFile() != UUID::Empty())
            result.AddFile(id, container->GetEmbeddedFile(), container->GetExtension(), order);
    } else if (auto* ink = dynamic_cast<JcidInkContainer*>(node)) {
        JcidInkNode* owner = nullptr;
        std::set<FormatObject*> seen;
        for (FormatObject* up = ink->GetParent(); up && !owner && seen.insert(up).second;
             up = up->GetParent())
            owner = dynamic_cast<JcidInkNode*>(up);
        int order = 0;
        if (owner && onPage(*owner) && scaled(owner->GetOffsetFromParentVert()) != 0) {
            order = scaled(owner->GetOffsetFromParentVert());
        } else {
            order = order_++;
        }
        result.AddInkContainer(ink, order);
    }
}

void SearchTextExtractor::_extractObjectsRecursive(PageObjectsForSearch& result, FormatObject* node) {
    if (!node) return;
    _extractNode(result, node);
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) _extractObjectsRecursive(result, child);
}

String remove_hyperlinks(const String& text) {
    static const std::wregex hyperlink(L"\uFDDFHYPERLINK .*?\".*?\"");
    return String(std::regex_replace(static_cast<const std::wstring&>(text), hyperlink, L""));
}

String page_text_all(const std::vector<PageTextSnippet>& snippets, const String& separator) {
    String all;
    for (size_t i = 0; i < snippets.size(); ++i) {
        if (i) all += separator;
        all += snippets[i].text;
    }
    return all;
}

}  // namespace Korvanth::MSONE
