#include "shared/MS/ONE/Generated/AccessorSupport.h"

#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

namespace Korvanth::MSONE {

bool text_written_alike(const MSONESTORE::PropertyID& stored, const String& text, bool unicode) {
    const auto* before = stored.GetAsDataView();
    if (!before) return false;
    MSONESTORE::PropertyID probe(stored.GetValue());
    if (unicode)
        probe.SetAsUnicodeString(text);
    else
        probe.SetAsASCIIString(text);
    const auto* after = probe.GetAsDataView();
    return after && after->View() == before->View();
}

}  // namespace Korvanth::MSONE
