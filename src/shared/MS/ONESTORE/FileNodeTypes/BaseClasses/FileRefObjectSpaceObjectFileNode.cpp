#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileRefObjectSpaceObjectFileNode.h"

#include <algorithm>
#include <string>

#include "shared/utils/Log.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const wchar_t* PREFIX_FILE = L"<file>";
constexpr const wchar_t* PREFIX_EMBEDDED = L"<ifndf>";
constexpr const wchar_t* PREFIX_INVALID = L"<invfdo>";

String fromUtf16(const std::vector<uint8_t>& bytes) {
    return String(CharBuffer<Encoding::UTF16LE>(std::vector<unsigned char>(bytes.begin(), bytes.end())));
}

std::vector<uint8_t> toUtf16(const String& text) {
    const std::vector<unsigned char> bytes = text.toUTFMS();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Texts of plain ASCII (no zero unit) come back from a round trip through
// String unchanged, units for characters: they are taken as they lie, the
// prefix compared without case by its ASCII letters. Anything else goes
// through String.
bool plainAscii(const uint8_t* bytes, size_t count) {
    if (count % 2 != 0) return false;
    for (size_t i = 0; i < count; i += 2)
        if (bytes[i + 1] != 0 || bytes[i] == 0 || bytes[i] > 0x7F) return false;
    return true;
}

bool asciiPrefix(const uint8_t* bytes, size_t count, const wchar_t* prefix) {
    size_t units = 0;
    for (; prefix[units]; ++units) {
        if (2 * units >= count || units >= 8) return false;
        uint8_t unit = bytes[2 * units];
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<uint8_t>(unit - 'A' + 'a');
        if (unit != static_cast<uint8_t>(prefix[units])) return false;
    }
    return true;
}

size_t prefixUnits(const wchar_t* prefix) {
    size_t units = 0;
    while (prefix[units]) ++units;
    return units;
}

// Whether UTF-16LE units of plain ASCII spell a GUID in its hyphenated form,
// braced or not, with a digit other than 0: a text that surely parses to a
// GUID that is not null, so that only the caller who wants the GUID itself
// needs it parsed.
bool surelyValidGuid(const std::vector<uint8_t>& units) {
    const size_t count = units.size() / 2;
    size_t first = 0;
    if (count == 38) {
        if (units[0] != '{' || units[2 * 37] != '}') return false;
        first = 1;
    } else if (count != 36) {
        return false;
    }
    bool nonZero = false;
    for (size_t i = 0; i < 36; ++i) {
        const uint8_t c = units[2 * (first + i)];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
            continue;
        }
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

void parseEmbedded(const String& guidText, UUID* embedded) {
    const UUID guid(guidText);
    if (!guid) KLOG("re_vivuzodo_zid", 1) << "Invalid guid string." << Korvanth::EndL;
    if (embedded) *embedded = guid;
}

}  // namespace

void file_data_additional_properties(const uint8_t* reference, size_t referenceBytes,
                                     const uint8_t* extension, size_t extensionBytes,
                                     FileNode::AdditionalProperties& out, UUID* embedded) {
    using Node = FileRefObjectSpaceObjectFileNode;
    if (plainAscii(reference, referenceBytes)) {
        const auto rest = [&](const wchar_t* prefix) {
            const size_t skip = std::min(referenceBytes, 2 * prefixUnits(prefix));
            return std::vector<uint8_t>(reference + skip, reference + referenceBytes);
        };
        if (asciiPrefix(reference, referenceBytes, PREFIX_FILE)) {
            out.emplace(Node::PROP_LINKED_FILE, rest(PREFIX_FILE));
        } else if (asciiPrefix(reference, referenceBytes, PREFIX_EMBEDDED)) {
            std::vector<uint8_t> guidBytes = rest(PREFIX_EMBEDDED);
            if (embedded || !surelyValidGuid(guidBytes)) {
                std::wstring guidText;
                guidText.reserve(guidBytes.size() / 2);
                for (size_t i = 0; i < guidBytes.size(); i += 2)
                    guidText.push_back(static_cast<wchar_t>(guidBytes[i]));
                parseEmbedded(String(std::move(guidText)), embedded);
            }
            out.emplace(Node::PROP_EMBEDDED_FILE, std::move(guidBytes));
        } else if (asciiPrefix(reference, referenceBytes, PREFIX_INVALID)) {
            out.emplace(Node::PROP_INVALID_FILE, toUtf16(UUID().toString(L"D")));
        }
    } else {
        const String text = fromUtf16(std::vector<uint8_t>(reference, reference + referenceBytes));
        const String prefix = text.substr(0, 8).toLower();
        if (prefix.startsWith(PREFIX_FILE)) {
            out.emplace(Node::PROP_LINKED_FILE, toUtf16(text.substr(String(PREFIX_FILE).size())));
        } else if (prefix.startsWith(PREFIX_EMBEDDED)) {
            const String guidText = text.substr(String(PREFIX_EMBEDDED).size());
            parseEmbedded(guidText, embedded);
            out.emplace(Node::PROP_EMBEDDED_FILE, toUtf16(guidText));
        } else if (prefix.startsWith(PREFIX_INVALID)) {
            out.emplace(Node::PROP_INVALID_FILE, toUtf16(UUID().toString(L"D")));
        }
    }
    out.emplace(Node::PROP_EXTENSION, std::vector<uint8_t>(extension, extension + extensionBytes));
}

void FileRefObjectSpaceObjectFileNode::WriteAdditionalProperties() {
    file_data_additional_properties(FileDataReference.data(), FileDataReference.size(), Extension.data(),
                                    Extension.size(), additionalProperties_, &embeddedFile);
}

void FileRefObjectSpaceObjectFileNode::ReadAdditionalProperties() {
    if (additionalProperties_.empty()) return;
    auto present = [this](const char* name) -> const std::vector<uint8_t>* {
        const auto it = additionalProperties_.find(name);
        return it != additionalProperties_.end() && !it->second.empty() ? &it->second : nullptr;
    };
    auto prefixed = [](const wchar_t* prefix, const std::vector<uint8_t>* value) {
        std::vector<uint8_t> bytes = toUtf16(prefix);
        if (value) bytes.insert(bytes.end(), value->begin(), value->end());
        return bytes;
    };
    if (const auto* linked = present(PROP_LINKED_FILE))
        FileDataReference = prefixed(PREFIX_FILE, linked);
    else if (const auto* embedded = present(PROP_EMBEDDED_FILE))
        FileDataReference = prefixed(PREFIX_EMBEDDED, embedded);
    else if (present(PROP_INVALID_FILE))
        FileDataReference = prefixed(PREFIX_INVALID, nullptr);
    if (const auto* extension = present(PROP_EXTENSION)) Extension = *extension;
}

}  // namespace Korvanth::MSONESTORE
