// The facade's own rules: opening (missing files, failed opens not kept,
// reading then writing, byte streams rewound), pages it cannot find, the
// lifetime of metadata it hands out, inherited root references, and one
// damaged page that leaves the other pages of its section readable.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

const char* kSection = "onenote/aspose-note-net/Pages/Aspose.one";
const char* kToc = "onenote/interop-testsuites/Resources/Open Notebook.onetoc2";

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

// Restores the store's lock wait when the test ends.
struct ShortLockWait {
    std::chrono::milliseconds saved = MSONESTORE::StreamOS::lockWait();
    ShortLockWait() { MSONESTORE::StreamOS::setLockWait(std::chrono::milliseconds(50)); }
    ~ShortLockWait() { MSONESTORE::StreamOS::setLockWait(saved); }
};

TEST(FacadeOpen, MissingFileFailsAndAFailedOpenIsNotKept) {
    TestSupport::TempDir dir;
    const fs::path target = dir / "later.one";
    Facade facade(pathOf(target), nullptr);
    try {
        facade.fileStream(MSONESTORE::FileReadModeAll);
        FAIL() << "a missing file opens";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Couldn't find onestore file at path " + target.string());
    }
    // Once the file is there, the same facade opens it.
    TestSupport::copyInto(dir, TestSupport::fixture(kSection), "later.one");
    MSONESTORE::OneFileType type = MSONESTORE::OneFileTypeUnknown;
    facade.GetSectionInfo(&type, nullptr);
    EXPECT_EQ(type, MSONESTORE::OneFileTypeSection);
}

TEST(FacadeOpen, ReadingFirstDoesNotStopALaterWrite) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    Facade facade(pathOf(copy), nullptr);
    auto reading = facade.fileStream(MSONESTORE::FileReadModeAll);
    EXPECT_EQ(facade.fileStream(FileOpenModeRead, MSONESTORE::FileReadModeAll), reading);
    {
        // While the reader is held elsewhere, the writer gives up with the
        // store's clear "busy" error instead of waiting for ever.
        ShortLockWait wait;
        EXPECT_THROW(facade.fileStream(FileOpenModeRead | FileOpenModeWrite, MSONESTORE::FileReadModeAll),
                     MSONESTORE::StoreBusyError);
    }
    reading.reset();
    auto writing = facade.fileStream(FileOpenModeRead | FileOpenModeWrite, MSONESTORE::FileReadModeAll);
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(facade.fileStream(MSONESTORE::FileReadModeAll), writing)
        << "the writable store serves reads too";
    EXPECT_EQ(facade.GetFileId(), TestSupport::openStore(TestSupport::fixture(kSection))->header()->guidFile);
}

TEST(FacadeOpen, ByteStreamIsReadFromItsStart) {
    const auto bytes = TestSupport::readFile(TestSupport::fixture(kSection));
    auto source = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    source->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Facade facade(std::shared_ptr<std::iostream>(source), nullptr);
    EXPECT_EQ(facade.path(), String());
    std::shared_ptr<MSONESTORE::EncryptionData> encryption;
    auto section = facade.GetSectionData(&encryption);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(pages(*facade.fileStream(MSONESTORE::FileReadModeAll)).size(), 4u);
}

TEST(FacadeRead, WrongFileTypesAndUnknownPages) {
    Facade toc(pathOf(TestSupport::fixture(kToc)), nullptr);
    std::shared_ptr<MSONESTORE::EncryptionData> encryption;
    EXPECT_THROW(toc.GetSectionData(&encryption), std::runtime_error);
    EXPECT_THROW(toc.GetPageData(UUIDex::Generate()), std::runtime_error);
    EXPECT_NE(toc.GetTocData(), nullptr);

    Facade section(pathOf(TestSupport::fixture(kSection)), nullptr);
    const UUIDex unknown = UUIDex::Generate();
    EXPECT_EQ(section.GetPageData(unknown), nullptr);
    EXPECT_EQ(section.GetPageMetaOnly(unknown), nullptr);
    EXPECT_EQ(section.GetRevisionMetaOnly(unknown), nullptr);
    // Not an empty page: a caller would take that for a page whose content
    // was all deleted.
    EXPECT_THROW(section.GetPageObjectsForSearch(unknown, nullptr), std::out_of_range);
    EXPECT_EQ(section.GetPageLatestRevisionID(unknown), UUIDex::Empty());
}

TEST(FacadeRead, MetadataOutlivesTheFacadeThatReadIt) {
    std::shared_ptr<JcidPageMetaData> meta;
    std::shared_ptr<JcidSectionMetaData> sectionMeta;
    std::shared_ptr<JcidRevisionMetaData> revision;
    UUID fileId;
    std::vector<aPage> index;
    {
        Facade facade(pathOf(TestSupport::fixture(kSection)), nullptr);
        index = pages(*facade.fileStream(MSONESTORE::FileReadModeAll));
        ASSERT_FALSE(index.empty());
        meta = facade.GetPageMetaOnly(index[0].id);
        revision = facade.GetRevisionMetaOnly(index[0].id);
        std::shared_ptr<MSONESTORE::EncryptionData> encryption;
        sectionMeta = facade.GetSectionMetadata(&encryption);
        fileId = facade.GetFileId();
    }
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetCachedTitleString(), index[0].title);
    EXPECT_NE(revision, nullptr);
    ASSERT_NE(sectionMeta, nullptr);
    EXPECT_EQ(sectionMeta->fileIdentity, fileId);
}

std::shared_ptr<MSONESTORE::RevisionManifestNew> revision(std::shared_ptr<MSONESTORE::RevisionManifest> base,
                                                          std::vector<MSONESTORE::RootReference> roots) {
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    if (base) manifest->SetRevDependent(base);
    for (const auto& root : roots) manifest->AddRootReference(root);
    return manifest;
}

TEST(FacadeRead, RootsAreInheritedFromTheNewestRevisionThatDeclaresThem) {
    const UUIDex content1 = UUIDex::Generate(), meta1 = UUIDex::Generate(), version1 = UUIDex::Generate();
    const UUIDex content3 = UUIDex::Generate(), meta2 = UUIDex::Generate();
    auto r1 = revision(nullptr, {{content1, 1}, {meta1, 2}, {version1, 4}});
    auto r2 = revision(r1, {{meta2, 2}});
    auto r3 = revision(r2, {{content3, 1}});
    Facade facade(String(L"unused.one"), nullptr);
    const auto roots = facade.FixedRootRefs(r3);
    ASSERT_EQ(roots.size(), 3u) << "the newest revision's own root is taken once";
    EXPECT_EQ(roots[0].oid, content3);
    EXPECT_EQ(roots[1].oid, meta2);
    EXPECT_EQ(roots[1].role, 2);
    EXPECT_EQ(roots[2].oid, version1);
    EXPECT_EQ(roots[2].role, 4);
    EXPECT_EQ(facade.FixedRootRefs(r1).size(), 3u);
}

TEST(FacadeRead, OneDamagedPageLeavesTheOthersReadable) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    std::vector<aPage> index;
    uint64_t position = 0, size = 0;
    {
        auto store = TestSupport::openStore(copy);
        index = pages(*store);
        ASSERT_EQ(index.size(), 4u);
        auto ref = MSONESTORE::find_osref(*store->rootFN(), index[1].id);
        ASSERT_NE(ref, nullptr);
        position = ref->GetFndChunkRef()->GetPosition();
        size = ref->GetFndChunkRef()->GetSize();
    }
    auto bytes = TestSupport::readFile(copy);
    ASSERT_LE(position + size, bytes.size());
    for (uint64_t i = 0; i < size; ++i) bytes[position + i] = 0xA5;
    TestSupport::writeFile(copy, bytes);

    Facade facade(pathOf(copy), nullptr);
    EXPECT_EQ(pages(*facade.fileStream(MSONESTORE::FileReadModeAll)).size(), 4u);
    int read = 0;
    for (size_t i = 0; i < index.size(); ++i) {
        if (i == 1) {
            EXPECT_THROW(facade.GetPageData(index[i].id), std::exception);
            continue;
        }
        auto space = facade.GetPageData(index[i].id);
        ASSERT_NE(space, nullptr) << i;
        EXPECT_NE(space->PageManifestNode()->GetPageNode(), nullptr);
        EXPECT_FALSE(facade.GetPageObjectsForSearch(index[i].id, nullptr).GetPageText().empty());
        ++read;
    }
    EXPECT_EQ(read, 3);
}

}  // namespace
