#pragma once
// The format object of a JCID no class knows: it interprets nothing and keeps
// every property, in read order, so the object is written back as it came.

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"

namespace Korvanth::MSONE {

class GenericFormatObject : public FormatObject {
public:
    GenericFormatObject() = default;
    // Cannot tell which of two versions is newer.
    int newer(FormatObject* other) override;
    FormatObject* merge(FormatObject* other, FormatObjectMerger& merger) override;
    void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso) override;
};

}  // namespace Korvanth::MSONE
