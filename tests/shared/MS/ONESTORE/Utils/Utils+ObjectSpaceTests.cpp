#include <gtest/gtest.h>

#include "NewStore.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace WritingTests;

namespace {

const UUIDex kRoot(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"), 1);

uint64_t chunkPosition(const std::shared_ptr<FileChunkReference64x32>& reference) {
    return reference->GetPosition();
}

TEST(WriteNew, SkeletonWithoutObjectSpace) {
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    {
        auto stream = newStore(path, UUIDex::Empty());
        EXPECT_EQ(stream->Length(), 0x1000);
    }
    auto stream = openStore(path, false);
    const Header& header = *stream->header();
    EXPECT_EQ(chunkPosition(header.fcrFileNodeListRoot), 0x400u);
    EXPECT_EQ(header.fcrFileNodeListRoot->GetSize(), 0x400u);
    EXPECT_EQ(chunkPosition(header.fcrTransactionLog), 0x800u);
    EXPECT_EQ(header.fcrTransactionLog->GetSize(), 0x400u);
    EXPECT_EQ(chunkPosition(header.fcrHashedChunkList), 0xC00u);
    EXPECT_EQ(header.fcrHashedChunkList->GetSize(), 0x400u);
    EXPECT_EQ(header.cTransactionsInLog, 1u);
    EXPECT_EQ(header.cbExpectedFileLength, 0x1000u);
    EXPECT_FALSE(stream->tLog()->crcMismatch());
    EXPECT_FALSE(has_root(*stream));
    EXPECT_TRUE(copy_osids(*stream).empty());
}

TEST(WriteNew, SkeletonWithRootObjectSpace) {
    for (const char* name : {"Section.one", "Book/Open Notebook.onetoc2"}) {
        SCOPED_TRACE(name);
        TestSupport::TempDir dir;
        const auto path = dir / name;
        {
            auto stream = newStore(path, kRoot);
            // Two 288-byte chunks after the four 1024-byte ones.
            EXPECT_EQ(stream->Length(), 0x1000 + 2 * 288);
        }
        auto stream = openStore(path, false);
        EXPECT_EQ(root_osid(*stream), kRoot);
        EXPECT_EQ(copy_osids(*stream), std::vector<UUIDex>{kRoot});
        auto reference = find_root_osref(*stream->rootFN());
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->GetFndChunkRef()->GetPosition(), 0x1000u);
        EXPECT_EQ(reference->GetFndChunkRef()->GetSize(), 288u);
        const auto lists = read_rml_all_refs(*stream, kRoot);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0]->GetFndChunkRef()->GetPosition(), 0x1000u + 288);

        auto list = read_rml(*stream, kRoot);
        EXPECT_EQ(list->GetOSID(), kRoot);
        EXPECT_TRUE(list->GetRevisions().empty());
        EXPECT_EQ(DefaultBranch().FindRoot(*list), nullptr);
    }
}

TEST(WriteNew, HeaderFromTheArguments) {
    const UUID given = UUID::Parse("11223344-5566-4778-899a-abbccddeeff0");
    const UUID ancestor = UUID::Parse("99223344-5566-4778-899a-abbccddeeff0");
    struct Case {
        const char* name;
        UUID file;
        uint32_t version;
        UUID expectedType;
        uint32_t expectedVersion;
    };
    const Case cases[] = {
        {"Section.one", UUID(), 0, Header::FILETYPE_ONE, Header::FFV_2010},
        {"Section.one", given, Header::FFV_2007, Header::FILETYPE_ONE, Header::FFV_2007},
        {"Book/Open Notebook.onetoc2", given, 0, Header::FILETYPE_ONETOC2, Header::FFV_2007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const auto path = dir / c.name;
        std::filesystem::create_directories(path.parent_path());
        {
            auto stream = openStore(path, true);
            write_new(*stream, UUID(), c.file, ancestor, UUIDex::Empty(), c.version);
        }
        auto stream = openStore(path, false);
        const Header& header = *stream->header();
        if (c.file)
            EXPECT_EQ(header.guidFile, c.file);
        else
            EXPECT_TRUE(static_cast<bool>(header.guidFile));
        EXPECT_EQ(header.guidAncestor, ancestor);
        EXPECT_EQ(header.guidFileType, c.expectedType);
        EXPECT_EQ(header.ffvLastCodeThatWroteToThisFile, c.expectedVersion);
        Header expected;
        expected.Init(String(path.wstring()), UUID(), header.guidFile, ancestor);
        EXPECT_EQ(header.crcName, expected.crcName);
    }
}

TEST(ObjectSpaceWriteNew, AddsObjectSpacesThatReopen) {
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    const UUIDex chosen(UUID::Parse("5f4e3d2c-1b0a-4998-8877-665544332211"), 3);
    UUIDex generated;
    {
        auto stream = newStore(path, kRoot);
        auto list = object_space_write_new(*stream);
        generated = list->GetOSID();
        EXPECT_NE(generated, UUIDex::Empty());
        EXPECT_TRUE(list->GetRevisions().empty());
        EXPECT_FALSE(list->IsRoot());
        EXPECT_TRUE(object_space_exists(*stream, generated));
        EXPECT_FALSE(object_space_exists(*stream, chosen));

        auto reference = object_space_write_new_ref(*stream, chosen);
        EXPECT_EQ(reference->gosid, chosen);
        EXPECT_TRUE(object_space_exists(*stream, chosen));

        // A revision written into the new object space.
        auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
        revision->SetRoleAndContext(RoleAndContext::Default);
        revision->AddRootReference(RootReference(kRoot, 1));
        list->Insert(revision, false);
        list->Write();
    }
    auto stream = openStore(path, false);
    EXPECT_EQ(copy_osids(*stream), (std::vector<UUIDex>{kRoot, generated, chosen}));
    EXPECT_EQ(root_osid(*stream), kRoot);
    EXPECT_EQ(read_rml(*stream, generated)->GetRevisions().size(), 1u);
    // Only a reference and its manifest list: no revision manifest list yet.
    EXPECT_TRUE(read_rml_all_refs(*stream, chosen).empty());
}

TEST(ObjectSpaceGetObjectsAll, EveryHeadsHistory) {
    auto stream = openStore(TestSupport::fixture("onenote/apache-tika/testOneNote2016.one"), false);
    auto list = read_rml(*stream, root_osid(*stream));
    ObjectsMap all;
    object_space_get_objects_all(*list, all);
    ObjectsMap current;
    current = objects_all(DefaultBranch().FindRoot(*list));
    ASSERT_FALSE(current.empty());
    for (const auto& [oid, object] : current) EXPECT_TRUE(all.count(oid));
}

TEST(OneNoteFileNames, ByExtension) {
    struct Case {
        const wchar_t* name;
        bool toc, section;
    };
    const Case cases[] = {
        {L"Notes.one", false, true},  {L"Open Notebook.onetoc2", true, false}, {L"book.onepkg", false, false},
        {L"Notes.ONE", false, false}, {L"archive.one.bak", false, false},      {L".one", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.name).utf8());
        EXPECT_EQ(is_onenote_toc(String(c.name)), c.toc);
        EXPECT_EQ(is_onenote_section(String(c.name)), c.section);
        EXPECT_EQ(is_onenote_file(String(c.name)), c.toc || c.section);
    }
    EXPECT_EQ(onenote_extensions, (std::vector<String>{onenote_toc_extension, onenote_section_extension}));
}

}  // namespace
