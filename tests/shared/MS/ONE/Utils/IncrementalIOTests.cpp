// A section taken apart into single-revision files and built again from
// them reads as the original; the pieces stand alone; a revision whose base
// the target lacks is refused; the page check keeps one count per object.

#include <gtest/gtest.h>

#include <sstream>

#include "../support/OneDump.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/Utils/IncrementalIO.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"
#include "shared/utils/HeaderConstants.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

std::string dumpOf(const fs::path& path) {
    std::ostringstream out;
    OMTest::dumpFile(pathOf(path), out);
    return out.str();
}

TEST(IncrementalIO, SectionTakenApartAndBuiltAgainReadsAsTheOriginal) {
    for (const char* name : {"onenote/interop-testsuites/Resources/OneWithFileData.one",
                             "onenote/aspose-note-net/Pages/Aspose.one"}) {
        SCOPED_TRACE(name);
        TestSupport::TempDir dir;
        const fs::path original = TestSupport::fixture(name);
        const fs::path rebuilt = dir / "Rebuilt.one";
        struct Piece {
            UUIDex osid;
            UUIDex rid;
            UUIDex dependent;
            fs::path file;
        };
        std::vector<Piece> pieces;
        std::vector<UUIDex> spaces;
        UUIDex root;
        std::vector<std::pair<UUID, std::string>> files;
        {
            IncrementalReader reader(Facade::Create(pathOf(original)));
            EXPECT_EQ(reader.readHeader()->guidFileType, MSONESTORE::Header::FILETYPE_ONE);
            spaces = reader.readObjectSpaceList();
            auto store = TestSupport::openStore(original);
            EXPECT_EQ(spaces, MSONESTORE::copy_osids(*store));
            root = MSONESTORE::find_root_osref(*store->rootFN())->gosid;
            for (const UUIDex& osid : spaces) {
                auto list = reader.readRevisionsListInObjectSpace(osid);
                for (const auto& revision : list->GetRevisions()) {
                    Piece piece{osid, revision->GetRid(), revision->GetRidDependent(),
                                dir / ("piece" + std::to_string(pieces.size()) + ".one")};
                    reader.extractRevisionTo(osid, revision, Facade::Create(pathOf(piece.file)), nullptr);
                    pieces.push_back(piece);
                }
            }
            for (const UUID& id : MSONESTORE::embedded_list_read(*store)) {
                std::ostringstream out;
                reader.extractAttachedFile(out, id);
                files.emplace_back(id, out.str());
            }
        }
        ASSERT_FALSE(pieces.empty());
        // Each piece stands alone in the one object space of extracted revisions.
        for (const auto& piece : pieces) {
            auto store = TestSupport::openStore(piece.file);
            auto list = MSONESTORE::read_rml(*store, HeaderConstants::ExtractedObjectSpaceId);
            ASSERT_EQ(list->GetRevisions().size(), 1u);
            EXPECT_EQ(list->GetRevisions().front()->GetRid(), piece.rid);
            EXPECT_EQ(list->GetRevisions().front()->GetRidDependent(), UUIDex::Empty());
        }

        int writes = 0;
        auto target = Facade::Create(pathOf(rebuilt));
        target->setOnAfterWriteRevision([&] { ++writes; });
        {
            IncrementalWriter writer(target, false);
            writer.createNewFile(UUID(), UUID::Create(), root, nullptr);
            for (const UUIDex& osid : spaces)
                if (osid != root) writer.createObjectSpace(osid);
            for (const auto& piece : pieces)
                writer.writeRevision(piece.osid, piece.rid, piece.dependent,
                                     Facade::Create(pathOf(piece.file)));
            for (const auto& [id, bytes] : files) {
                std::istringstream in(bytes);
                EXPECT_EQ(writer.WriteAttachedFile(in, id), id);
            }
        }
        EXPECT_EQ(writes, static_cast<int>(1 + spaces.size() - 1 + pieces.size() + files.size()))
            << "every write announced";
        EXPECT_TRUE(MSONESTORE::validate(*TestSupport::openStore(rebuilt)));
        EXPECT_EQ(dumpOf(rebuilt), dumpOf(original));
        Facade check(pathOf(rebuilt), nullptr);
        for (const auto& [id, bytes] : files) {
            std::ostringstream out;
            MSONESTORE::embedded_extract(*check.fileStream(MSONESTORE::FileReadModeAll), out, id);
            EXPECT_EQ(out.str(), bytes);
        }
    }
}

TEST(IncrementalIO, MissingBasesAndFilesNotYetCreated) {
    TestSupport::TempDir dir;
    const fs::path original = TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one");
    const fs::path piece = dir / "piece.one";
    UUIDex osid;
    UUIDex rid;
    {
        IncrementalReader reader(Facade::Create(pathOf(original)));
        osid = reader.readObjectSpaceList().back();
        auto list = reader.readRevisionsListInObjectSpace(osid);
        rid = list->GetRevisions().back()->GetRid();
        EXPECT_EQ(reader.extractRevision(UUIDex(UUID::Create(), 1)), nullptr);
        auto copy = reader.extractRevision(rid);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetRid(), rid);
        reader.extractRevisionTo(osid, list->GetRevisions().back(), Facade::Create(pathOf(piece)), nullptr);
    }

    IncrementalWriter early(Facade::Create(pathOf(dir / "later.one")), false);
    try {
        early.createObjectSpace(osid);
        FAIL() << "wrote into a file that does not exist";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The file has not been created yet");
    }

    const fs::path toc = dir / "Open Notebook.onetoc2";
    {
        IncrementalWriter writer(Facade::Create(pathOf(toc)), true);
        writer.createNewFile(UUID(), UUID(), UUIDex(UUID::Create(), 1), nullptr);
    }
    EXPECT_EQ(TestSupport::openStore(toc)->header()->guidFileType, MSONESTORE::Header::FILETYPE_ONETOC2);

    const fs::path target = dir / "Target.one";
    {
        IncrementalWriter writer(Facade::Create(pathOf(target)), false);
        writer.createNewFile(UUID(), UUID(), UUIDex(UUID::Create(), 1), nullptr);
        writer.createObjectSpace(osid);
        const UUIDex absent(UUID::Create(), 7);
        try {
            writer.writeRevision(osid, rid, absent, Facade::Create(pathOf(piece)));
            FAIL() << "a revision without its base was written";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Couldn't find dependent revision: " + absent.toString().utf8());
        }
        // Without a base it is appended as a new one.
        writer.writeRevision(osid, rid, UUIDex::Empty(), Facade::Create(pathOf(piece)));
    }
    auto store = TestSupport::openStore(target);
    EXPECT_EQ(MSONESTORE::read_rml(*store, osid)->GetRevisions().size(), 1u);
}

TEST(IncrementalIO, PageCheckKeepsTheLastCountOfAnObject) {
    PageCheckResult result;
    EXPECT_TRUE(result.Ok());
    const UUIDex id(UUID::Create(), 1);
    result.AddObjectWithBadRefCount(id, 2);
    result.AddObjectWithBadRefCount(id, 5);
    ASSERT_EQ(result.ObjectsWithBadRefCount().size(), 1u);
    EXPECT_EQ(result.ObjectsWithBadRefCount().at(id), 5u);
    result.AddUnlinkedDependencyOverride(id);
    EXPECT_EQ(result.UnlinkedDependencyOverrides(), std::vector<UUIDex>{id});
    EXPECT_FALSE(result.Ok());
}

}  // namespace
