#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/pellvoir/Header.h"
#include "common/pellvoir/Stream.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(MSONESTORE::Header& header) {
    MSUTILS::MemoryStream stream;
    header.Write(stream);
    Bytes out;
    stream.ToArray(out);
    return out;
}

String pathText(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

TEST(PellvoirHeader, StoredReversedBehindTheMagic) {
    MSONESTORE::Header plain;
    plain.Init(String(L"x/Notes.one"), UUID(), UUID::Create(), UUID());
    Pellvoir::Header container;
    static_cast<MSONESTORE::Header&>(container) = plain;

    const Bytes base = bytesOf(plain);
    const Bytes stored = bytesOf(container);
    ASSERT_EQ(stored.size(), 1024u);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 8), "pellvoir");
    for (size_t k = 0; k < 1016; ++k) ASSERT_EQ(stored[8 + k], base[1015 - k]) << k;

    MSUTILS::MemoryStream in(stored, FileOpenModeRead);
    Pellvoir::Header read;
    read.Read(in);
    EXPECT_EQ(bytesOf(read), stored);
    EXPECT_EQ(read.guidFile, plain.guidFile);
    EXPECT_EQ(read.fileType(String()), OneFileTypeSection);
}

TEST(PellvoirHeader, AFileWithoutTheMagicIsRefused) {
    Pellvoir::Header container;
    container.Init(String(L"x/Notes.pyldoc"), UUID(), UUID::Create(), UUID());
    const Bytes good = bytesOf(container);
    // Another magic, one byte off, and a plain revision-store header.
    MSONESTORE::Header plain;
    plain.Init(String(L"x/Notes.one"), UUID(), UUID::Create(), UUID());
    Bytes other = good, offByOne = good;
    std::fill(other.begin(), other.begin() + 8, 'Z');
    offByOne[7] ^= 1;
    for (const Bytes& stored : {other, offByOne, bytesOf(plain)}) {
        MSUTILS::MemoryStream in(stored, FileOpenModeRead);
        Pellvoir::Header read;
        EXPECT_THROW(read.Read(in), MSONESTORE::DamagedFileError);
    }
    MSUTILS::MemoryStream in(good, FileOpenModeRead);
    Pellvoir::Header read;
    read.Read(in);
    EXPECT_EQ(read.guidFile, container.guidFile);
}

TEST(PellvoirHeader, PathsAreJudgedByTheirOneNoteCounterparts) {
    const struct {
        const wchar_t* path;
        const wchar_t* fixed;
        OneFileType type;
    } cases[] = {
        {L"  Notes.PYLDOC  ", L"notes.one", OneFileTypeSection},
        {L"Folder/Notebook.pyltoc", L"folder/notebook.onetoc2", OneFileTypeToc},
        {L"a.txt", L"a.txt", OneFileTypeUnknown},
        {L"b.one", L"b.one", OneFileTypeSection},
    };
    const Pellvoir::Header header;
    for (const auto& c : cases) {
        EXPECT_EQ(Pellvoir::Header::fixPath(String(c.path)), String(c.fixed));
        EXPECT_EQ(header.fileType(String(c.path)), c.type);
    }
    EXPECT_EQ(Pellvoir::Header::fixPath(String()), String());
}

TEST(PellvoirHeader, NameChecksumIsThatOfTheOneNoteName) {
    Pellvoir::Header container;
    container.UpdateCRC(String(L"/n/Notes.pyldoc"));
    MSONESTORE::Header plain;
    plain.UpdateCRC(String(L"/n/notes.one"));
    EXPECT_EQ(container.crcName, plain.crcName);
}

TEST(PellvoirStream, OpensAContainerMadeFromARealFile) {
    TestSupport::TempDir dir;
    Bytes bytes = TestSupport::readFile(TestSupport::fixture("onenote/apache-tika/testOneNote.one"));
    MSONESTORE::Header plain;
    {
        MSUTILS::MemoryStream in(bytes, FileOpenModeRead);
        plain.Read(in);
    }
    Pellvoir::Header container;
    static_cast<MSONESTORE::Header&>(container) = plain;
    const Bytes stored = bytesOf(container);
    std::copy(stored.begin(), stored.end(), bytes.begin());
    const fs::path p = dir / "Notes.pyldoc";
    TestSupport::writeFile(p, bytes);

    Pellvoir::Stream stream(nullptr);
    stream.Open(pathText(p), FileOpenModeRead, FileReadModeHeader | FileReadModeTransactionLog);
    EXPECT_EQ(stream.header()->guidFile, plain.guidFile);
    EXPECT_EQ(stream.tLog()->TranCount(), plain.cTransactionsInLog);
    EXPECT_FALSE(stream.tLog()->crcMismatch());
    EXPECT_TRUE(stream.is_section());
    EXPECT_FALSE(stream.is_toc());
}

}  // namespace
