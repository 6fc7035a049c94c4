// Object groups of a store whose bytes are in memory are read where the
// declarations lie, and revisions where their group references and roots
// lie, without making node objects. Every revision and object must come out
// as a read of each node as a node makes it, on real files; the in-place
// decoder must take exactly the fields a node reader takes, and leave any
// node whose fields do not fit to that reader.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../OtherStructures/PropertyTestSupport.h"
#include "../support/StoreWalk.h"
#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/utils/String.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

// 2010 sections with object groups: file data objects with embedded files,
// read-only objects, a long history, a protected section.
const char* const kStores[] = {
    "onenote/aspose-note-net/Loading-and-Saving/OneNote.one",
    "onenote/aspose-note-net/Pages/Aspose.one",
    "onenote/apache-tika/testOneNote2.one",
    "onenote/apache-tika/testOneNoteNonAscii.one",
    "onenote/interop-testsuites/history/cd1e1e01/OneWithFileData.one",
    "onenote/interop-testsuites/Resources/Encryption.one",
};

std::string ids(const std::vector<UUIDex>& values) {
    std::string text;
    for (const auto& value : values) text += value.toString().utf8() + ",";
    return text;
}

// Everything an object takes from its declaration, as text.
std::string describe(const ObjectSpaceObject& object) {
    std::ostringstream out;
    out << object.GetOID().toString().utf8() << " jcid " << object.GetJCID().GetValue() << " empty "
        << object.GetJCID().Empty() << " refs " << object.GetRefCount() << " known "
        << object.GetDefinedByKnownFN() << " sharing " << object.GetJCIDMarksSharing() << " keeps "
        << object.GetKeepsDeclaredJCID() << " signature " << object.GetDataSignatureGroup().toString().utf8()
        << " encrypted " << (object.GetEncryptionData() != nullptr);
    if (const auto set = object.GetRefToPropertySet())
        out << " set " << set->GetPosition() << "+" << set->GetSize() << " formats " << set->GetStpFormat()
            << set->GetCbFormat();
    out << " oids " << ids(object.GetOIDs()) << " osids " << ids(object.GetOSIDs()) << " contexts "
        << ids(object.GetContextIDs());
    for (const auto& [name, value] : object.GetAdditionalProperties())
        out << " " << name << "=" << std::string(value.begin(), value.end());
    return out.str();
}

// A revision's own content (roots, groups and the lists they lie in,
// count overrides) and its objects, as text.
std::string describe(const RevisionManifest& revision) {
    std::ostringstream out;
    for (const auto& root : revision.GetRootObjectReferences())
        out << "root " << root.oid.toString().utf8() << " role " << root.role << "\n";
    for (const auto& group : revision.GetObjectGroups()) {
        out << "group " << group.id.toString().utf8();
        if (const auto& reference = group.reference) {
            const auto list = reference->GetFndChunkRef();
            out << " list " << reference->ObjectGroupID.toString().utf8() << " at " << list->GetPosition()
                << "+" << list->GetSize() << " header " << reference->GetHeaderValue();
        }
        out << " overrides " << group.overrides.size() << "\n";
    }
    for (const auto& value : revision.GetDependencyOverrides())
        out << "override " << value.oid.toString().utf8() << " " << value.refCount << "\n";
    for (const auto& object : revision.GetObjects()) out << describe(*object) << "\n";
    return out.str();
}

class ObjectGroupInPlace : public ::testing::TestWithParam<const char*> {};

TEST_P(ObjectGroupInPlace, ObjectsMatchEveryNodeReadAsANode) {
    auto inMemory = openFixture(GetParam());
    auto asStream = TestSupport::openFixtureAsStream(GetParam());
    ASSERT_TRUE(inMemory->inPlace());
    ASSERT_FALSE(asStream->inPlace());
    size_t objects = 0;
    for (const auto& osid : copy_osids(*inMemory)) {
        auto fast = read_rml_try(*inMemory, osid);
        auto slow = read_rml_try(*asStream, osid);
        ASSERT_EQ(fast == nullptr, slow == nullptr);
        if (!fast) continue;
        ASSERT_EQ(fast->GetRevisions().size(), slow->GetRevisions().size());
        for (size_t i = 0; i < fast->GetRevisions().size(); ++i) {
            const auto& revision = *fast->GetRevisions()[i];
            EXPECT_EQ(describe(revision), describe(*slow->GetRevisions()[i]));
            objects += revision.GetObjects().size();
        }
    }
    EXPECT_GT(objects, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ObjectGroupInPlace, ::testing::ValuesIn(kStores));

// A group's objects are made together and go together: an object kept after
// its revision list, its revision and the other objects of its group are let
// go still reads its identifiers and properties as before.
TEST(ObjectGroupInPlaceLifetime, AnObjectKeptAloneOutlivesItsGroup) {
    auto store = openFixture(kStores[0]);
    std::vector<std::string> before;
    std::vector<std::shared_ptr<ObjectSpaceObject>> kept;
    for (const auto& osid : copy_osids(*store)) {
        auto list = read_rml_try(*store, osid);
        if (!list) continue;
        for (const auto& revision : list->GetRevisions()) {
            const auto& objects = revision->GetObjects();
            if (objects.empty()) continue;
            // The middle object of the revision, its neighbours let go.
            const auto& object = objects[objects.size() / 2];
            ObjectSpaceObjectFetcher fetcher(*object);
            before.push_back(describe(*object) + " properties " +
                             std::to_string(object->GetProperties().size()));
            kept.push_back(object);
        }
    }
    ASSERT_FALSE(kept.empty());
    for (size_t i = 0; i < kept.size(); ++i) {
        ObjectSpaceObjectFetcher fetcher(*kept[i]);
        EXPECT_EQ(describe(*kept[i]) + " properties " + std::to_string(kept[i]->GetProperties().size()),
                  before[i]);
    }
}

// A node as a list holds it: header (type, Size, formats, base type) and body.
std::vector<unsigned char> node(uint32_t type, uint32_t stp, uint32_t cb, uint32_t baseType,
                                const std::vector<unsigned char>& body) {
    const uint32_t size = static_cast<uint32_t>(body.size() + 4);
    const uint32_t header = type | size << 10 | stp << 23 | cb << 25 | baseType << 27 | 0x80000000u;
    std::vector<unsigned char> bytes = {
        static_cast<unsigned char>(header), static_cast<unsigned char>(header >> 8),
        static_cast<unsigned char>(header >> 16), static_cast<unsigned char>(header >> 24)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

uint32_t headerOf(const std::vector<unsigned char>& bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

void append(std::vector<unsigned char>& bytes, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void appendText(std::vector<unsigned char>& bytes, const std::string& ascii) {
    append(bytes, static_cast<uint32_t>(ascii.size()), 4);
    for (char c : ascii) append(bytes, static_cast<unsigned char>(c), 2);
}

std::vector<unsigned char> utf16(const std::string& ascii) {
    std::vector<unsigned char> bytes;
    for (char c : ascii) append(bytes, static_cast<unsigned char>(c), 2);
    return bytes;
}

const UUID kGuid = UUID::Parse("11223344-5566-7788-99aa-bbccddeeff00");

std::shared_ptr<GlobalIdentificationTable> table() {
    auto git = std::make_shared<GlobalIdentificationTable>();
    git->EntryAdd(3, kGuid);
    return git;
}

TEST(DeclarationFromBytes, TakesTheFieldsOfEachDeclarationKind) {
    const auto git = table();
    // A plain declaration with a compressed reference (position and size
    // stored divided by 8), oid n 5 at index 3, a read-only JCID.
    std::vector<unsigned char> body;
    append(body, 0x200, 2);  // position / 8
    append(body, 0x10, 1);   // size / 8
    append(body, 3u << 8 | 5, 4);
    append(body, 0x00120006, 4);
    body.push_back(0x03);
    body.push_back(7);
    const auto plain = node(FileNodeIDs::ObjectDeclaration2RefCountFND, 2, 2, 1, body);
    DeclarationFields fields;
    ASSERT_TRUE(
        declaration_from_bytes(headerOf(plain), plain.data() + 4, plain.size() - 4, git.get(), fields));
    EXPECT_EQ(fields.fileNodeId, FileNodeIDs::ObjectDeclaration2RefCountFND);
    EXPECT_EQ(fields.oid, UUIDex(kGuid, 5));
    EXPECT_EQ(fields.jcid.GetValue(), 0x00120006u);
    EXPECT_EQ(fields.refCount, 7u);
    ASSERT_NE(fields.propSet, nullptr);
    const FileNodeChunkReference reference(fields.propSet, fields.stpFormat, fields.cbFormat);
    EXPECT_EQ(reference.GetPosition(), 0x1000u);
    EXPECT_EQ(reference.GetSize(), 0x80u);

    // The read-only kind with a four-byte count and the hash after it.
    body.resize(body.size() - 1);
    append(body, 300, 4);
    body.insert(body.end(), 16, 0xAB);
    const auto readOnly = node(FileNodeIDs::ReadOnlyObjectDeclaration2LargeRefCountFND, 2, 2, 1, body);
    ASSERT_TRUE(declaration_from_bytes(headerOf(readOnly), readOnly.data() + 4, readOnly.size() - 4,
                                       git.get(), fields));
    EXPECT_EQ(fields.refCount, 300u);
    EXPECT_EQ(fields.oid, UUIDex(kGuid, 5));

    // File data: no reference, the two texts after the count.
    body.clear();
    append(body, 3u << 8 | 1, 4);
    append(body, 0x00080039, 4);
    body.push_back(2);
    appendText(body, "<ifndf>{" + kGuid.toString(L"D").utf8() + "}");
    appendText(body, ".png");
    const auto fileData = node(FileNodeIDs::ObjectDeclarationFileData3RefCountFND, 0, 0, 0, body);
    ASSERT_TRUE(declaration_from_bytes(headerOf(fileData), fileData.data() + 4, fileData.size() - 4,
                                       git.get(), fields));
    EXPECT_EQ(fields.propSet, nullptr);
    EXPECT_EQ(fields.refCount, 2u);
    EXPECT_EQ(std::vector<unsigned char>(fields.extension, fields.extension + fields.extensionBytes),
              utf16(".png"));

    // An index the table lacks resolves to the zero GUID, as the node's
    // reader resolves it.
    const auto empty = std::make_shared<GlobalIdentificationTable>();
    ASSERT_TRUE(
        declaration_from_bytes(headerOf(plain), plain.data() + 4, plain.size() - 4, empty.get(), fields));
    EXPECT_EQ(fields.oid, UUIDex(UUID(), 5));
}

TEST(DeclarationFromBytes, LeavesNodesThatDoNotFitToTheNodeReader) {
    std::vector<unsigned char> body;
    append(body, 0x200, 2);
    append(body, 0x10, 1);
    append(body, 3u << 8 | 5, 4);
    append(body, 0x00020006, 4);
    body.push_back(0);
    body.push_back(1);
    const auto git = table();
    DeclarationFields fields;
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        size_t available;
    };
    std::vector<unsigned char> shortBody(body.begin(), body.end() - 1);
    std::vector<unsigned char> text;
    append(text, 3u << 8 | 1, 4);
    append(text, 0x00080039, 4);
    text.push_back(1);
    append(text, 50, 4);  // 50 characters promised, none there
    const std::vector<Case> cases = {
        {"count past the node's Size", node(FileNodeIDs::ObjectDeclaration2RefCountFND, 2, 2, 1, shortBody),
         99},
        {"body past the store", node(FileNodeIDs::ObjectDeclaration2RefCountFND, 2, 2, 1, body),
         body.size() - 1},
        {"no reference by its base type", node(FileNodeIDs::ObjectDeclaration2RefCountFND, 2, 2, 0, body),
         99},
        {"read-only without its hash",
         node(FileNodeIDs::ReadOnlyObjectDeclaration2RefCountFND, 2, 2, 1, body), 99},
        {"text past the node", node(FileNodeIDs::ObjectDeclarationFileData3RefCountFND, 0, 0, 0, text), 99},
        {"another node", node(FileNodeIDs::ObjectGroupEndFND, 0, 0, 0, {}), 99},
        {"a declaration of another layout",
         node(FileNodeIDs::ObjectDeclarationWithRefCountFNDX, 2, 2, 1, body), 99},
    };
    for (const auto& c : cases) {
        const size_t available = std::min(c.available, c.bytes.size() - 4);
        EXPECT_FALSE(
            declaration_from_bytes(headerOf(c.bytes), c.bytes.data() + 4, available, git.get(), fields))
            << c.what;
    }
}

TEST(FileDataAdditionalProperties, NamesTheFileAsTheReferenceSays) {
    struct Case {
        std::vector<unsigned char> reference;
        const char* name;
        std::vector<unsigned char> value;
    };
    // "<file>" followed by e-acute and ".png": not plain ASCII.
    std::vector<unsigned char> accented = utf16("<file>");
    append(accented, 0xE9, 2);
    const std::vector<unsigned char> png = utf16(".png");
    accented.insert(accented.end(), png.begin(), png.end());
    std::vector<unsigned char> accentedValue;
    append(accentedValue, 0xE9, 2);
    accentedValue.insert(accentedValue.end(), png.begin(), png.end());
    const std::string guid = "{" + kGuid.toString(L"D").utf8() + "}";
    const std::vector<Case> cases = {
        {utf16("<file>C:\\x.png"), "LinkedFile", utf16("C:\\x.png")},
        {utf16("<FILE>a"), "LinkedFile", utf16("a")},
        {accented, "LinkedFile", accentedValue},
        {utf16("<ifndf>" + guid), "EmbeddedFile", utf16(guid)},
        {utf16("<IfNdF>" + guid), "EmbeddedFile", utf16(guid)},
        {utf16("<invfdo>"), "InvalidFile", utf16("00000000-0000-0000-0000-000000000000")},
        {utf16("<fil"), nullptr, {}},
        {utf16("plain"), nullptr, {}},
        {{}, nullptr, {}},
    };
    for (const auto& c : cases) {
        FileNode::AdditionalProperties out;
        UUID embedded;
        const auto extension = utf16(".bin");
        file_data_additional_properties(c.reference.data(), c.reference.size(), extension.data(),
                                        extension.size(), out, &embedded);
        const std::string what(c.reference.begin(), c.reference.end());
        EXPECT_EQ(out.at("Extension"), extension) << what;
        EXPECT_EQ(out.size(), c.name ? 2u : 1u) << what;
        if (c.name) {
            EXPECT_EQ(out[c.name], c.value) << what;
        }
        if (c.name && std::string(c.name) == "EmbeddedFile") {
            EXPECT_EQ(embedded, UUID(String(std::wstring(guid.begin(), guid.end())))) << what;
        }
    }
}

// The GUID of an embedded file is checked whether or not the caller asks for
// it: a text that does not give a GUID, or gives the null one, is reported
// the same way both times.
TEST(FileDataAdditionalProperties, ReportsAnEmbeddedGuidThatDoesNotParse) {
    struct Case {
        std::string text;
        bool reported;
    };
    const std::string guid = kGuid.toString(L"D").utf8();
    const std::vector<Case> cases = {
        {"{" + guid + "}", false},
        {guid, false},
        {"{11223344-5566-7788-99AA-BBCCDDEEFF00}", false},
        {"{0x11223344,0x5566,0x7788,{0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff,0x00}}", false},
        {"11223344556677889 9aabbccddeeff00", false},
        {"{00000000-0000-0000-0000-000000000000}", true},
        {"{11223344-5566-7788-99aa-bbccddeeff0}", true},
        {"{11223344-5566-7788-99aa-bbccddeeff0g}", true},
        {"{11223344+5566-7788-99aa-bbccddeeff00}", true},
        {"", true},
    };
    const auto extension = utf16(".bin");
    for (const auto& c : cases) {
        const auto reference = utf16("<ifndf>" + c.text);
        for (const bool wanted : {false, true}) {
            PropertyTest::LogCapture log;
            FileNode::AdditionalProperties out;
            UUID embedded;
            file_data_additional_properties(reference.data(), reference.size(), extension.data(),
                                            extension.size(), out, wanted ? &embedded : nullptr);
            EXPECT_EQ(log.count("Invalid guid string."), c.reported ? 1u : 0u) << c.text << " " << wanted;
            EXPECT_EQ(out.at("EmbeddedFile"), utf16(c.text)) << c.text;
            if (wanted) {
                EXPECT_EQ(embedded, UUID::Parse(c.text)) << c.text;
            }
        }
    }
}

}  // namespace
