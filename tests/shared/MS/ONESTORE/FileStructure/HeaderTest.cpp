#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "StoreBytes.h"
#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using StoreBytes::Bytes;

namespace {

TEST(Header, NewHeaderWritesItsDefaultLayout) {
    Header header;
    const Bytes bytes = StoreBytes::headerBytes(header);
    ASSERT_EQ(bytes.size(), 1024u);
    EXPECT_EQ(UUID(Buffer(bytes.data() + 48, 16)), Header::FILEFORMAT_ONENOTE);
    EXPECT_EQ(StoreBytes::getU32(bytes, 80), 0xFFFFFFFFu);             // fcrLegacyFreeChunkList nil
    EXPECT_EQ(StoreBytes::getU64(bytes, 160), 0xFFFFFFFFFFFFFFFFull);  // fcrTransactionLog nil
    EXPECT_EQ(StoreBytes::getU64(bytes, 228), 1u);                     // nFileVersionGeneration
    EXPECT_EQ(StoreBytes::getU64(bytes, 256), 0u);                     // fcrDebugLog zero
    for (size_t offset : {280u, 284u, 288u, 292u}) EXPECT_EQ(StoreBytes::getU32(bytes, offset), 0x0FA17884u);
    for (size_t i = 296; i < 1024; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(Header, ReadGivesBackWhatWasWritten) {
    Header original;
    original.Init(String(L"x/Notes.one"), UUID(), UUID::Create(), UUID::Create());
    original.fcrTransactionLog = std::make_shared<FileChunkReference64x32>(0x800, 0x400);
    original.cTransactionsInLog = 7;
    original.cbExpectedFileLength = 123456;
    original.fRepairedFile = 1;
    original.rgbReserved[10] = 0x5A;
    const Bytes bytes = StoreBytes::headerBytes(original);

    MSUTILS::MemoryStream stream(bytes, FileOpenModeRead);
    Header read;
    read.Read(stream);
    EXPECT_EQ(StoreBytes::headerBytes(read), bytes);
    EXPECT_EQ(read.guidFile, original.guidFile);
    EXPECT_EQ(read.fcrTransactionLog->GetPosition(), 0x800u);
    EXPECT_EQ(read.cTransactionsInLog, 7u);
    EXPECT_TRUE(read.isSection2010());
}

TEST(Header, ReadOfFewerThan1024BytesThrows) {
    for (size_t size : {0u, 1u, 512u, 1023u}) {
        MSUTILS::MemoryStream stream(Bytes(size, 0x41), FileOpenModeRead);
        Header header;
        EXPECT_THROW(header.Read(stream), std::runtime_error) << size;
    }
}

TEST(Header, FileTypeFromName) {
    const Header header;
    const struct {
        const wchar_t* name;
        OneFileType type;
    } cases[] = {
        {L"  Notes.ONE  ", OneFileTypeSection}, {L"a/b/Open Notebook.onetoc2", OneFileTypeToc},
        {L"Notes.one.bak", OneFileTypeUnknown}, {L"\tx.OneToc2\r\n", OneFileTypeToc},
        {L"readme.txt", OneFileTypeUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(header.fileType(String(c.name)), c.type) << String(c.name).utf8();
}

TEST(Header, FileTypeFromGuids) {
    Header header;
    EXPECT_EQ(header.fileType(String()), OneFileTypeUnknown);
    header.guidFileType = Header::FILETYPE_ONE;
    EXPECT_EQ(header.fileType(String()), OneFileTypeSection);
    header.guidFileFormat = Header::FILEFORMAT_FSSHTTP;
    EXPECT_EQ(header.fileType(String()), OneFileTypeFSSHTTP);
    header.guidFileType = Header::FILETYPE_ONETOC2;
    EXPECT_EQ(header.fileType(String()), OneFileTypeToc);
}

TEST(Header, FileVersionComesFromLastWriter) {
    Header header;
    header.guidFileType = Header::FILETYPE_ONE;
    const struct {
        uint32_t ffv;
        FileVersion version;
    } cases[] = {{0x2A, FileVersion2010}, {0x1B, FileVersion2007}, {0x2B, FileVersionUnknown}};
    for (const auto& c : cases) {
        header.ffvLastCodeThatWroteToThisFile = c.ffv;
        EXPECT_EQ(header.fileVersion(), c.version);
        EXPECT_EQ(header.isSection2010(), c.version == FileVersion2010);
        EXPECT_EQ(header.is2007(), c.version == FileVersion2007);
    }
}

TEST(Header, InitOfTableOfContentsNamesItsFolder) {
    Header header;
    header.Init(String(L"/notes/book/Open Notebook.onetoc2"), UUID(), UUID::Create(), UUID());
    EXPECT_EQ(header.guidFileType, Header::FILETYPE_ONETOC2);
    EXPECT_EQ(header.ffvLastCodeThatWroteToThisFile, 0x1Bu);
    EXPECT_EQ(header.ffvOldestCodeThatMayReadThisFile, 0x1Bu);
    EXPECT_EQ(header.crcName, 0x2AD6C3A1u);  // CRC32c of "book" in UTF-16LE and a zero unit
}

TEST(Header, InitOfSectionNamesTheFile) {
    Header header;
    header.Init(String(L"/notes/book/Notes.one"), UUID(), UUID::Create(), UUID());
    EXPECT_EQ(header.guidFileType, Header::FILETYPE_ONE);
    EXPECT_EQ(header.ffvNewestCodeThatHasWrittenToThisFile, 0x2Au);
    EXPECT_EQ(header.crcName, 0x04C5B975u);  // CRC32c of "Notes.one" in UTF-16LE and a zero unit
}

TEST(Header, VersionedWriteRenewsWhatItShould) {
    struct Case {
        uint32_t transactions;
        uint64_t length;
        bool denyRead;
        bool versionRenewed;
    } cases[] = {{0, 0, false, false}, {5, 0, false, true}, {5, 4096, true, true}};
    for (const Case& c : cases) {
        Header header;
        header.cTransactionsInLog = 2;
        header.cbExpectedFileLength = 2048;
        const UUID version = header.guidFileVersion;
        const UUID denyRead = header.guidDenyReadFileVersion;
        MSUTILS::MemoryStream stream;
        header.Write(stream, c.transactions, c.length, c.denyRead);
        EXPECT_EQ(header.nFileVersionGeneration, 2u);
        EXPECT_EQ(header.cTransactionsInLog, c.transactions ? c.transactions : 2u);
        EXPECT_EQ(header.cbExpectedFileLength, c.length ? c.length : 2048u);
        EXPECT_EQ(header.guidFileVersion != version, c.versionRenewed);
        EXPECT_EQ(header.guidDenyReadFileVersion != denyRead, c.denyRead);
        EXPECT_EQ(stream.Length(), 1024);
    }
}

TEST(Header, WriteKeepsTheStreamPosition) {
    MSUTILS::MemoryStream stream(Bytes(4096, 0), FileOpenModeWrite);
    stream.Seek(3000, SeekOriginBegin);
    Header header;
    header.Write(stream);
    EXPECT_EQ(stream.Position(), 3000);
    EXPECT_EQ(stream.Length(), 4096);
}

TEST(Header, CopiesOwnTheirChunkReferences) {
    Header a;
    Header b = a;
    b.fcrFileNodeListRoot->SetPosition(1024);
    EXPECT_TRUE(a.fcrFileNodeListRoot->IsFcrNil());
}

}  // namespace
