#include "common/pellvoir/FormatObjectFactory.h"

#include "common/pellvoir/TocContainers.h"

namespace Korvanth::Pellvoir {

MSONE::FormatObject* FormatObjectFactory::CreateFormatObject(const MSONE::TypeInfo& type) {
    if (type == typeid(MSONE::JcidPersistablePropertyContainerForTOC))
        return new JCID::PersistablePropertyContainerForTOC(shared_from_this());
    if (type == typeid(MSONE::JcidPersistablePropertyContainerForTOCSection))
        return new JCID::PersistablePropertyContainerForTOCSection();
    return MSONE::FormatObjectFactory::CreateFormatObject(type);
}

}  // namespace Korvanth::Pellvoir
