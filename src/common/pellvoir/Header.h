#pragma once
// Korvanth::Pellvoir::Header: the header of the product container. The
// container keeps the revision-store structure and stores only its 1024-byte
// header differently: byte-reversed, with the ASCII magic "pellvoir" in its
// first eight bytes. File names in the container's extensions (.pyldoc,
// .pyltoc) are judged as their OneNote counterparts (.one, .onetoc2).

#include "shared/MS/ONESTORE/FileStructure/Header.h"

namespace Korvanth::Pellvoir {

class Header : public MSONESTORE::Header {
public:
    static constexpr const char MAGIC[] = "pellvoir";
    static constexpr size_t MAGIC_SIZE = 8;

    using MSONESTORE::Header::Write;

    void Write(Korvanth::Stream& stream) override;
    // Throws DamagedFileError when the first eight bytes are not the magic.
    void Read(Korvanth::Stream& stream) override;
    void UpdateCRC(const String& path) override;
    MSONESTORE::OneFileType fileType(const String& path) const override;

    // Trimmed, lower-cased, with ".pyltoc" turned into ".onetoc2" and
    // ".pyldoc" into ".one"; an empty path stays empty.
    static String fixPath(const String& path);
};

}  // namespace Korvanth::Pellvoir
