#include "shared/MS/ONE/ComplexTypes/ElementChildNodesContainer.h"

namespace Korvanth::MSONE {

std::function<void()> ElementChildNodesContainer::DeleteChildElementNode(const UUIDex&) {
    return {};
}

void ElementChildNodesContainer::InsertOutlineElementIDAfter(const UUIDex&, const UUIDex&) {}

IChildNodeOfOutline* ElementChildNodesContainer::AsChildOfOutline() {
    return dynamic_cast<IChildNodeOfOutline*>(this);
}

}  // namespace Korvanth::MSONE
