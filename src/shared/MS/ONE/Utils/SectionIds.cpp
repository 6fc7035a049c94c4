#include "shared/MS/ONE/Utils/SectionIds.h"

#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

namespace Korvanth::MSONE {

MSONESTORE::IdSource ids_src_section(MSONESTORE::StreamOS& stream) {
    return ids_src_section(stream, MSONESTORE::ids_src());
}

MSONESTORE::IdSource ids_src_section(MSONESTORE::StreamOS& stream, MSONESTORE::IdSource base) {
    auto map = std::make_shared<std::map<UUID, UUID>>();
    for (const UUIDex& osid : MSONESTORE::copy_osids(stream)) {
        const UUID& old = osid.ID();
        auto found = map->find(old);
        const UUID fresh = found != map->end() ? found->second : base(old);
        (*map)[old] = fresh;
        // The page's metadata in the section is named after the page: give
        // it the name derived from the page's new identifier.
        (*map)[JcidPageMetaData::CreatePageMetaGuid(UUIDex(old, 0)).ID()] =
            JcidPageMetaData::CreatePageMetaGuid(UUIDex(fresh, 0)).ID();
    }
    return MSONESTORE::ids_src(map, std::move(base));
}

}  // namespace Korvanth::MSONE
