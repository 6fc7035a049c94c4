#include "shared/MS/ONE/FundamentalConcepts/PropertySetName.h"

#include <cstdint>
#include <map>

namespace Korvanth::MSONE {

std::string PropertySetName(int jcid) {
    static const std::map<uint32_t, const char*> names{
        {0x00000016, "JcidPictureContainer13"},
        {0x00004016, "JcidPictureContainer13_1"},
        {0x00008016, "JcidPictureContainer13_3"},
        {0x0000C016, "JcidPictureContainer13_2"},
        {0x00020001, "JcidPersistablePropertyContainerForTOC(SG/Section)"},
        {0x00020030, "JcidPageMetaData"},
        {0x00020031, "JcidSectionMetaData"},
        {0x00020038, "JcidConflictPageMetaData"},
        {0x0002003B, "JcidInkContainer"},
        {0x00020044, "JcidRevisionMetaData"},
        {0x00020046, "JcidVersionHistoryMetaData"},
        {0x00020047, "JcidInkStroke"},
        {0x00060007, "JcidSectionNode"},
        {0x00060008, "JcidPageSeriesNode"},
        {0x0006000B, "JcidPageNode"},
        {0x0006000C, "JcidOutlineNode"},
        {0x0006000D, "JcidOutlineElementNode"},
        {0x0006000E, "JcidRichTextOENode"},
        {0x00060011, "JcidImageNode"},
        {0x00060012, "JcidNumberListNode"},
        {0x00060014, "JcidInkNode"},
        {0x00060019, "JcidOutlineGroup"},
        {0x00060022, "JcidTableNode"},
        {0x00060023, "JcidTableRowNode"},
        {0x00060024, "JcidTableCellNode"},
        {0x0006002C, "JcidTitleNode"},
        {0x00060035, "JcidEmbeddedFileNode"},
        {0x00060037, "JcidPageManifestNode"},
        {0x0006003C, "JcidVersionHistoryContent"},
        {0x0006003D, "JcidVersionProxy"},
        {0x00080036, "JcidEmbeddedFileContainer"},
        {0x00080039, "JcidPictureContainer14"},
        {0x0008003A, "JcidPictureContainer14_1"},
        {0x00120001, "JcidReadOnlyPersistablePropertyContainerForAuthor"},
        {0x00120043, "JcidNoteTagSharedDefinitionContainer"},
        {0x00120048, "JcidInkStrokeProperties"},
        {0x0012004D, "JcidParagraphStyleObject"},
    };
    auto it = names.find(static_cast<uint32_t>(jcid));
    return it != names.end() ? it->second : std::string();
}

}  // namespace Korvanth::MSONE
