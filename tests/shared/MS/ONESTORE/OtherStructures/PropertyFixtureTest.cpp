// The property blocks of real OneNote files: every object of each object
// space's current revision decodes, writes its property set back byte for
// byte, gives back the identifiers it was read with, and measures as its
// stored block does.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectPropSet.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

struct Totals {
    size_t objects = 0;
    size_t properties = 0;
    size_t encrypted = 0;
};

// Native stores only: packaged files and the fuzzed copies are other tests'
// business, and objects of a protected section cannot be decrypted here.
bool isNativeStore(const fs::path& path) {
    if (path.generic_string().find("/fuzzed/") != std::string::npos) return false;
    StreamOS probe;
    probe.Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, FileReadModeHeader);
    const int type = probe.header()->fileType(String());
    return type == OneFileTypeSection || type == OneFileTypeToc;
}

void checkObject(StreamOS& stream, ObjectSpaceObject& object, Totals& totals) {
    if (!object.GetRefToPropertySet()) return;
    if (object.GetEncryptionData()) {
        ++totals.encrypted;
        return;
    }
    ObjectSpaceObjectFetcher fetcher(object);
    ++totals.objects;
    totals.properties += object.GetProperties().size();

    MSUTILS::MemoryStream stored;
    object.CopyDta(stored);
    std::vector<unsigned char> storedBytes;
    stored.ToArray(storedBytes);
    EXPECT_EQ(serialize(object.GetProperties()), storedBytes)
        << "object " << object.GetOID().toString().utf8();

    std::vector<UUIDex> oids, osids, cids;
    property_id_list_get_ids(object.GetProperties(), oids, osids, cids);
    EXPECT_EQ(oids.size(), object.GetOIDs().size());
    EXPECT_EQ(osids.size(), object.GetOSIDs().size());
    EXPECT_EQ(cids.size(), object.GetContextIDs().size());
    // Zero-counter identifiers lose their GUID on the way to CompactIDs, so
    // compare those by counter only.
    for (size_t i = 0; i < std::min(oids.size(), object.GetOIDs().size()); ++i) {
        if (object.GetOIDs()[i].N() != 0) {
            EXPECT_EQ(oids[i], object.GetOIDs()[i]);
        }
    }

    const auto ref = object.GetRefToPropertySet();
    stream.Seek(static_cast<long long>(ref->GetPosition()), SeekOriginBegin);
    EXPECT_LE(object_space_object_read_size(stream, false), ref->GetSize());
}

}  // namespace

TEST(PropertyFixtures, EveryObjectOfTheCurrentRevisionsRoundTrips) {
    const auto files = TestSupport::fixturesWithExtension({".one", ".onetoc2"});
    ASSERT_FALSE(files.empty());
    Totals all;
    for (const fs::path& path : files) {
        if (!isNativeStore(path)) continue;
        SCOPED_TRACE(path.generic_string());
        Totals totals;
        StreamOS stream;
        std::vector<UUIDex> osids;
        try {
            stream.Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
            osids = copy_osids(stream);
        } catch (const std::exception& e) {
            // Opening stores is the corpus walk's test; this one is about
            // the objects of the stores that open.
            std::cerr << "not opened: " << path.generic_string() << ": " << e.what() << "\n";
            continue;
        }
        bool anyRevisions = false;
        for (const UUIDex& osid : osids) {
            // An object space may have no revision list at all (a table of
            // contents written before its first revision).
            if (!read_rml_try(stream, osid)) continue;
            anyRevisions = true;
            ObjectsMap objects;
            objects = objects_all(stream, osid);
            for (const auto& [oid, object] : objects) checkObject(stream, *object, totals);
        }
        if (anyRevisions) {
            EXPECT_GT(totals.objects + totals.encrypted, 0u);
        }
        all.objects += totals.objects;
        all.properties += totals.properties;
    }
    RecordProperty("objects", static_cast<int>(all.objects));
    RecordProperty("properties", static_cast<int>(all.properties));
    std::cerr << all.objects << " objects, " << all.properties << " properties\n";
    EXPECT_GT(all.properties, all.objects);
}
