#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "../support/StoreWalk.h"
#include "NewStore.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace WritingTests;

namespace {

UUID guid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "c0ffee00-0000-4000-8000-%012d", n);
    return UUID::Parse(text);
}

// Read when used: the constants of another unit are set up in no given order.
UUID defaultContext() {
    return RoleAndContext::DefaultContext.Uuid();
}
UUID historyContext() {
    return RoleAndContext::VersionHistoryContext.Uuid();
}

// ---------------------------------------------------------------- sources

TEST(IdSources, GenerateAndKeep) {
    auto generate = ids_src_generate();
    EXPECT_NE(generate(guid(1)), generate(guid(1)));
    EXPECT_EQ(ids_src_no_rebuild()(guid(1)), guid(1));

    auto source = ids_src();
    EXPECT_NE(source(guid(1)), source(guid(1)));
    EXPECT_NE(source(guid(1)), guid(1));
    EXPECT_EQ(source(defaultContext()), defaultContext());
    EXPECT_EQ(source(historyContext()), historyContext());
    EXPECT_EQ(ids_src(ids_src_no_rebuild())(guid(4)), guid(4));
    EXPECT_EQ(ids_src_hardcode([](const UUID&) { return guid(9); })(historyContext()), historyContext());
}

TEST(IdSources, MapIsOnlyRead) {
    auto map = std::make_shared<std::map<UUID, UUID>>();
    (*map)[guid(1)] = guid(2);
    auto source = ids_src(map);
    EXPECT_EQ(source(guid(1)), guid(2));
    const UUID other = source(guid(3));
    EXPECT_NE(other, guid(3));
    EXPECT_NE(source(guid(3)), other);
    EXPECT_EQ(map->size(), 1u);
    EXPECT_EQ(ids_src(map, ids_src_no_rebuild())(guid(3)), guid(3));
}

TEST(IdSources, VectorInTurnSharedByCopies) {
    auto source = ids_src(std::make_shared<std::vector<UUID>>(std::vector<UUID>{guid(1), guid(2), guid(3)}));
    auto copy = source;
    EXPECT_EQ(source(guid(7)), guid(1));
    EXPECT_EQ(copy(guid(7)), guid(2));
    EXPECT_EQ(source(guid(8)), guid(3));
    EXPECT_THROW(source(guid(7)), std::runtime_error);
}

TEST(IdSources, GeneratorIsConsistent) {
    auto map = std::make_shared<std::map<UUID, UUID>>();
    auto generator = _ids_generator(map, ids_src_generate());
    const UUID first = generator(guid(1));
    EXPECT_EQ(generator(guid(1)), first);
    EXPECT_EQ(generator(first), first);
    EXPECT_EQ(map->size(), 2u);
    // The nil GUID means "none" wherever the format has it.
    EXPECT_EQ(generator(UUID()), UUID());

    auto same = std::make_shared<std::map<UUID, UUID>>();
    EXPECT_EQ(_ids_generator(same, ids_src_no_rebuild())(guid(5)), guid(5));
    EXPECT_EQ(same->at(guid(5)), guid(5));

    EXPECT_THROW(_ids_generator(nullptr, IdSource())(guid(1)), std::bad_function_call);
}

// ---------------------------------------------------------------- file node fields

struct Visit {
    int applies = 0;
    std::vector<UUID> guids;
};

Visit visit(FileNode* node) {
    Visit result;
    fnd_ids_visit(
        node,
        [&result](std::function<void()> action) {
            ++result.applies;
            action();
        },
        [&result](UUID& id) {
            result.guids.push_back(id);
            id = guid(99);
        },
        [&result](UUIDex& id) {
            result.guids.push_back(id.ID());
            id.SetID(guid(99));
        });
    return result;
}

TEST(FndIdsVisit, FieldsOfEachNodeType) {
    RevisionManifestStart7FND start7;
    start7.base.rid = UUIDex(guid(1), 5);
    start7.base.ridDependent = UUIDex(guid(2), 1);
    start7.gctxid = UUIDex(guid(3), 1);
    RevisionRoleAndContextDeclarationFND declaration;
    declaration.base.rid = UUIDex(guid(4), 2);
    declaration.gctxid = UUIDex(guid(5), 1);
    GlobalIdTableEntryFNDX entry(0, guid(6));
    RevisionManifestEndFND end;
    ObjectDeclaration2RefCountFND object;
    RevisionManifestStart4FND start4;
    FileDataStoreObjectReferenceFND file;

    struct Case {
        const char* name;
        FileNode* node;
        std::vector<UUID> guids;
    };
    const Case cases[] = {
        {"start7", &start7, {guid(1), guid(2), guid(3)}},
        {"role and context", &declaration, {guid(4), guid(5)}},
        {"table entry", &entry, {guid(6)}},
        {"start4", &start4, {UUID(), UUID()}},
        {"file data store object", &file, {UUID()}},
        {"end", &end, {}},
        {"object declaration", &object, {}},
        {"none", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Visit result = visit(c.node);
        EXPECT_EQ(result.applies, static_cast<int>(c.guids.size()));
        EXPECT_EQ(result.guids, c.guids);
    }
    // The counter of an extended GUID stays.
    EXPECT_EQ(start7.base.rid, UUIDex(guid(99), 5));
    EXPECT_EQ(declaration.base.rid, UUIDex(guid(99), 2));
    EXPECT_EQ(entry.guid, guid(99));
}

TEST(FndIdsVisit, EmbeddedFileTextKeepsItsForm) {
    const UUID id = guid(42);
    struct Case {
        const char* name;
        std::optional<String> text;
        std::optional<String> expected;
        size_t replaced;
    };
    const String braced = id.toString(String(L"B")), bare = id.toString(String(L"D"));
    const Case cases[] = {
        {"braced", braced, guid(99).toString(String(L"B")), 1},
        {"bare", bare, guid(99).toString(String(L"D")), 1},
        {"nil", UUID().toString(String(L"B")), UUID().toString(String(L"B")), 0},
        {"missing", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectDeclarationFileData3RefCountFND node;
        if (c.text) {
            const auto bytes = c.text->toUTFMS();
            node.GetAdditionalProperties()[FileRefObjectSpaceObjectFileNode::PROP_EMBEDDED_FILE] =
                std::vector<uint8_t>(bytes.begin(), bytes.end());
        }
        const Visit result = visit(&node);
        EXPECT_EQ(result.guids.size(), c.replaced);
        const auto& properties = node.GetAdditionalProperties();
        const auto it = properties.find(FileRefObjectSpaceObjectFileNode::PROP_EMBEDDED_FILE);
        if (!c.expected) {
            EXPECT_EQ(it, properties.end());
            continue;
        }
        ASSERT_NE(it, properties.end());
        const std::vector<unsigned char> bytes(it->second.begin(), it->second.end());
        EXPECT_EQ(String(CharBuffer<Encoding::UTF16LE>(bytes)), *c.expected);
    }
}

// ---------------------------------------------------------------- whole stores

// Every GUID that the identifier fields of the store's file nodes carry,
// with the header's file GUID.
std::multiset<UUID> storeGuids(StreamOS& stream) {
    std::multiset<UUID> guids{stream.header()->guidFile};
    walk_file_nodes(stream, [&guids](const FileNodeRef& ref) {
        fnd_ids_visit(
            ref.node.get(), [](std::function<void()> action) { action(); },
            [&guids](UUID& id) { guids.insert(id); }, [&guids](UUIDex& id) { guids.insert(id.ID()); });
    });
    return guids;
}

// How many embedded-file references name a file of the store's file data
// store.
size_t embeddedFilesFound(StreamOS& stream) {
    std::vector<UUID> referenced;
    std::set<UUID> stored;
    walk_file_nodes(stream, [&](const FileNodeRef& ref) {
        if (auto* file = dynamic_cast<FileRefObjectSpaceObjectFileNode*>(ref.node.get()))
            referenced.push_back(file->GetEmbeddedFile());
        if (auto* object = dynamic_cast<FileDataStoreObjectReferenceFND*>(ref.node.get()))
            stored.insert(object->guidReference);
    });
    return static_cast<size_t>(std::count_if(referenced.begin(), referenced.end(),
                                             [&](const UUID& id) { return stored.count(id) > 0; }));
}

bool fixed(const UUID& id) {
    return id == defaultContext() || id == historyContext();
}

struct Rebuilt {
    std::multiset<UUID> before, after;
};

const char* const kStores[] = {
    "onenote/apache-tika/testOneNote2016.one",
    "onenote/interop-testsuites/Resources/Testing.onetoc2",
    "onenote/interop-testsuites/Resources/OneWithFileData.one",
    "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one",
    "onenote/interop-testsuites/Resources/Encryption.one",
};

std::filesystem::path copyOf(const TestSupport::TempDir& dir, const std::string& fixture) {
    const auto target = dir / std::filesystem::path(fixture).filename().string();
    std::filesystem::copy_file(TestSupport::fixture(fixture), target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return target;
}

TEST(IdsRebuild, EveryIdentifierButTheFixedContextsChanges) {
    for (const char* fixture : kStores) {
        SCOPED_TRACE(fixture);
        TestSupport::TempDir dir;
        const auto path = copyOf(dir, fixture);
        const auto bytes = TestSupport::readFile(path);
        const auto original = TestSupport::walkBytes(bytes.data(), bytes.size());

        std::multiset<UUID> before, after;
        size_t files = 0;
        {
            auto stream = openStore(path, true);
            before = storeGuids(*stream);
            files = embeddedFilesFound(*stream);
            if (std::string(fixture).find("WithFileData") != std::string::npos) {
                EXPECT_GT(files, 0u);
            }
            ids_rebuild(*stream, ids_src());
            // The stream goes on with the rebuilt store.
            after = storeGuids(*stream);
            EXPECT_EQ(
                TestSupport::walkStore(*stream).text(),
                TestSupport::walkBytes(TestSupport::readFile(path).data(), TestSupport::readFile(path).size())
                    .text());
        }
        EXPECT_EQ(TestSupport::readFile(path).size(), bytes.size());
        EXPECT_EQ(before.size(), after.size());
        for (const UUID& id : after)
            if (id && !fixed(id)) {
                EXPECT_EQ(before.count(id), 0u) << id.toString(String(L"D")).utf8();
            }
        EXPECT_EQ(after.count(UUID()), before.count(UUID()));

        auto stream = openStore(path, false);
        EXPECT_EQ(storeGuids(*stream), after);
        // Embedded-file references and the file data store change together.
        EXPECT_EQ(embeddedFilesFound(*stream), files);
        Header expected;
        expected.Init(String(path.wstring()), stream->header()->guidFileType, stream->header()->guidFile,
                      UUID());
        EXPECT_EQ(stream->header()->crcName, expected.crcName);
        const auto summary = TestSupport::walkStore(*stream);
        EXPECT_EQ(summary.spaces.size(), original.spaces.size());
        EXPECT_EQ(summary.objects(), original.objects());
        EXPECT_EQ(summary.properties(), original.properties());
        EXPECT_EQ(summary.locked(), original.locked());
        // No scratch file is left beside the store.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(IdsRebuild, OneOldGuidGetsOneNewGuidEverywhere) {
    TestSupport::TempDir dir;
    const auto path = copyOf(dir, kStores[0]);
    std::map<UUID, UUID> mapping;
    auto recording = [&mapping](const UUID& old) {
        const UUID fresh = UUID::Create();
        EXPECT_FALSE(mapping.count(old)) << "asked twice";
        mapping[old] = fresh;
        return fresh;
    };
    std::vector<UUID> rids, dependents;
    {
        auto stream = openStore(path, true);
        auto list = read_rml(*stream, root_osid(*stream));
        for (const auto& revision : list->GetRevisions()) {
            rids.push_back(revision->GetRid().ID());
            dependents.push_back(revision->GetRidDependent().ID());
        }
        ids_rebuild(*stream, recording);
    }
    auto stream = openStore(path, false);
    auto list = read_rml(*stream, root_osid(*stream));
    ASSERT_EQ(list->GetRevisions().size(), rids.size());
    for (size_t i = 0; i < rids.size(); ++i) {
        const auto& revision = list->GetRevisions()[i];
        EXPECT_EQ(revision->GetRid().ID(), mapping.at(rids[i]));
        EXPECT_EQ(revision->GetRidDependent().ID(), dependents[i] ? mapping.at(dependents[i]) : UUID());
        // Bases are still found: chains survive the rebuild.
        EXPECT_EQ(revision->GetRevDependent() != nullptr, static_cast<bool>(dependents[i]));
    }
}

TEST(IdsRebuild, TwoCopiesShareNoIdentifier) {
    TestSupport::TempDir dir;
    const auto source = openStore(TestSupport::fixture(kStores[0]), false);
    const auto original = storeGuids(*source);
    std::multiset<UUID> copies[2];
    for (int i = 0; i < 2; ++i) {
        const auto path = dir / ("copy" + std::to_string(i) + ".one");
        auto destination = openStore(path, true);
        ids_rebuild(*source, *destination, ids_src());
        EXPECT_EQ(destination->Position(), 0);
        copies[i] = storeGuids(*destination);
    }
    EXPECT_EQ(storeGuids(*source), original);
    EXPECT_EQ(TestSupport::readFile(TestSupport::fixture(kStores[0])).size(),
              TestSupport::readFile(dir / "copy0.one").size());
    for (const UUID& id : copies[0]) {
        if (!id || fixed(id)) continue;
        EXPECT_EQ(copies[1].count(id), 0u);
        EXPECT_EQ(original.count(id), 0u);
    }
}

TEST(IdsRebuild, NoRebuildRewritesOnlyTheHeader) {
    TestSupport::TempDir dir;
    const auto path = copyOf(dir, kStores[0]);
    const auto before = TestSupport::readFile(path);
    {
        auto stream = openStore(path, true);
        ids_rebuild(*stream, ids_src_no_rebuild());
    }
    const auto after = TestSupport::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin() + 1024, after.end(), before.begin() + 1024));
    auto stream = openStore(path, false);
    Header expected;
    expected.Init(String(path.wstring()), stream->header()->guidFileType, stream->header()->guidFile, UUID());
    EXPECT_EQ(stream->header()->crcName, expected.crcName);
}

TEST(IdsRebuild, FailureLeavesTheStoreAsItWas) {
    // A source that runs dry halfway through the store: the rebuild once
    // left the file half converted.
    TestSupport::TempDir dir;
    const auto path = copyOf(dir, kStores[0]);
    const auto before = TestSupport::readFile(path);
    auto stream = openStore(path, true);
    const UUID file = stream->header()->guidFile;
    const UUIDex root = root_osid(*stream);
    // The rebuild once restored only the header and the log it had read.
    const auto rootReferences = stream->rootFN()->osRefs().size();
    const auto hashedChunks = *stream->hashedChunkList();
    std::vector<UUID> few;
    for (int i = 0; i < 8; ++i) few.push_back(UUID::Create());
    EXPECT_THROW(ids_rebuild(*stream, ids_src(std::make_shared<std::vector<UUID>>(few))), std::runtime_error);

    EXPECT_EQ(TestSupport::readFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // The stream still works on the store as it was.
    EXPECT_EQ(stream->header()->guidFile, file);
    EXPECT_EQ(root_osid(*stream), root);
    EXPECT_EQ(stream->rootFN()->osRefs().size(), rootReferences);
    EXPECT_EQ(stream->hashedChunkList()->known().size(), hashedChunks.known().size());
    EXPECT_NE(DefaultBranch().FindRoot(*read_rml(*stream, root)), nullptr);
}

TEST(IdsRebuild, StoreOpenForReadingIsRefused) {
    TestSupport::TempDir dir;
    const auto path = copyOf(dir, kStores[0]);
    const auto before = TestSupport::readFile(path);
    auto stream = openStore(path, false);
    try {
        ids_rebuild(*stream, ids_src());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The store is open for reading only");
    }
    EXPECT_EQ(TestSupport::readFile(path), before);
}

TEST(IdsRebuild, StoreOverACallersStream) {
    const auto bytes = TestSupport::readFile(TestSupport::fixture(kStores[0]));
    auto data =
        std::make_shared<std::stringstream>(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    data->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    StreamOS stream;
    stream.Open(data, FileReadModeAll);
    const auto before = storeGuids(stream);
    ids_rebuild(stream, ids_src());

    const std::string text = data->str();
    ASSERT_EQ(text.size(), bytes.size());
    const auto reread = TestSupport::walkBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(reread.objects(), TestSupport::walkBytes(bytes.data(), bytes.size()).objects());
    StreamOS again;
    again.Open(std::make_shared<std::stringstream>(text), FileReadModeAll);
    const auto after = storeGuids(again);
    for (const UUID& id : after)
        if (id && !fixed(id)) {
            EXPECT_EQ(before.count(id), 0u);
        }
}

TEST(IdsRebuild, RebuiltStoreTakesANewRevision) {
    TestSupport::TempDir dir;
    const auto path = copyOf(dir, kStores[0]);
    UUIDex rid = UUIDex::Generate();
    {
        auto stream = openStore(path, true);
        ids_rebuild(*stream, ids_src());
        auto list = read_rml(*stream, root_osid(*stream));
        auto current = DefaultBranch().FindRoot(*list);
        ASSERT_NE(current, nullptr);
        auto revision = std::make_shared<RevisionManifestNew>(rid);
        revision->SetRoleAndContext(RoleAndContext::Default);
        revision->SetRevDependent(current);
        for (const auto& root : current->GetRootObjectReferences()) revision->AddRootReference(root);
        list->Insert(revision, false);
        list->Write();
    }
    auto stream = openStore(path, false);
    auto current = DefaultBranch().FindRoot(*read_rml(*stream, root_osid(*stream)));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetRid(), rid);
    EXPECT_GT(TestSupport::walkStore(*stream).objects(), 0u);
}

TEST(IdsRebuildOnWrite, NewStoreComesOutWithNewIdentifiers) {
    // The object space's GUID is mapped to itself, as a merge into another
    // store does; everything else written gets new GUIDs.
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    const UUIDex osid(guid(1), 1);
    const UUIDex rid(guid(2), 1);
    const UUIDex rootObject(guid(3), 5);
    auto map = std::make_shared<std::map<UUID, UUID>>();
    (*map)[osid.ID()] = osid.ID();

    UUIDex writtenRid, writtenRoot;
    UUID resolved;
    {
        std::filesystem::create_directories(dir.path());
        auto stream = openStore(path, true);
        ids_rebuild_on_write(*stream, ids_src(map));
        write_new(*stream, UUID(), UUID(), UUID(), osid, 0);
        auto list = read_rml(*stream, root_osid(*stream));
        auto revision = std::make_shared<RevisionManifestNew>(rid);
        revision->SetRoleAndContext(RoleAndContext::Default);
        revision->AddRootReference(RootReference(rootObject, 1));
        list->Insert(revision, false);
        list->Write();
        writtenRid = revision->GetRid();
        writtenRoot = revision->GetRootObjectReferences()[0].oid;
        resolved = stream->resolve(rid.ID());
    }
    auto stream = openStore(path, false);
    EXPECT_EQ(root_osid(*stream), osid);
    auto list = read_rml(*stream, osid);
    EXPECT_EQ(list->GetOSID(), osid);
    ASSERT_EQ(list->GetRevisions().size(), 1u);
    const auto& revision = list->GetRevisions()[0];
    EXPECT_NE(revision->GetRid().ID(), rid.ID());
    EXPECT_EQ(revision->GetRid().N(), rid.N());
    // The writer's revision took the identifiers it was written with, and
    // the stream resolves the old GUID the same way.
    EXPECT_EQ(revision->GetRid(), writtenRid);
    EXPECT_EQ(resolved, writtenRid.ID());
    EXPECT_EQ(revision->GetRidDependent(), UUIDex::Empty());
    ASSERT_EQ(revision->GetRootObjectReferences().size(), 1u);
    EXPECT_NE(revision->GetRootObjectReferences()[0].oid.ID(), rootObject.ID());
    EXPECT_EQ(revision->GetRootObjectReferences()[0].oid.N(), 5u);
    EXPECT_EQ(revision->GetRootObjectReferences()[0].oid, writtenRoot);
}

// ---------------------------------------------------------------- one object

PropertyID objectIdProperty(const UUIDex& id) {
    PropertyID property(0x20001C01u);  // type 0x8
    property.SetAsExtendedGuid(id);
    return property;
}

TEST(IdsRebuildObject, PropertiesInOrderNestedIncluded) {
    auto single = objectIdProperty(UUIDex(guid(1), 1));
    PropertyID array(0x24001C02u);  // type 0x9
    const std::list<UUIDex> ids{UUIDex(guid(2), 1), UUIDex(guid(3), 2)};
    array.SetAsExtendedGuidsList(&ids);
    PropertyID nested(0x44001C03u);  // type 0x11
    nested.SetAsPropertySet(new PropertySet(PropertyList{objectIdProperty(UUIDex(guid(4), 1))}));
    PropertyID plain(0x14001C04u);  // type 0x5
    plain.SetAsUInt32(7);

    auto source = [](const UUIDex& id) {
        return UUIDex(guid(static_cast<int>(id.ID().heldBytes()[0]) + 50), id.N());
    };
    UUIDex oid(guid(9), 3);
    std::vector<UUIDex> oids{UUIDex(guid(77), 1)};
    PropertyList properties{single, plain, array, nested};
    ids_rebuild(oid, oids, properties, source);

    EXPECT_EQ(oid, source(UUIDex(guid(9), 3)));
    const std::vector<UUIDex> expected{source(UUIDex(guid(1), 1)), source(UUIDex(guid(2), 1)),
                                       source(UUIDex(guid(3), 2)), source(UUIDex(guid(4), 1))};
    EXPECT_EQ(oids, expected);
    EXPECT_EQ(properties[0].GetAsExtendedGuid(), expected[0]);
    EXPECT_EQ(*properties[2].GetAsExtendedGuidsList(), (std::vector<UUIDex>{expected[1], expected[2]}));
    EXPECT_EQ(properties[1].GetAsUInt32(), 7u);

    std::vector<UUIDex> none{UUIDex(guid(77), 1)};
    UUIDex alone(guid(9), 1);
    PropertyList plainOnly{plain};
    ids_rebuild(alone, none, plainOnly, source);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(alone, source(UUIDex(guid(9), 1)));
}

}  // namespace
