#include "common/pellvoir/TocContainers.h"

#include "common/pellvoir/Constants.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"

namespace Korvanth::Pellvoir::JCID {

namespace {

constexpr uint32_t kFolderChildFilename = 0x1C001D6B;

bool isChildName(const MSONESTORE::PropertyID& property) {
    return (property.GetValue() & 0x7FFFFFFFu) == kFolderChildFilename;
}

String withExtension(const String& name, const String& from, const String& to) {
    return name.substr(0, name.size() - from.size()) + to;
}

// Runs the generated reader, which stores through the virtual setter, with
// the setter passing the name through as read.
class ReadingScope {
public:
    explicit ReadingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ReadingScope() { flag_ = false; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

void PersistablePropertyContainerForTOC::InitProperty(const MSONESTORE::PropertyID& property) {
    if (isChildName(property)) {
        const String name = property.GetAsUnicodeString();
        if (name.endsWith(MSONESTORE::onenote_toc_extension) || name.endsWith(pellary_toc_extension)) {
            SetFolderChildFilename(name.pathNoExt() + pellary_toc_extension);
            return;
        }
    }
    ReadingScope scope(reading_);
    MSONE::JcidPersistablePropertyContainerForTOC::InitProperty(property);
}

String PersistablePropertyContainerForTOC::GetFolderChildFilename() const {
    const String stored = MSONE::JcidPersistablePropertyContainerForTOC::GetFolderChildFilename();
    if (stored.endsWith(MSONESTORE::onenote_toc_extension))
        return withExtension(stored, MSONESTORE::onenote_toc_extension, pellary_toc_extension);
    return stored;
}

void PersistablePropertyContainerForTOC::SetFolderChildFilename(String value) {
    if (!reading_ && value.endsWith(pellary_toc_extension))
        value = withExtension(value, pellary_toc_extension, MSONESTORE::onenote_toc_extension);
    MSONE::JcidPersistablePropertyContainerForTOC::SetFolderChildFilename(std::move(value));
}

void PersistablePropertyContainerForTOCSection::InitProperty(const MSONESTORE::PropertyID& property) {
    if (isChildName(property)) {
        const String name = property.GetAsUnicodeString();
        if (name.endsWith(MSONESTORE::onenote_section_extension)) {
            SetFolderChildFilename(
                withExtension(name, MSONESTORE::onenote_section_extension, pellary_section_extension));
            return;
        }
    }
    ReadingScope scope(reading_);
    MSONE::JcidPersistablePropertyContainerForTOCSection::InitProperty(property);
}

String PersistablePropertyContainerForTOCSection::GetFolderChildFilename() const {
    const String stored = MSONE::JcidPersistablePropertyContainerForTOCSection::GetFolderChildFilename();
    if (stored.endsWith(MSONESTORE::onenote_section_extension))
        return withExtension(stored, MSONESTORE::onenote_section_extension, pellary_section_extension);
    return stored;
}

void PersistablePropertyContainerForTOCSection::SetFolderChildFilename(String value) {
    if (!reading_ && value.endsWith(pellary_section_extension))
        value = withExtension(value, pellary_section_extension, MSONESTORE::onenote_section_extension);
    MSONE::JcidPersistablePropertyContainerForTOCSection::SetFolderChildFilename(std::move(value));
}

}  // namespace Korvanth::Pellvoir::JCID
