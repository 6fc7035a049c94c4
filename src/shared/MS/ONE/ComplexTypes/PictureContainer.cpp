#include "shared/MS/ONE/ComplexTypes/PictureContainer.h"

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/Utils/PictureCache.h"

namespace Korvanth::MSONE {

namespace {

constexpr const char* kLinkedFile = "LinkedFile";
constexpr const char* kEmbeddedFile = "EmbeddedFile";
constexpr const char* kExtension = "Extension";

String fromUtf16(const std::vector<uint8_t>& bytes) {
    return String(CharBuffer<Encoding::UTF16LE>(std::vector<unsigned char>(bytes.begin(), bytes.end())));
}

std::vector<uint8_t> toUtf16(const String& text) {
    const std::vector<unsigned char> bytes = text.toUTFMS();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

FileReferenceValues read_file_reference(const std::map<std::string, std::vector<uint8_t>>& additional) {
    FileReferenceValues values;
    if (auto it = additional.find(kLinkedFile); it != additional.end()) {
        values.hasLinkedFile = true;
        values.linkedFile = fromUtf16(it->second);
    }
    if (auto it = additional.find(kEmbeddedFile); it != additional.end()) {
        values.hasEmbeddedFile = true;
        values.embeddedFile = UUID(fromUtf16(it->second));
    }
    if (auto it = additional.find(kExtension); it != additional.end()) {
        values.hasExtension = true;
        values.extension = fromUtf16(it->second);
    }
    return values;
}

void write_file_reference(std::map<std::string, std::vector<uint8_t>>& additional, const String& linkedFile,
                          const UUID& embeddedFile, const String& extension) {
    if (!linkedFile.empty()) additional[kLinkedFile] = toUtf16(linkedFile);
    if (embeddedFile) additional[kEmbeddedFile] = toUtf16(String(L"{") + embeddedFile.toString(L"D") + L"}");
    if (!extension.empty()) additional[kExtension] = toUtf16(extension);
}

// --- picture container 14 ------------------------------------------------------------

JcidPictureContainer14::JcidPictureContainer14() = default;
JcidPictureContainer14::~JcidPictureContainer14() = default;

void JcidPictureContainer14::SetFromAdditionalProperties(const std::map<UUID, UUID>* remap) {
    const FileReferenceValues values = read_file_reference(additionalProperties);
    if (values.hasLinkedFile) SetLinkedFile(values.linkedFile);
    if (values.hasEmbeddedFile) {
        UUID guid = values.embeddedFile;
        if (remap != nullptr) {
            if (auto it = remap->find(guid); it != remap->end()) guid = it->second;
        }
        SetEmbeddedFile(guid);
    }
    if (values.hasExtension) SetExtension(values.extension);
}

void JcidPictureContainer14::ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) {
    JcidPictureContainer14Generated::ReadObjectSpaceObject(object);
    MarkWrited();
    SetFromAdditionalProperties(nullptr);
    AcceptChanges();
}

void JcidPictureContainer14::ApplyAdditionalProperties(std::map<UUID, UUID>& remap) {
    SetFromAdditionalProperties(&remap);
}

void JcidPictureContainer14::GetProperties(PropertyList& list) {
    write_file_reference(additionalProperties, GetLinkedFile(), GetEmbeddedFile(), GetExtension());
    JcidPictureContainer14Generated::GetProperties(list);
}

UUID embedded_id(const JcidPictureContainer14& container) {
    if (!container.GetLinkedFile().empty()) return UUID(container.GetLinkedFile());
    return container.GetEmbeddedFile();
}

// --- picture container 13 ------------------------------------------------------------

JcidPictureContainer13::JcidPictureContainer13() = default;
JcidPictureContainer13::~JcidPictureContainer13() = default;

void JcidPictureContainer13::ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> object) {
    if (!object) return;
    ReadObjectSpaceObjectBaseProps(object);
    const UUID guid = GetOid().EncryptAsGuid();
    SetEmbeddedFile(guid);
    // The cache belongs to the store the object was read from.
    if (auto* existing = dynamic_cast<MSONESTORE::ObjectSpaceObjectExisting*>(object.get())) {
        if (auto block = existing->GetRefToPropertySet())
            existing->GetStream().pictureCache().Insert(guid, block);
    }
}

}  // namespace Korvanth::MSONE
