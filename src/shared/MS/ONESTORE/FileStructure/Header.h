#pragma once
// Korvanth::MSONESTORE::Header: the 1024-byte [MS-ONESTORE] header at the
// start of every revision-store file. It says which kind of file this is (a
// section or a table of contents, of file version 1 or 2), where the root
// file node list, the transaction log and the hashed chunk list are, and how
// many transactions the log holds.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

enum OneFileType : int {
    OneFileTypeUnknown = 0,
    OneFileTypeSection = 1,  // .one
    OneFileTypeToc = 2,      // .onetoc2
    OneFileTypeFSSHTTP = 3,  // a section in the FSSHTTP alternative packaging
};

enum FileVersion : int {
    FileVersionUnknown = 0,
    FileVersion2007 = 1,  // format code 0x1B
    FileVersion2010 = 2,  // format code 0x2A
};

class Header {
public:
    using Ptr = std::shared_ptr<Header>;

    static constexpr uint32_t SIZE = 1024;
    static constexpr uint32_t FFV_2007 = 0x1B;
    static constexpr uint32_t FFV_2010 = 0x2A;
    static constexpr uint32_t BUILD_NUMBER = 0x0FA17884;

    static const UUID FILETYPE_ONE;
    static const UUID FILETYPE_ONETOC2;
    static const UUID FILEFORMAT_FSSHTTP;
    static const UUID FILEFORMAT_ONENOTE;

    // A new header: nil references, generation 1, no file identity until
    // Init. guidFileVersion and guidDenyReadFileVersion are drawn by Init,
    // not here.
    Header();
    // A copy gets chunk references of its own.
    Header(const Header& other);
    Header& operator=(const Header& other);
    virtual ~Header() = default;

    // Sets up the header of a new file. A zero `fileType` is chosen from the
    // path's extension (a section for ".one", a table of contents otherwise).
    virtual void Init(const String& path, const UUID& fileType, const UUID& file, const UUID& ancestor);
    // Writes the 1024 bytes at offset 0 and returns the stream to where it was.
    virtual void Write(Stream& stream);
    // Reads 1024 bytes from the stream's current position. Values are not
    // judged; a stream that holds fewer than 1024 bytes from there throws.
    virtual void Read(Stream& stream);
    // Recomputes crcName from the file's name (a section) or its folder's
    // name (a table of contents).
    virtual void UpdateCRC(const String& path);
    // From the name's extension when a name is given, else from the header's
    // file type and format GUIDs.
    virtual OneFileType fileType(const String& name) const;
    virtual FileVersion fileVersion() const;

    // The end of a transaction: stores the counts that are not 0, renews the
    // version GUIDs, counts one generation more and writes the header.
    void Write(Stream& stream, uint32_t cTransactions, uint64_t cbExpectedFileLength, bool newDenyRead);

    bool is2007() const;
    bool isSection2010() const;

    // Fields under their [MS-ONESTORE] names, in file order.
    UUID guidFileType;
    UUID guidFile;
    UUID guidLegacyFileVersion;
    UUID guidFileFormat;
    uint32_t ffvLastCodeThatWroteToThisFile = 0;
    uint32_t ffvOldestCodeThatHasWrittenToThisFile = 0;
    uint32_t ffvNewestCodeThatHasWrittenToThisFile = 0;
    uint32_t ffvOldestCodeThatMayReadThisFile = 0;
    FileChunkReference32 fcrLegacyFreeChunkList;
    FileChunkReference32 fcrLegacyTransactionLog;
    uint32_t cTransactionsInLog = 0;
    uint32_t cbLegacyExpectedFileLength = 0;
    uint64_t rgbPlaceholder = 0;
    FileChunkReference32 fcrLegacyFileNodeListRoot;
    uint32_t cbLegacyFreeSpaceInFreeChunkList = 0;
    uint8_t fNeedsDefrag = 0;
    uint8_t fRepairedFile = 0;
    uint8_t fNeedsGarbageCollect = 0;
    uint8_t fHasNoEmbeddedFileObjects = 0;
    UUID guidAncestor;
    uint32_t crcName = 0;
    std::shared_ptr<FileChunkReference64x32> fcrHashedChunkList;
    std::shared_ptr<FileChunkReference64x32> fcrTransactionLog;
    std::shared_ptr<FileChunkReference64x32> fcrFileNodeListRoot;
    FileChunkReference64x32 fcrFreeChunkList;
    uint64_t cbExpectedFileLength = 0;
    uint64_t cbFreeSpaceInFreeChunkList = 0;
    UUID guidFileVersion;
    uint64_t nFileVersionGeneration = 1;
    UUID guidDenyReadFileVersion;
    uint32_t grfDebugLogFlags = 0;
    FileChunkReference64x32 fcrDebugLog;
    FileChunkReference64x32 fcrAllocVerificationFreeChunkList;
    uint32_t bnCreated = BUILD_NUMBER;
    uint32_t bnLastWroteToThisFile = BUILD_NUMBER;
    uint32_t bnOldestWritten = BUILD_NUMBER;
    uint32_t bnNewestWritten = BUILD_NUMBER;
    std::vector<uint8_t> rgbReserved;

protected:
    // Draws the version GUIDs that are still nil.
    void freshVersions();
    // The 1024 bytes of the header, and the fields from 1024 bytes; the
    // product container's header reshapes these bytes on disk.
    std::vector<uint8_t> _serialize() const;
    void _parse(const std::vector<uint8_t>& bytes);
    // The 1024 header bytes at the stream's position, and writing 1024 bytes
    // at the start of the file with the stream left where it was.
    static std::vector<uint8_t> _readBytes(Stream& stream);
    static void _writeBytes(Stream& stream, const std::vector<uint8_t>& bytes);
};

}  // namespace Korvanth::MSONESTORE
