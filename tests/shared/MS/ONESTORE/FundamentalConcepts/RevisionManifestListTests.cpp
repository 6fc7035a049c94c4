#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

// Appends nodes to the root object space's current revision manifest list
// of an open store, in one committed transaction.
void appendToRootList(StreamOS& stream, const std::vector<FileNode*>& nodes) {
    TransactionLogger logger(stream);
    auto list = stream.fileNodeList(read_rml_ref(stream, UUIDex())->GetFndChunkRef(), false, false);
    for (auto* node : nodes) list->WriteNext(node);
}

TEST(RevisionManifestListRead, ReadsTheRevisionsOfAnObjectSpace) {
    for (const char* fixture : {kSection, kToc}) {
        SCOPED_TRACE(fixture);
        auto stream = openFixture(fixture);
        const UUIDex osid = root_osid(*stream);
        auto list = read_rml(*stream, osid);
        EXPECT_EQ(list->GetOSID(), osid);
        EXPECT_TRUE(list->IsRoot());
        ASSERT_FALSE(list->GetRevisions().empty());
        EXPECT_FALSE(list->HasChanges());

        auto stub = read_stub_rml(*stream, osid);
        ASSERT_EQ(stub->GetRevisions().size(), list->GetRevisions().size());
        for (size_t i = 0; i < list->GetRevisions().size(); ++i) {
            EXPECT_EQ(stub->GetRevisions()[i]->GetRid(), list->GetRevisions()[i]->GetRid());
            EXPECT_EQ(stub->GetRevisions()[i]->GetRidDependent(), list->GetRevisions()[i]->GetRidDependent());
            EXPECT_FALSE(stub->GetRevisions()[i]->HasObjects());
        }

        auto current = DefaultBranch().FindRoot(*list);
        ASSERT_NE(current, nullptr);
        EXPECT_FALSE(rootObjects(*stream).empty());
        // Every base of a revision read from a file comes before it.
        std::set<const RevisionManifest*> seen;
        for (const auto& revision : list->GetRevisions()) {
            if (auto base = revision->GetRevDependent()) {
                EXPECT_TRUE(seen.count(base.get()));
            }
            seen.insert(revision.get());
        }
    }
}

// A list read a second time, node by node, after a first read that left its
// revisions as records: each revision read again keeps its base, as the
// same revision of the first read has it, whether or not the first read had
// made that base yet.
TEST(RevisionManifestListRead, AListReadAgainKeepsEveryRevisionsBase) {
    auto stream = openFixture("onenote/aspose-note-net/Pages/Aspose.one");
    size_t based = 0;
    for (const auto& osid : copy_osids(*stream)) {
        auto list = read_rml_try(*stream, osid);
        if (!list) continue;
        ASSERT_TRUE(list->GetMadeRevisions().empty());
        list->Read(
            list->GetReference(),
            [&](RevisionManifest& revision, FileNodeList& nodes) { revision.Read(*stream, nodes); },
            [](FileNode&) {});
        const auto revisions = list->GetRevisions();
        const size_t first = revisions.size() / 2;
        ASSERT_EQ(revisions.size(), 2 * first);
        for (size_t i = 0; i < first; ++i) {
            const auto& once = *revisions[i];
            const auto& again = *revisions[first + i];
            ASSERT_EQ(again.GetRid(), once.GetRid());
            EXPECT_EQ(again.GetRidDependent(), once.GetRidDependent()) << i;
            if (!once.GetRevDependent()) continue;
            ++based;
            ASSERT_NE(again.GetRevDependent(), nullptr) << i;
            EXPECT_EQ(again.GetRevDependent()->GetRid(), once.GetRevDependent()->GetRid());
        }
    }
    EXPECT_GT(based, 0u);
}

TEST(RevisionManifestListRead, CopiesOfExistingRevisions) {
    auto stream = openFixture(kSection);
    auto list = read_rml(*stream, root_osid(*stream));
    auto current = DefaultBranch().FindRoot(*list);
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(current->HasObjects());

    auto shallow = current->Copy(false);
    EXPECT_EQ(shallow->GetRid(), current->GetRid());
    EXPECT_EQ(shallow->GetRevDependent(), current->GetRevDependent());
    EXPECT_EQ(shallow->GetRoleAndContext(), current->GetRoleAndContext());
    EXPECT_EQ(shallow->GetRootObjectReferences().size(), current->GetRootObjectReferences().size());
    ASSERT_EQ(shallow->GetObjects().size(), current->GetObjects().size());
    EXPECT_EQ(shallow->GetObjects()[0], current->GetObjects()[0]);

    auto deep = current->Copy(true);
    ASSERT_EQ(deep->GetObjects().size(), current->GetObjects().size());
    EXPECT_NE(deep->GetObjects()[0], current->GetObjects()[0]);
    EXPECT_EQ(deep->GetObjects()[0]->GetOID(), current->GetObjects()[0]->GetOID());
    EXPECT_NE(std::dynamic_pointer_cast<ObjectSpaceObjectNewCopy>(deep->GetObjects()[0]), nullptr);

    // Rewriting with nothing replaced keeps every revision, bases first.
    auto rewritten = list->Overwrite({});
    ASSERT_EQ(rewritten->GetRevisions().size(), list->GetRevisions().size());
    std::set<UUIDex> placed;
    for (const auto& revision : rewritten->GetRevisions()) {
        if (revision->HasRevDependent()) {
            EXPECT_TRUE(placed.count(revision->GetRidDependent()));
        }
        placed.insert(revision->GetRid());
    }
}

TEST(RevisionManifestListRead, UnknownObjectSpaceFails) {
    auto stream = openFixture(kSection);
    const UUIDex unknown(UUID::Parse("01234567-89ab-cdef-0123-456789abcdef"), 1);
    try {
        read_rml(*stream, unknown);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Object Space [", 0), 0u) << e.what();
    }
    EXPECT_THROW(read_rml_try(*stream, unknown), std::runtime_error);
    EXPECT_EQ(read_rml_all_refs(*stream, root_osid(*stream)).size() > 0, true);
}

TEST(RevisionManifestListRead, DeclarationForAMissingRevisionIsAnError) {
    // The reader once threw a bare C string here, which no caller catches as
    // an engine error.
    const UUIDex missing(UUID::Parse("fedcba98-7654-3210-fedc-ba9876543210"), 1);
    RevisionRoleDeclarationFND role;
    role.rid = missing;
    role.RevisionRole = 1;
    RevisionRoleAndContextDeclarationFND roleAndContext;
    roleAndContext.base.rid = missing;
    roleAndContext.base.RevisionRole = 1;
    roleAndContext.gctxid = missing;
    const std::pair<FileNode*, const char*> cases[] = {
        {&role, "Target Revision for RevisionRoleDeclarationFND could not be found"},
        {&roleAndContext, "Target Revision for RevisionRoleAndContextDeclarationFND could not be found"},
    };
    for (const auto& [node, message] : cases) {
        TestSupport::TempDir dir;
        const auto path = copyFixture(dir, kSection);
        appendToRootList(*open(path, true), {node});
        auto stream = open(path);
        try {
            read_rml(*stream, UUIDex());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
        // The stub reader meets the same node.
        EXPECT_THROW(read_stub_rml(*stream, UUIDex()), std::runtime_error);
    }
}

TEST(RevisionManifestListRead, AppendedRoleOverrideReadsBack) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection);
    UUIDex rid;
    {
        auto stream = open(path, true);
        auto list = read_rml(*stream, UUIDex());
        rid = list->GetRevisions().front()->GetRid();
        RevisionRoleAndContextDeclarationFND node;
        node.base.rid = rid;
        node.base.RevisionRole = 4;
        node.gctxid = RoleAndContext::VersionHistoryContext;
        appendToRootList(*stream, {&node});

        // An override alone is no change to write.
        const auto length = stream->Length();
        list->Insert(RoleAndContextOverride(rid, RoleAndContext::Default));
        EXPECT_FALSE(list->HasChanges());
        list->Write();
        EXPECT_EQ(stream->Length(), length);
    }
    auto list = read_rml(*open(path), UUIDex());
    auto revision = list->GetRevisionById(rid);
    ASSERT_NE(revision, nullptr);
    EXPECT_EQ(revision->GetRoleAndContext(), RoleAndContext(RoleAndContext::VersionHistoryContext, 4));
    ASSERT_EQ(list->GetOverrides().size(), 1u);
    EXPECT_EQ(list->GetOverrides()[0].rid, rid);
}

// Overrides of several revisions, interleaved, each revision overridden
// more than once: a list read as records keeps each revision's own overrides
// in order, so a branch chosen from the records and every revision made
// later are what the list read whole gives.
TEST(RevisionManifestListRead, InterleavedOverridesKeepEachRevisionsHistory) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection);
    const UUIDex other(UUID::Parse("{6E4C7A3B-2F1D-4B8A-9C5E-0D7F3A1B2C4D}"), 1);
    const RoleAndContext values[] = {RoleAndContext(RoleAndContext::VersionHistoryContext, 4),
                                     RoleAndContext(other, 4),
                                     RoleAndContext(RoleAndContext::DefaultContext, 2),
                                     RoleAndContext(RoleAndContext::VersionHistoryContext, 8)};
    size_t overridesBefore = 0, historyBefore = 0;
    {
        auto stream = open(path, true);
        auto list = read_rml(*stream, UUIDex());
        ASSERT_GE(list->GetRevisions().size(), 2u);
        overridesBefore = list->GetOverrides().size();
        historyBefore = list->GetRevisions().front()->GetRoleAndContextHistory().size();
        const UUIDex first = list->GetRevisions().front()->GetRid();
        const UUIDex last = list->GetRevisions().back()->GetRid();
        // first, last, first, first, last: each with its own value.
        const std::pair<UUIDex, RoleAndContext> overrides[] = {
            {first, values[0]}, {last, values[1]}, {first, values[2]}, {first, values[3]}, {last, values[0]}};
        std::vector<std::unique_ptr<FileNode>> nodes;
        std::vector<FileNode*> written;
        for (const auto& [rid, value] : overrides) {
            auto node = std::make_unique<RevisionRoleAndContextDeclarationFND>();
            node->base.rid = rid;
            node->base.RevisionRole = static_cast<uint32_t>(value.role);
            node->gctxid = value.context;
            written.push_back(node.get());
            nodes.push_back(std::move(node));
        }
        appendToRootList(*stream, written);
    }
    auto stream = open(path);
    auto whole = read_rml(*stream, UUIDex());
    whole->GetRevisions();
    ASSERT_EQ(whole->GetOverrides().size(), overridesBefore + 5);
    for (const auto& value : {values[0], values[1], values[2], values[3], RoleAndContext::Default}) {
        auto fromRecords = read_rml(*stream, UUIDex());
        auto found = GenericBranch(value.role, value.context).FindRoot(*fromRecords);
        auto expected = GenericBranch(value.role, value.context).FindRoot(*whole);
        ASSERT_EQ(found == nullptr, expected == nullptr);
        if (found) {
            EXPECT_EQ(found->GetRid(), expected->GetRid());
        }
        ASSERT_EQ(fromRecords->GetRevisions().size(), whole->GetRevisions().size());
        for (size_t i = 0; i < whole->GetRevisions().size(); ++i) {
            const auto& made = *fromRecords->GetRevisions()[i];
            const auto& read = *whole->GetRevisions()[i];
            EXPECT_EQ(made.GetRoleAndContext(), read.GetRoleAndContext());
            EXPECT_EQ(made.GetRoleAndContextHistory(), read.GetRoleAndContextHistory());
        }
    }
    const auto& firstHistory = whole->GetRevisions().front()->GetRoleAndContextHistory();
    EXPECT_EQ(whole->GetRevisions().front()->GetRoleAndContext(), values[3]);
    EXPECT_EQ(firstHistory.size(), historyBefore + 3);
}

TEST(RevisionManifestListRead, ProtectedChainsPassTheirKeyOnToEveryRevision) {
    // Dependent revisions of a protected section carry no key node of their
    // own. A revision holding only its end node, and objects declared
    // straight into a revision, once stayed without the key, so encrypted
    // data would have been read as plain.
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kProtected);
    const UUIDex emptyRid(UUID::Parse("1b2c3d4e-0000-1111-2222-333344445555"), 1);
    const UUIDex directRid(UUID::Parse("1b2c3d4e-0000-1111-2222-333344445556"), 1);
    const UUIDex objectGuid(UUID::Parse("1b2c3d4e-0000-1111-2222-333344445557"), 1);
    UUIDex baseRid;
    {
        auto stream = open(path, true);
        auto list = read_rml(*stream, UUIDex());
        auto current = DefaultBranch().FindRoot(*list);
        ASSERT_NE(current, nullptr);
        ASSERT_TRUE(current->IsEncrypted());
        baseRid = current->GetRid();
        auto encrypted = objectWithBlock(rootObjects(*stream));
        ASSERT_NE(encrypted, nullptr);

        RevisionManifestStart6FND onlyEnd;
        onlyEnd.rid = emptyRid;
        onlyEnd.ridDependent = baseRid;
        onlyEnd.RevisionRole = 1;
        RevisionManifestEndFND end;

        RevisionManifestStart6FND direct;
        direct.rid = directRid;
        direct.ridDependent = emptyRid;
        direct.RevisionRole = 1;
        GlobalIdTableStart2FND tableStart;
        GlobalIdTableEntryFNDX entry(0, objectGuid.ID());
        GlobalIdTableEndFNDX tableEnd;
        auto table = std::make_shared<GlobalIdentificationTable>();
        table->EntryAdd(0, objectGuid.ID());
        ObjectDeclaration2RefCountFND declaration;
        declaration.body.oid = table->CreateCompactID(objectGuid);
        declaration.body.jcid = encrypted->GetJCID();
        declaration.cRef = 1;
        declaration.SetFndChunkRef(encrypted->GetRefToPropertySet());
        appendToRootList(*stream,
                         {&onlyEnd, &end, &direct, &tableStart, &entry, &tableEnd, &declaration, &end});
    }

    auto stream = open(path);
    auto list = read_rml(*stream, UUIDex());
    auto base = list->GetRevisionById(baseRid);
    auto onlyEnd = list->GetRevisionById(emptyRid);
    auto direct = list->GetRevisionById(directRid);
    ASSERT_TRUE(base && onlyEnd && direct);
    EXPECT_EQ(onlyEnd->GetEncryptionData(), base->GetEncryptionData());
    EXPECT_EQ(direct->GetEncryptionData(), base->GetEncryptionData());
    ASSERT_EQ(direct->GetObjects().size(), 1u);
    auto object = direct->GetObjects()[0];
    EXPECT_EQ(object->GetOID(), objectGuid);
    EXPECT_EQ(object->GetEncryptionData(), base->GetEncryptionData());
    try {
        object->ReadProperties();
        ADD_FAILURE() << "encrypted properties read without a key";
    } catch (const LockedError& e) {
        EXPECT_STREQ(e.what(), "Unable to read properties while section locked");
    }
    EXPECT_FALSE(object->HasProperties());
    EXPECT_EQ(DefaultBranch().FindRoot(*list), direct);
}

}  // namespace
