#include "shared/MS/ONESTORE/FileStructure/Header.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

const UUID Header::FILETYPE_ONE = UUID::Parse("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
const UUID Header::FILETYPE_ONETOC2 = UUID::Parse("{43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}");
const UUID Header::FILEFORMAT_FSSHTTP = UUID::Parse("{638DE92F-A6D4-4BC1-9A36-B3FC2511A5B7}");
const UUID Header::FILEFORMAT_ONENOTE = UUID::Parse("{109ADD3F-911B-49F5-A5D0-1791EDC8AED8}");

namespace {

constexpr size_t RESERVED_OFFSET = 296;
constexpr size_t RESERVED_SIZE = Header::SIZE - RESERVED_OFFSET;  // 728

// Little-endian field access on the 1024 header bytes; every offset used
// lies inside them.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint8_t u8() { return bytes_[pos_++]; }
    uint32_t u32() {
        uint32_t v = BitConverter::ToUInt32(&bytes_, static_cast<int>(pos_));
        pos_ += 4;
        return v;
    }
    uint64_t u64() {
        uint64_t v = BitConverter::ToUInt64(&bytes_, static_cast<int>(pos_));
        pos_ += 8;
        return v;
    }
    UUID guid() {
        UUID g(Buffer(bytes_.data() + pos_, 16));
        pos_ += 16;
        return g;
    }
    FileChunkReference32 fcr32() {
        uint64_t position = u32();
        uint64_t size = u32();
        return FileChunkReference32(position, size);
    }
    FileChunkReference64x32 fcr64x32() {
        uint64_t position = u64();
        uint64_t size = u32();
        return FileChunkReference64x32(position, size);
    }
    size_t position() const { return pos_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void guid(const UUID& g) {
        Buffer b = g.toBuffer();
        out_.insert(out_.end(), b.bytes(), b.bytes() + b.size());
    }
    // A 32-bit reference keeps the low halves of its values, as the format
    // has room for nothing more.
    void fcr32(const FileNodeChunkReference& r) {
        u32(static_cast<uint32_t>(r.GetPosition()));
        u32(static_cast<uint32_t>(r.GetSize()));
    }
    void fcr64x32(const FileNodeChunkReference& r) {
        u64(r.GetPosition());
        u32(static_cast<uint32_t>(r.GetSize()));
    }

private:
    std::vector<uint8_t>& out_;
};

std::shared_ptr<FileChunkReference64x32> nilRef64() {
    return std::make_shared<FileChunkReference64x32>();
}

std::shared_ptr<FileChunkReference64x32> copyRef64(const std::shared_ptr<FileChunkReference64x32>& r) {
    return r ? std::make_shared<FileChunkReference64x32>(*r) : nullptr;
}

}  // namespace

Header::Header()
    : guidFileFormat(FILEFORMAT_ONENOTE),
      fcrHashedChunkList(nilRef64()),
      fcrTransactionLog(nilRef64()),
      fcrFileNodeListRoot(nilRef64()),
      fcrDebugLog(0, 0),
      fcrAllocVerificationFreeChunkList(0, 0),
      rgbReserved(RESERVED_SIZE, 0) {}

// A copy gets chunk references of its own, so that moving one header's list
// never moves the other's.
Header::Header(const Header& other) {
    *this = other;
}

Header& Header::operator=(const Header& other) {
    if (this == &other) return *this;
    guidFileType = other.guidFileType;
    guidFile = other.guidFile;
    guidLegacyFileVersion = other.guidLegacyFileVersion;
    guidFileFormat = other.guidFileFormat;
    ffvLastCodeThatWroteToThisFile = other.ffvLastCodeThatWroteToThisFile;
    ffvOldestCodeThatHasWrittenToThisFile = other.ffvOldestCodeThatHasWrittenToThisFile;
    ffvNewestCodeThatHasWrittenToThisFile = other.ffvNewestCodeThatHasWrittenToThisFile;
    ffvOldestCodeThatMayReadThisFile = other.ffvOldestCodeThatMayReadThisFile;
    fcrLegacyFreeChunkList = other.fcrLegacyFreeChunkList;
    fcrLegacyTransactionLog = other.fcrLegacyTransactionLog;
    cTransactionsInLog = other.cTransactionsInLog;
    cbLegacyExpectedFileLength = other.cbLegacyExpectedFileLength;
    rgbPlaceholder = other.rgbPlaceholder;
    fcrLegacyFileNodeListRoot = other.fcrLegacyFileNodeListRoot;
    cbLegacyFreeSpaceInFreeChunkList = other.cbLegacyFreeSpaceInFreeChunkList;
    fNeedsDefrag = other.fNeedsDefrag;
    fRepairedFile = other.fRepairedFile;
    fNeedsGarbageCollect = other.fNeedsGarbageCollect;
    fHasNoEmbeddedFileObjects = other.fHasNoEmbeddedFileObjects;
    guidAncestor = other.guidAncestor;
    crcName = other.crcName;
    fcrHashedChunkList = copyRef64(other.fcrHashedChunkList);
    fcrTransactionLog = copyRef64(other.fcrTransactionLog);
    fcrFileNodeListRoot = copyRef64(other.fcrFileNodeListRoot);
    fcrFreeChunkList = other.fcrFreeChunkList;
    cbExpectedFileLength = other.cbExpectedFileLength;
    cbFreeSpaceInFreeChunkList = other.cbFreeSpaceInFreeChunkList;
    guidFileVersion = other.guidFileVersion;
    nFileVersionGeneration = other.nFileVersionGeneration;
    guidDenyReadFileVersion = other.guidDenyReadFileVersion;
    grfDebugLogFlags = other.grfDebugLogFlags;
    fcrDebugLog = other.fcrDebugLog;
    fcrAllocVerificationFreeChunkList = other.fcrAllocVerificationFreeChunkList;
    bnCreated = other.bnCreated;
    bnLastWroteToThisFile = other.bnLastWroteToThisFile;
    bnOldestWritten = other.bnOldestWritten;
    bnNewestWritten = other.bnNewestWritten;
    rgbReserved = other.rgbReserved;
    return *this;
}

void Header::Init(const String& path, const UUID& fileType_, const UUID& file, const UUID& ancestor) {
    UUID type = fileType_;
    if (!type) type = fileType(path) == OneFileTypeSection ? FILETYPE_ONE : FILETYPE_ONETOC2;
    guidFileType = type;
    guidFile = file;
    guidAncestor = ancestor;
    const uint32_t ffv = guidFileType == FILETYPE_ONE ? FFV_2010 : FFV_2007;
    ffvLastCodeThatWroteToThisFile = ffv;
    ffvOldestCodeThatHasWrittenToThisFile = ffv;
    ffvNewestCodeThatHasWrittenToThisFile = ffv;
    ffvOldestCodeThatMayReadThisFile = ffv;
    freshVersions();
    UpdateCRC(path);
}

// Every store opens with a new header that reading then fills in, so the
// version GUIDs of a new file are drawn only when it is set up: reading
// never draws random bytes.
void Header::freshVersions() {
    if (!guidFileVersion) guidFileVersion = UUID::Create();
    if (!guidDenyReadFileVersion) guidDenyReadFileVersion = UUID::Create();
}

std::vector<uint8_t> Header::_serialize() const {
    std::vector<uint8_t> out;
    out.reserve(SIZE);
    Writer w(out);
    w.guid(guidFileType);
    w.guid(guidFile);
    w.guid(guidLegacyFileVersion);
    w.guid(guidFileFormat);
    w.u32(ffvLastCodeThatWroteToThisFile);
    w.u32(ffvOldestCodeThatHasWrittenToThisFile);
    w.u32(ffvNewestCodeThatHasWrittenToThisFile);
    w.u32(ffvOldestCodeThatMayReadThisFile);
    w.fcr32(fcrLegacyFreeChunkList);
    w.fcr32(fcrLegacyTransactionLog);
    w.u32(cTransactionsInLog);
    w.u32(cbLegacyExpectedFileLength);
    w.u64(rgbPlaceholder);
    w.fcr32(fcrLegacyFileNodeListRoot);
    w.u32(cbLegacyFreeSpaceInFreeChunkList);
    w.u8(fNeedsDefrag);
    w.u8(fRepairedFile);
    w.u8(fNeedsGarbageCollect);
    w.u8(fHasNoEmbeddedFileObjects);
    w.guid(guidAncestor);
    w.u32(crcName);
    const FileChunkReference64x32 nil;
    w.fcr64x32(fcrHashedChunkList ? *fcrHashedChunkList : nil);
    w.fcr64x32(fcrTransactionLog ? *fcrTransactionLog : nil);
    w.fcr64x32(fcrFileNodeListRoot ? *fcrFileNodeListRoot : nil);
    w.fcr64x32(fcrFreeChunkList);
    w.u64(cbExpectedFileLength);
    w.u64(cbFreeSpaceInFreeChunkList);
    w.guid(guidFileVersion);
    w.u64(nFileVersionGeneration);
    w.guid(guidDenyReadFileVersion);
    w.u32(grfDebugLogFlags);
    w.fcr64x32(fcrDebugLog);
    w.fcr64x32(fcrAllocVerificationFreeChunkList);
    w.u32(bnCreated);
    w.u32(bnLastWroteToThisFile);
    w.u32(bnOldestWritten);
    w.u32(bnNewestWritten);
    // The reserved area is always 728 bytes on disk, whatever it holds in
    // memory.
    for (size_t i = 0; i < RESERVED_SIZE; ++i) out.push_back(i < rgbReserved.size() ? rgbReserved[i] : 0);
    return out;
}

void Header::_parse(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < SIZE) throw DamagedFileError("The revision-store header is truncated");
    Reader r(bytes);
    guidFileType = r.guid();
    guidFile = r.guid();
    guidLegacyFileVersion = r.guid();
    guidFileFormat = r.guid();
    ffvLastCodeThatWroteToThisFile = r.u32();
    ffvOldestCodeThatHasWrittenToThisFile = r.u32();
    ffvNewestCodeThatHasWrittenToThisFile = r.u32();
    ffvOldestCodeThatMayReadThisFile = r.u32();
    fcrLegacyFreeChunkList = r.fcr32();
    fcrLegacyTransactionLog = r.fcr32();
    cTransactionsInLog = r.u32();
    cbLegacyExpectedFileLength = r.u32();
    rgbPlaceholder = r.u64();
    fcrLegacyFileNodeListRoot = r.fcr32();
    cbLegacyFreeSpaceInFreeChunkList = r.u32();
    fNeedsDefrag = r.u8();
    fRepairedFile = r.u8();
    fNeedsGarbageCollect = r.u8();
    fHasNoEmbeddedFileObjects = r.u8();
    guidAncestor = r.guid();
    crcName = r.u32();
    fcrHashedChunkList = std::make_shared<FileChunkReference64x32>(r.fcr64x32());
    fcrTransactionLog = std::make_shared<FileChunkReference64x32>(r.fcr64x32());
    fcrFileNodeListRoot = std::make_shared<FileChunkReference64x32>(r.fcr64x32());
    fcrFreeChunkList = r.fcr64x32();
    cbExpectedFileLength = r.u64();
    cbFreeSpaceInFreeChunkList = r.u64();
    guidFileVersion = r.guid();
    nFileVersionGeneration = r.u64();
    guidDenyReadFileVersion = r.guid();
    grfDebugLogFlags = r.u32();
    fcrDebugLog = r.fcr64x32();
    fcrAllocVerificationFreeChunkList = r.fcr64x32();
    bnCreated = r.u32();
    bnLastWroteToThisFile = r.u32();
    bnOldestWritten = r.u32();
    bnNewestWritten = r.u32();
    rgbReserved.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.position()),
                       bytes.begin() + static_cast<std::ptrdiff_t>(SIZE));
}

std::vector<uint8_t> Header::_readBytes(Stream& stream) {
    const long long position = stream.Position();
    const long long length = stream.Length();
    if (position < 0 || length - position < static_cast<long long>(SIZE))
        throw DamagedFileError("The revision-store header is truncated");
    std::vector<uint8_t> bytes;
    bytes.reserve(SIZE);
    if (stream.Read(bytes, 0, static_cast<int>(SIZE)) != static_cast<int>(SIZE))
        throw DamagedFileError("The revision-store header is truncated");
    return bytes;
}

void Header::_writeBytes(Stream& stream, const std::vector<uint8_t>& bytes) {
    const long long position = stream.Position();
    stream.Seek(0, SeekOriginBegin);
    stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
    stream.Flush();
    stream.Seek(position, SeekOriginBegin);
}

void Header::Write(Stream& stream) {
    _writeBytes(stream, _serialize());
}

void Header::Read(Stream& stream) {
    _parse(_readBytes(stream));
}

void Header::Write(Stream& stream, uint32_t cTransactions, uint64_t cbExpected, bool newDenyRead) {
    if (cTransactions != 0) cTransactionsInLog = cTransactions;
    if (cbExpected != 0) cbExpectedFileLength = cbExpected;
    if (newDenyRead) {
        guidDenyReadFileVersion = UUID::Create();
        guidFileVersion = UUID::Create();
    } else if (cTransactions != 0) {
        guidFileVersion = UUID::Create();
    }
    ++nFileVersionGeneration;
    Write(stream);
}

void Header::UpdateCRC(const String& path) {
    String name;
    switch (fileType(path)) {
        case OneFileTypeSection:
            name = path.pathFileName();
            break;
        case OneFileTypeToc:
            // A table of contents is named after its notebook's folder.
            name = path.pathParentDir().pathFileName();
            break;
        default:
            break;
    }
    std::vector<uint8_t> bytes = name.toUTFMS();
    bytes.push_back(0);
    bytes.push_back(0);
    // The name checksum is CRC32c in every kind of file.
    crcName = CrcAlgFactory::getCrc32C()->GenerateCrc(&bytes);
}

OneFileType Header::fileType(const String& name) const {
    if (!name.empty()) {
        static const String blanks(L"\0\x03\t\n\v\f\r ", 8);
        const String n = name.trim(blanks).toLower();
        if (n.endsWith(String(L".onetoc2"))) return OneFileTypeToc;
        if (n.endsWith(String(L".one"))) return OneFileTypeSection;
        return OneFileTypeUnknown;
    }
    if (guidFileType == FILETYPE_ONETOC2) return OneFileTypeToc;
    if (guidFileType != FILETYPE_ONE) return OneFileTypeUnknown;
    return guidFileFormat == FILEFORMAT_FSSHTTP ? OneFileTypeFSSHTTP : OneFileTypeSection;
}

FileVersion Header::fileVersion() const {
    switch (ffvLastCodeThatWroteToThisFile) {
        case FFV_2010:
            return FileVersion2010;
        case FFV_2007:
            return FileVersion2007;
        default:
            return FileVersionUnknown;
    }
}

bool Header::is2007() const {
    return ffvLastCodeThatWroteToThisFile == FFV_2007;
}

bool Header::isSection2010() const {
    return fileType(String()) == OneFileTypeSection && fileVersion() == FileVersion2010;
}

}  // namespace Korvanth::MSONESTORE
