#pragma once
// Korvanth::Pellvoir::FormatObjectFactory: the OneNote object factory with
// the container's table-of-contents entries in place of OneNote's.

#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"

namespace Korvanth::Pellvoir {

class FormatObjectFactory : public MSONE::FormatObjectFactory {
public:
    using MSONE::FormatObjectFactory::FormatObjectFactory;

    MSONE::FormatObject* CreateFormatObject(const MSONE::TypeInfo& type) override;
};

}  // namespace Korvanth::Pellvoir
