#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"

#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"

namespace Korvanth::MSONE {

int GenericFormatObject::newer(FormatObject*) {
    return 2;
}

FormatObject* GenericFormatObject::merge(FormatObject*, FormatObjectMerger&) {
    return nullptr;
}

void GenericFormatObject::ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso) {
    FormatObject::ReadObjectSpaceObject(oso);
    MSONESTORE::ObjectSpaceObjectFetcher loaded(*oso);
    otherProperties = oso->GetProperties();
}

}  // namespace Korvanth::MSONE
