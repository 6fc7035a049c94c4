#pragma once
// The few places where pages and titles reach into the behaviour of the
// outline, rich-text, image and attachment classes. Everything here works
// through the generated accessors only, so that the classes that own that
// behaviour can take these over in one place.

#include <list>

#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class FormatObject;
class JcidEmbeddedFileNode;
class JcidImageNode;
class JcidOutlineElementNode;
class JcidOutlineNode;
class JcidRichTextOENode;

// A new outline element at the end of `outline` holding a new rich text node;
// returns the rich text (its parent is the element).
JcidRichTextOENode* page_seam_create_rich_text_element(JcidOutlineNode& outline);

// The shared paragraph styles of title text and title date (and time), one
// reference counted per call.
IParagraphStyleObject* page_seam_title_text_style(FormatObject& node);
IParagraphStyleObject* page_seam_title_date_style(FormatObject& node);

// The outline elements of an outline, in order, and the first content of an
// element (null when it has none), whether bound into typed lists or not.
std::list<FormatObject*> page_seam_outline_elements(JcidOutlineNode& outline);
FormatObject* page_seam_first_content(FormatObject& element);

// The picture container of an image or attachment, and the file container of
// an attachment, made new and linked, storing the file GUID and extension.
void page_seam_create_picture_container(JcidImageNode& image, const UUID& file, const String& extension);
void page_seam_create_picture_container(JcidEmbeddedFileNode& attachment, const UUID& file,
                                        const String& extension);
void page_seam_create_embedded_file_container(JcidEmbeddedFileNode& attachment, const UUID& file,
                                              const String& extension);

}  // namespace Korvanth::MSONE
