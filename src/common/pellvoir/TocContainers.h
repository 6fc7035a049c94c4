#pragma once
// Table-of-contents entries of the product container. The file keeps every
// child name in OneNote's form (".one", ".onetoc2"), so that a container
// table of contents converts to OneNote and back without renaming; the rest
// of the system sees and sets the container's names (".pyldoc", ".pyltoc").
// Names of other kinds (section-group folders) pass through unchanged.

#include <memory>

#include "shared/MS/ONE/ComplexTypes/TocContainers.h"

namespace Korvanth::Pellvoir::JCID {

class PersistablePropertyContainerForTOC : public MSONE::JcidPersistablePropertyContainerForTOC {
public:
    PersistablePropertyContainerForTOC() = default;
    explicit PersistablePropertyContainerForTOC(std::shared_ptr<MSONE::IFormatObjectFactory> factory)
        : MSONE::JcidPersistablePropertyContainerForTOC(std::move(factory)) {}

    // A child table of contents read as "X.onetoc2" or "X.pyltoc" is kept as
    // "X.onetoc2"; any other name (a folder has no extension) is kept as read.
    void InitProperty(const MSONESTORE::PropertyID& property) override;
    String GetFolderChildFilename() const override;
    void SetFolderChildFilename(String value) override;

private:
    bool reading_ = false;
};

class PersistablePropertyContainerForTOCSection
    : public MSONE::JcidPersistablePropertyContainerForTOCSection {
public:
    // "X.one" as read is shown as "X.pyldoc"; other names are kept as read.
    void InitProperty(const MSONESTORE::PropertyID& property) override;
    String GetFolderChildFilename() const override;
    void SetFolderChildFilename(String value) override;

private:
    bool reading_ = false;
};

}  // namespace Korvanth::Pellvoir::JCID
