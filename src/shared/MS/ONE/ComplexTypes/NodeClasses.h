#pragma once
// The node classes the factory creates, one per JCID it knows, each in a unit
// of its own: this header gathers them for the factory and the tests, and
// says which class a reference binds to.

#include <memory>
#include <typeinfo>

#include "shared/MS/ONE/ComplexTypes/Author.h"
#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"
#include "shared/MS/ONE/ComplexTypes/ImageNode.h"
#include "shared/MS/ONE/ComplexTypes/InkNode.h"
#include "shared/MS/ONE/ComplexTypes/InkStroke.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/ComplexTypes/NumberListNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/PageNode.h"
#include "shared/MS/ONE/ComplexTypes/ParagraphStyleObject.h"
#include "shared/MS/ONE/ComplexTypes/PictureContainer.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/TableNode.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"

namespace Korvanth::MSONE {

// The class the frame asks the factory for when it binds a reference of a
// node of JCID `jcidValue` through property `propertyId`: the entries of a
// table of contents are its sections; anything else is decided by the
// referenced object's own JCID (a generic object when none is known).
const std::type_info& reference_type_hint(unsigned jcidValue, uint32_t propertyId);

// The word a node of that JCID uses in its binding messages ("PageNode").
const char* node_kind_word(unsigned jcidValue);

}  // namespace Korvanth::MSONE
