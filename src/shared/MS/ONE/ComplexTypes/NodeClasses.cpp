#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"

#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"

namespace Korvanth::MSONE {

const std::type_info& reference_type_hint(unsigned jcidValue, uint32_t propertyId) {
    // The entries of a table of contents carry the same JCID as the table
    // itself; only the reference tells them apart.
    if (jcidValue == 0x00020001 && propertyId == 0x24001CF6) {
        return typeid(JcidPersistablePropertyContainerForTOCSection);
    }
    return typeid(GenericFormatObject);
}

const char* node_kind_word(unsigned jcidValue) {
    switch (jcidValue & 0xFFFF) {
        case 0x0001:
            return jcidValue == 0x00020001 ? "PersistablePropertyContainerForTOC" : "Author";
        case 0x0007:
            return "SectionNode";
        case 0x0008:
            return "PageSeriesNode";
        case 0x000B:
            return "PageNode";
        case 0x000C:
            return "OutlineNode";
        case 0x000D:
            return "OutlineElementNode";
        case 0x000E:
            return "RichTextOENode";
        case 0x0011:
            return "ImageNode";
        case 0x0012:
            return "NumberListNode";
        case 0x0014:
            return "JcidInkNode";
        case 0x0019:
            return "OutlineGroup";
        case 0x0022:
            return "TableNode";
        case 0x0023:
            return "TableRowNode";
        case 0x0024:
            return "TableCellNode";
        case 0x002C:
            return "TitleNode";
        case 0x0037:
            return "PageManifestNode";
        case 0x003B:
            return "InkContainer";
        case 0x003C:
            return "VersionHistoryContent";
        default:
            return "FormatObject";
    }
}

}  // namespace Korvanth::MSONE
