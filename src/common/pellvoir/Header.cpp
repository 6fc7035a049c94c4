#include "common/pellvoir/Header.h"

#include <algorithm>
#include <cstring>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/utils/Stream.h"

namespace Korvanth::Pellvoir {

void Header::Write(Korvanth::Stream& stream) {
    std::vector<uint8_t> bytes = _serialize();
    bytes.resize(SIZE, 0);
    std::reverse(bytes.begin(), bytes.end());
    std::memcpy(bytes.data(), MAGIC, MAGIC_SIZE);
    _writeBytes(stream, bytes);
}

void Header::Read(Korvanth::Stream& stream) {
    std::vector<uint8_t> bytes = _readBytes(stream);
    // Without the magic this is no container (a plain revision store read
    // reversed would parse into nonsense): refuse it.
    if (bytes.size() < MAGIC_SIZE || std::memcmp(bytes.data(), MAGIC, MAGIC_SIZE) != 0)
        throw MSONESTORE::DamagedFileError("The file is not a product container");
    // The magic stands where the reversed header has its last reserved
    // bytes, which are zero.
    std::fill(bytes.begin(), bytes.begin() + MAGIC_SIZE, 0);
    std::reverse(bytes.begin(), bytes.end());
    _parse(bytes);
}

String Header::fixPath(const String& path) {
    if (path.empty()) return path;
    static const String blanks(L"\0 \t\n\r\f\v\x03", 8);
    String fixed = path.trim(blanks).toLower();
    static const String toc(L".pyltoc");
    static const String section(L".pyldoc");
    if (fixed.endsWith(toc)) return fixed.substr(0, fixed.size() - toc.size()) + String(L".onetoc2");
    if (fixed.endsWith(section)) return fixed.substr(0, fixed.size() - section.size()) + String(L".one");
    return fixed;
}

void Header::UpdateCRC(const String& path) {
    MSONESTORE::Header::UpdateCRC(fixPath(path));
}

MSONESTORE::OneFileType Header::fileType(const String& path) const {
    return MSONESTORE::Header::fileType(fixPath(path));
}

}  // namespace Korvanth::Pellvoir
