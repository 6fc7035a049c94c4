#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileRefObjectSpaceObjectFileNode.h"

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

}  // namespace

void FileRefObjectSpaceObjectFileNode::WriteAdditionalProperties() {
    const String text = fromUtf16(FileDataReference);
    const String prefix = text.substr(0, 8).toLower();
    if (prefix.startsWith(PREFIX_FILE)) {
        additionalProperties_.emplace(PROP_LINKED_FILE, toUtf16(text.substr(String(PREFIX_FILE).size())));
    } else if (prefix.startsWith(PREFIX_EMBEDDED)) {
        const String guidText = text.substr(String(PREFIX_EMBEDDED).size());
        embeddedFile = UUID(guidText);
        if (!embeddedFile) KLOG("re_vivuzodo_zid", 1) << "Invalid guid string." << Korvanth::EndL;
        additionalProperties_.emplace(PROP_EMBEDDED_FILE, toUtf16(guidText));
    } else if (prefix.startsWith(PREFIX_INVALID)) {
        additionalProperties_.emplace(PROP_INVALID_FILE, toUtf16(UUID().toString(L"D")));
    }
    additionalProperties_.emplace(PROP_EXTENSION, Extension);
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
