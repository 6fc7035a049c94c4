#pragma once
// Authors of a page: one shared, read-only object per distinct name and
// initials, which outline elements and revision metadata point to when they
// record who created or last changed them. Callers describe an author with
// an AuthorDescriptor; the page's object space finds the equal author or
// makes one from the descriptor.

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/Generated/JcidReadOnlyPersistablePropertyContainerForAuthorGenerated.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONE {

// Who created or last changed a node: a name and initials.
class AuthorDescriptor {
public:
    void SetAuthorName(const String& name) { name_ = name; }
    void SetAuthorInitials(const String& initials) { initials_ = initials; }
    const String& GetAuthorName() const { return name_; }
    const String& GetAuthorInitials() const { return initials_; }

private:
    String name_;
    String initials_;
};

class JcidReadOnlyPersistablePropertyContainerForAuthor
    : public NodeFrame<JcidReadOnlyPersistablePropertyContainerForAuthorGenerated>,
      public IReadOnlyPersistablePropertyContainerForAuthor {
public:
    JcidReadOnlyPersistablePropertyContainerForAuthor() = default;
    FormatObject* AsFormatObject() override { return this; }
    // Shared by every node that names it: never merged, never re-keyed.
    int newer(FormatObject*) override { return 2; }
    bool IsReadOnly() const override { return true; }
    // Name and initials equal as whole strings, code unit by code unit: no
    // case folding, no trimming.
    bool EqualToAuthorDescriptor(const AuthorDescriptor& descriptor) const;
    // Through the setters, so a new author is written with both strings.
    void CopyDataFromAuthorDescriptor(const AuthorDescriptor& descriptor);
};

}  // namespace Korvanth::MSONE
