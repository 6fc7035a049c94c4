// Hand-written parts of the outline element: the collapse flag and the byte
// that stores it.

#include "shared/MS/ONE/Generated/JcidOutlineElementNodeGenerated.h"

namespace Korvanth::MSONE {

namespace {
constexpr uint64_t kCollapsedBit = uint64_t{1} << 20;
constexpr uint64_t kCollapseByteBit = uint64_t{1} << 21;
}  // namespace

void JcidOutlineElementNodeGenerated::ReadAreOutlineElementChildrenCollapsed() {
    SetAreOutlineElementChildrenCollapsed(m_CollapseByte != 0);
}

// A changed flag reaches the file: the byte becomes 0 when the children are
// expanded, and keeps its stored non-zero value (or 1) when they are collapsed.
void JcidOutlineElementNodeGenerated::PrepareWrite() {
    if (!_changed(kCollapsedBit)) return;
    const uint8_t wanted =
        m_AreOutlineElementChildrenCollapsed ? (m_CollapseByte != 0 ? m_CollapseByte : 1) : 0;
    if (wanted != m_CollapseByte || !_notEmpty(kCollapseByteBit)) {
        m_CollapseByte = wanted;
        _setFieldMask(kCollapseByteBit);
    }
}

}  // namespace Korvanth::MSONE
