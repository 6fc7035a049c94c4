#include "shared/MS/ONE/ComplexTypes/Author.h"

namespace Korvanth::MSONE {

bool JcidReadOnlyPersistablePropertyContainerForAuthor::EqualToAuthorDescriptor(
    const AuthorDescriptor& descriptor) const {
    if (GetAuthor() != descriptor.GetAuthorName()) return false;
    return GetAuthorInitials() == descriptor.GetAuthorInitials();
}

void JcidReadOnlyPersistablePropertyContainerForAuthor::CopyDataFromAuthorDescriptor(
    const AuthorDescriptor& descriptor) {
    SetAuthor(descriptor.GetAuthorName());
    SetAuthorInitials(descriptor.GetAuthorInitials());
}

}  // namespace Korvanth::MSONE
