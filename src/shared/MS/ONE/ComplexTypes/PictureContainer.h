#pragma once
// Picture containers name a file of the section's file data store (or a
// linked file) and its extension. The values are not properties of the
// object: they travel in its additional properties "LinkedFile",
// "EmbeddedFile" and "Extension" as UTF-16LE text, which the store turns into
// the object's file reference. Sections of the 2007 layout keep the picture
// bytes in the container itself; such a container names its picture by a
// GUID derived from its own identifier and lends the bytes to the store's
// picture cache.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/MS/ONE/Generated/JcidPictureContainer14Generated.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

// The three values of a file-reference object, as the additional properties
// hold them. Entries that are missing stay unset.
struct FileReferenceValues {
    bool hasLinkedFile = false;
    bool hasEmbeddedFile = false;
    bool hasExtension = false;
    String linkedFile;
    UUID embeddedFile;
    String extension;
};

// Decodes the entries present (a GUID text that does not parse gives the
// nil GUID).
FileReferenceValues read_file_reference(const std::map<std::string, std::vector<uint8_t>>& additional);
// Writes every non-empty value over its entry ("EmbeddedFile" as the braced,
// lower-case hyphenated GUID); empty values leave their entries alone.
void write_file_reference(std::map<std::string, std::vector<uint8_t>>& additional, const String& linkedFile,
                          const UUID& embeddedFile, const String& extension);

class JcidPictureContainer14 : public JcidPictureContainer14Generated {
public:
    JcidPictureContainer14();
    ~JcidPictureContainer14() override;

    int newer(FormatObject*) override { return 2; }
    void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override;
    // Sets the values again from the additional properties, the stored GUID
    // replaced through `remap` when it is a key. The result counts as a change.
    void ApplyAdditionalProperties(std::map<UUID, UUID>& remap) override;
    void GetProperties(PropertyList& list) override;
    bool HasOidReferences() const override { return false; }

protected:
    void SetFromAdditionalProperties(const std::map<UUID, UUID>* remap);
};

class JcidPictureContainer13 : public JcidPictureContainer14 {
public:
    JcidPictureContainer13();
    ~JcidPictureContainer13() override;

    // Names the picture by the GUID derived from the object's identifier and
    // records the object's data block in the store's picture cache. The
    // container stays new, so a save writes it as a file reference.
    void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) override;
};

// The GUID of the picture in the file data store: the linked file's text
// parsed as a GUID when there is one (nil when it is not a GUID), otherwise
// the embedded file.
UUID embedded_id(const JcidPictureContainer14& container);

}  // namespace Korvanth::MSONE
