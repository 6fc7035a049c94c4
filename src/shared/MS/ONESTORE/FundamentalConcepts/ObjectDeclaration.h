#pragma once
// The two bodies that declare an object in a file node
// ([MS-ONESTORE] ObjectDeclaration2Body, ObjectDeclarationWithRefCountBody).

#include <cstdint>
#include <memory>

#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class GlobalIdentificationTable;

// oid (4), jcid (4), flags (1): 9 bytes.
class ObjectDeclaration2Body {
public:
    static constexpr uint32_t SIZE = 9;

    ObjectDeclaration2Body() = default;

    // The oid resolves through `git` as it is read.
    void Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> git);
    void Write(Stream& stream) const;

    CompactID oid;
    JCID jcid;
    bool fHasOidReferences = false;
    bool fHasOsidReferences = false;
};

// oid (4), a word of jci (10 bits), odcs (4 bits) and the two flags, 2 zero
// bytes: 10 bytes.
class ObjectDeclarationWithRefCountBody {
public:
    static constexpr uint32_t SIZE = 10;
    static constexpr uint16_t MAX_JCI = 0x3FF;
    static constexpr uint16_t MAX_ODCS = 0xF;
    // odcs of encrypted object data.
    static constexpr uint16_t ODCS_ENCRYPTED = 2;

    ObjectDeclarationWithRefCountBody() = default;

    void Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> git);
    // Throws std::runtime_error when jci or odcs do not fit their bits.
    void Write(Stream& stream) const;

    bool IsEncrypted() const { return odcs == ODCS_ENCRYPTED; }
    // The JCID of jci with IsPropertySet only.
    JCID GetJCID() const { return JCID::CreateWithIndex(jci); }

    CompactID oid;
    uint16_t jci = 0;
    uint16_t odcs = 0;
    bool fHasOidReferences = false;
    bool fHasOsidReferences = false;
};

}  // namespace Korvanth::MSONESTORE
