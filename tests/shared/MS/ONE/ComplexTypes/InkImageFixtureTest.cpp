// Every ink, image and attachment node of every native fixture, read into its
// node class and bound as a page reader binds it: written back unchanged it
// gives the stored properties; the stored stroke points decode and re-encode
// to their own bytes; every picture and attached file names a file that the
// store's extraction delivers.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

using namespace OMTest;
namespace fs = std::filesystem;

namespace {

bool isNativeStore(const fs::path& path) {
    static const std::array<unsigned char, 16> native = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                                         0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 64> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    return std::equal(native.begin(), native.end(), head.begin() + 48);
}

// Each property's data by identifier; the note-tag list read under its older
// identifier is written under the newer one.
std::multimap<uint32_t, std::vector<unsigned char>> dataById(const PropertyList& list) {
    std::multimap<uint32_t, std::vector<unsigned char>> out;
    for (const auto& p : list) {
        auto bytes = MSONESTORE::serialize(PropertyList{p});
        bytes.erase(bytes.begin(), bytes.begin() + 6);
        bytes.push_back(p.GetBoolValue() ? 1 : 0);
        const uint32_t id = p.GetValue() == 0x04003489 ? 0x40003489 : p.GetValue();
        out.emplace(id, std::move(bytes));
    }
    return out;
}

std::vector<uint8_t> dataOf(const PropertyList& list, uint32_t id) {
    for (const auto& p : list) {
        if (p.GetValue() != id) continue;
        auto container = p.GetAsDataContainer();
        if (!container) return {};
        return std::vector<uint8_t>(container->GetData().begin(), container->GetData().end());
    }
    return {};
}

struct Tally {
    std::map<std::string, size_t> nodes;
    size_t strokes = 0, points = 0, extended = 0, files = 0, pictures2007 = 0, unnamed = 0;
    std::vector<std::string> failures;
};

bool isMine(FormatObject* object) {
    return dynamic_cast<JcidInkNode*>(object) || dynamic_cast<JcidInkContainer*>(object) ||
           dynamic_cast<JcidInkStroke*>(object) || dynamic_cast<JcidInkStrokeProperties*>(object) ||
           dynamic_cast<JcidImageNode*>(object) || dynamic_cast<JcidPictureContainer14*>(object) ||
           dynamic_cast<JcidEmbeddedFileNode*>(object) || dynamic_cast<JcidEmbeddedFileContainer*>(object);
}

// The stored points decode into coordinates that pack and encode back into
// the very same bytes.
void checkPoints(JcidInkStroke& stroke, const PropertyList& stored, const std::string& where, Tally& tally) {
    const std::vector<uint8_t> bytes = dataOf(stored, 0x1C00340B);
    if (bytes.empty()) return;
    ++tally.strokes;
    const bool pressure = stroke.WithPressure();
    InkPoints decoded;
    decoded.Read(bytes);
    decoded.ReadPoints(pressure);
    tally.points += decoded.GetPointCount();
    if (stroke.IsChildrenBound() && decoded.GetPointCount() != stroke.GetPoints()->GetPointCount()) {
        tally.failures.push_back("bound stroke has other points: " + where);
    }
    InkPoints fresh;
    fresh.X() = decoded.X();
    fresh.Y() = decoded.Y();
    fresh.Pressure() = decoded.Pressure();
    fresh.WritePoints(pressure);
    std::vector<uint8_t> encoded;
    fresh.Write(encoded);
    if (encoded != bytes) tally.failures.push_back("points do not re-encode: " + where);

    const std::vector<uint8_t> extended = dataOf(stored, 0x1C001D61);
    if (extended.empty() || stroke.GetPoints()->Extended(0).empty()) return;
    ++tally.extended;
    for (size_t k = 0; k < InkPoints::kExtendedChannels; ++k)
        fresh.Extended(k) = stroke.GetPoints()->Extended(k);
    std::vector<uint8_t> out;
    fresh.GetExtendedData(out);
    if (out != extended) tally.failures.push_back("extended channels do not re-encode: " + where);
}

void checkSpace(ObjectSpace& space, const MSONESTORE::ObjectsMap& objects, MSONESTORE::StreamOS& stream,
                const std::string& where, Tally& tally) {
    std::vector<UUID> files;
    for (FormatObject* object : space.FormatObjects_const()) {
        if (!isMine(object)) continue;
        ++tally.nodes[typeid(*object).name()];
        const std::string at = where + " " + object->GetOid().toString().utf8();
        auto stored = objects.find(object->GetOid());
        if (stored == objects.end()) continue;
        MSONESTORE::ObjectSpaceObjectFetcher fetcher(*stored->second);
        const PropertyList& storedProperties = stored->second->GetProperties();

        if (auto* picture13 = dynamic_cast<JcidPictureContainer13*>(object)) {
            ++tally.pictures2007;
            files.push_back(embedded_id(*picture13));
            continue;
        }
        PropertyList written;
        object->GetProperties(written);
        if (dataById(written) != dataById(storedProperties)) {
            tally.failures.push_back("unchanged write differs: " + at + " " + typeid(*object).name());
        }
        if (object->HasChanges()) tally.failures.push_back("read node reports changes: " + at);
        if (auto* stroke = dynamic_cast<JcidInkStroke*>(object))
            checkPoints(*stroke, storedProperties, at, tally);

        UUID guid;
        bool named = false;
        if (auto* picture = dynamic_cast<JcidPictureContainer14*>(object)) {
            guid = embedded_id(*picture);
            named = true;
        } else if (auto* file = dynamic_cast<JcidEmbeddedFileContainer*>(object)) {
            guid = embedded_id(*file);
            named = true;
        }
        if (!named) continue;
        // The values come from, and go back to, the store's file reference.
        const auto before = read_file_reference(stored->second->GetAdditionalProperties());
        const auto after = read_file_reference(object->GetAdditionalProperties());
        if (before.embeddedFile != after.embeddedFile || before.extension != after.extension ||
            before.linkedFile != after.linkedFile) {
            tally.failures.push_back("file reference changed: " + at);
        }
        if (guid) {
            files.push_back(guid);
        } else {
            ++tally.unnamed;
        }
    }
    if (files.empty()) return;
    MSONESTORE::FileExtractor extractor(stream);
    for (const UUID& guid : files) {
        ++tally.files;
        const std::string at = where + " file " + guid.toString(L"B").utf8();
        auto in = extractor.Get(guid);
        if (!in) {
            tally.failures.push_back("file not in the store: " + at);
            continue;
        }
        std::ostringstream viaExtractor;
        viaExtractor << in->rdbuf();
        std::ostringstream viaStore;
        MSONESTORE::embedded_extract(stream, viaStore, guid);
        if (viaExtractor.str().empty()) tally.failures.push_back("empty file: " + at);
        if (viaExtractor.str() != viaStore.str()) tally.failures.push_back("file bytes differ: " + at);
    }
}

}  // namespace

TEST(InkImageFixtures, NodesWriteBackAndNameTheirFiles) {
    Tally tally;
    for (const auto& path : TestSupport::fixturesWithExtension({".one"})) {
        const std::string name = fs::relative(path, TestSupport::fixturesDir()).generic_string();
        if (name.find("/fuzzed/") != std::string::npos || !isNativeStore(path)) continue;
        auto stream = openStore(path, false);
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            if (stream->is_toc() || MSONESTORE::is_root_osid(*stream, osid)) continue;
            ReadSpace read;
            try {
                read = readObjectSpace(*stream, osid);
                if (!read.space) continue;
                const auto objects = MSONESTORE::objects_all(read.revision);
                checkSpace(*read.space, objects, *stream, name, tally);
            } catch (const MSONESTORE::LockedError&) {
                continue;  // a protected section without its password
            }
        }
    }
    for (const auto& [kind, count] : tally.nodes)
        std::cout << "[ nodes    ] " << kind << ": " << count << "\n";
    std::cout << "[ ink      ] strokes " << tally.strokes << ", points " << tally.points << ", extended "
              << tally.extended << "\n[ files    ] " << tally.files << " (2007 pictures "
              << tally.pictures2007 << ", unnamed " << tally.unnamed << ")\n";
    for (size_t i = 0; i < tally.failures.size() && i < 30; ++i) ADD_FAILURE() << tally.failures[i];
    EXPECT_TRUE(tally.failures.empty()) << tally.failures.size() << " failures";
    EXPECT_GT(tally.strokes, 0u);
    EXPECT_GT(tally.files, 10u);
}
