#include "shared/MS/ONE/ComplexTypes/PageContentSeams.h"

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"

namespace Korvanth::MSONE {

JcidRichTextOENode* page_seam_create_rich_text_element(JcidOutlineNode& outline) {
    auto* element = make_child_node<JcidOutlineElementNode>(outline);
    outline.MarkElementChildNodes();
    outline.GetElementChildNodes()->push_back(element);
    auto* text = make_child_node<JcidRichTextOENode>(*element);
    element->MarkContentChildNodes();
    element->GetContentChildNodes()->push_back(text);
    return text;
}

namespace {

// A style made new by the lookup is only listed in the page's style table;
// the object space must also own it, or it outlives the page.
IParagraphStyleObject* owned_style(FormatObject& node, IParagraphStyleObject* style) {
    if (style) own_in_object_space(node, style->AsFormatObject());
    return style;
}

}  // namespace

IParagraphStyleObject* page_seam_title_text_style(FormatObject& node) {
    StyleDescriptor style;
    StyleDescriptor::GetDefaultTitleTextStyle(style);
    return owned_style(node, node.GetStyle(style));
}

IParagraphStyleObject* page_seam_title_date_style(FormatObject& node) {
    StyleDescriptor style;
    StyleDescriptor::GetDefaultTitleDateStyle(style);
    return owned_style(node, node.GetStyle(style));
}

std::list<FormatObject*> page_seam_outline_elements(JcidOutlineNode& outline) {
    std::list<FormatObject*> out;
    for (IChildNodeOfOutline* child : *outline.GetElementChildNodes()) {
        if (FormatObject* node = as_format_object(child)) out.push_back(node);
    }
    if (!out.empty()) return out;
    // Read outlines may keep their children only as generic references.
    std::list<FormatObject*> children;
    outline.GetAllChildren(children);
    for (FormatObject* child : children) {
        if (dynamic_cast<JcidOutlineElementNode*>(child)) out.push_back(child);
    }
    return out;
}

FormatObject* page_seam_first_content(FormatObject& node) {
    auto* element = dynamic_cast<JcidOutlineElementNode*>(&node);
    if (!element) return nullptr;
    for (IContentChildNodeOfOutline* content : *element->GetContentChildNodes()) {
        if (FormatObject* object = as_format_object(content)) return object;
    }
    std::list<FormatObject*> children;
    element->GetAllChildren(children);
    for (FormatObject* child : children) {
        if (dynamic_cast<IContentChildNodeOfOutline*>(child)) return child;
    }
    return nullptr;
}

namespace {

template <class Node>
void link_picture_container(Node& node, const UUID& file, const String& extension) {
    auto* container = make_child_node<JcidPictureContainer14>(node);
    container->SetEmbeddedFile(file);
    container->SetExtension(extension);
    node.SetPictureContainer(container);
}

}  // namespace

void page_seam_create_picture_container(JcidImageNode& image, const UUID& file, const String& extension) {
    link_picture_container(image, file, extension);
}

void page_seam_create_picture_container(JcidEmbeddedFileNode& attachment, const UUID& file,
                                        const String& extension) {
    link_picture_container(attachment, file, extension);
}

void page_seam_create_embedded_file_container(JcidEmbeddedFileNode& attachment, const UUID& file,
                                              const String& extension) {
    auto* container = make_child_node<JcidEmbeddedFileContainer>(attachment);
    container->SetEmbeddedFile(file);
    container->SetExtension(extension);
    attachment.SetEmbeddedFileContainer(container);
}

}  // namespace Korvanth::MSONE
