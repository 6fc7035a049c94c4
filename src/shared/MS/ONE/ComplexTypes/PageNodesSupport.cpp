#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"

#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

void log_unbound_child(const char* kind) {
    KLOG(kNodeLogProject, 1) << "Error when building hierarchy for " << kind << EndL;
}

int newer_by_time(const DateTime& mine, const DateTime& theirs) {
    return mine.Subtract(theirs).seconds() > 0 ? 1 : 0;
}

void own_in_object_space(FormatObject& owner, FormatObject* node) {
    if (auto* space = dynamic_cast<ObjectSpace*>(owner.GetObjectSpace())) space->RegisterFormatObject(node);
}

}  // namespace Korvanth::MSONE
