#pragma once
// Base of the file data declarations: objects whose data is a file, named by
// a FileDataReference text and an extension. Both strings are mirrored in the
// node's additional properties "LinkedFile", "EmbeddedFile", "InvalidFile"
// and "Extension", through which the object layer reads and changes them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"

namespace Korvanth::MSONESTORE {

class FileRefObjectSpaceObjectFileNode : public ObjectSpaceObjectFileNode {
public:
    static constexpr const char* PROP_LINKED_FILE = "LinkedFile";
    static constexpr const char* PROP_EMBEDDED_FILE = "EmbeddedFile";
    static constexpr const char* PROP_INVALID_FILE = "InvalidFile";
    static constexpr const char* PROP_EXTENSION = "Extension";

    using ObjectSpaceObjectFileNode::ObjectSpaceObjectFileNode;

    JCID GetJCID() const override { return jcid; }
    UUIDex GetOID() const override { return oid.GetExtendedGuid(); }
    std::shared_ptr<FileNodeChunkReference> GetPropSetRef() const override { return nullptr; }
    bool HasOidReferences() const override { return false; }
    bool HasOsidReferences() const override { return false; }

    const UUID& GetEmbeddedFile() const { return embeddedFile; }

    // File strings to the map (after reading); names already present keep
    // their values.
    void WriteAdditionalProperties();
    // The map to the file strings (before writing); an empty map changes
    // nothing.
    void ReadAdditionalProperties();

    CompactID oid;
    JCID jcid;
    // UTF-16LE as stored.
    std::vector<uint8_t> FileDataReference;
    std::vector<uint8_t> Extension;
    UUID embeddedFile;
};

// Adds the additional properties that file strings give (UTF-16LE as
// stored) to `out`, as WriteAdditionalProperties does; names already present
// keep their values. `embedded` receives the GUID of an embedded file.
void file_data_additional_properties(const uint8_t* reference, size_t referenceBytes,
                                     const uint8_t* extension, size_t extensionBytes,
                                     FileNode::AdditionalProperties& out, UUID* embedded);

}  // namespace Korvanth::MSONESTORE
