// Every object of every current revision of every native fixture, loaded into
// its accessor class (or the generic object) and written back: unchanged, the
// property set is the same byte for byte; with one property changed, it
// differs only in that property.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"
#include "shared/MS/ONE/Generated/AccessorCatalogue.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;

namespace {

// A native revision store names this format GUID at offset 48 of its header;
// FSSHTTP-packaged files and cabinets do not.
bool isNativeStore(const fs::path& path) {
    static const unsigned char kFormat[16] = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                              0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(path, std::ios::binary);
    char header[64] = {};
    if (!in.read(header, sizeof header)) return false;
    return std::equal(kFormat, kFormat + 16, reinterpret_cast<unsigned char*>(header + 48));
}

bool hasProperty(const PropertyList& list, uint32_t id) {
    for (const auto& p : list)
        if (p.GetValue() == id) return true;
    return false;
}

// The class an object of this JCID loads into. Files outside the 2010 layout
// may name only the JCID's index; index 1 is shared by the table-of-contents
// containers and the author, told apart by what they hold.
const AccessorClass* classFor(const ObjectSpaceObject& object) {
    const auto& catalogue = AccessorCatalogue();
    const uint32_t value = object.GetJCID().GetValue();
    const uint32_t index = value & 0xFFFF;
    auto byName = [&](const char* name) -> const AccessorClass* {
        for (const auto& c : catalogue)
            if (std::string(c.name) == name) return &c;
        return nullptr;
    };
    if (index == 0x0016 || value == 0x0008003A) return byName("JcidPictureContainer14Generated");
    if (index == 0x0001) {
        const auto& props = object.GetProperties();
        if (hasProperty(props, 0x1C001D75) || hasProperty(props, 0x1C001DF8))
            return byName("JcidReadOnlyPersistablePropertyContainerForAuthorGenerated");
        if (hasProperty(props, 0x24001CF6)) return byName("JcidPersistablePropertyContainerForTOCGenerated");
        return byName("JcidPersistablePropertyContainerForTOCSectionGenerated");
    }
    for (const auto& c : catalogue)
        if (c.jcid == value) return &c;
    for (const auto& c : catalogue)
        if ((c.jcid & 0xFFFF) == index) return &c;
    return nullptr;
}

std::vector<unsigned char> bytesOf(const MSONESTORE::PropertyID& p) {
    return serialize(PropertyList{p});
}

// Each property's data by identifier (alternates mapped to the identifier the
// class writes).
std::multimap<uint32_t, std::vector<unsigned char>> dataById(const PropertyList& list,
                                                             const std::map<uint32_t, uint32_t>& alternates) {
    std::multimap<uint32_t, std::vector<unsigned char>> out;
    for (const auto& p : list) {
        auto bytes = bytesOf(p);
        bytes.erase(bytes.begin(), bytes.begin() + 6);  // count and identifier word
        bytes.push_back(p.GetBoolValue() ? 1 : 0);      // a bool is held in that word
        auto alt = alternates.find(p.GetValue());
        out.emplace(alt != alternates.end() ? alt->second : p.GetValue(), std::move(bytes));
    }
    return out;
}

// Each property's stored bytes by identifier; repeated identifiers keep their order.
std::multimap<uint32_t, std::vector<unsigned char>> bytesById(const PropertyList& list) {
    std::multimap<uint32_t, std::vector<unsigned char>> out;
    for (const auto& p : list) out.emplace(p.GetValue(), bytesOf(p));
    return out;
}

std::string idsOf(const PropertyList& list) {
    std::string t;
    for (const auto& p : list) t += " " + p.getHEXProprtyValue();
    return t;
}

struct Tally {
    size_t files = 0, objects = 0, generic = 0, changed = 0;
    std::map<std::string, std::set<int>> rowsSeen;      // class -> bits read from a file
    std::map<std::string, std::set<std::string>> kept;  // class -> identifiers no row reads
    std::vector<std::string> failures;
};

void roundTrip(const std::string& name, ObjectSpaceObject& object, Tally& tally) {
    const AccessorClass* cls = classFor(object);
    std::unique_ptr<FormatObject> typed =
        cls ? cls->create() : std::unique_ptr<FormatObject>(std::make_unique<GenericFormatObject>());
    std::shared_ptr<ObjectSpaceObject> shared(&object, [](ObjectSpaceObject*) {});
    typed->ReadObjectSpaceObject(shared);
    ++tally.objects;
    if (!cls) ++tally.generic;

    const PropertyList& stored = object.GetProperties();
    PropertyList written;
    typed->GetProperties(written);
    const std::string where = name + " " + object.GetOID().toString().utf8() + " " +
                              (cls ? cls->name : "generic") + " jcid " + object.GetJCID().getHEXValue();
    // The classes write their properties in their own order (the unknown ones
    // first, as read), so sets are compared property by property.
    // A row read under its second identifier is written under its first.
    std::map<uint32_t, uint32_t> alternates;
    if (cls)
        for (const auto& row : cls->rows)
            if (row.altId) alternates[row.altId] = row.id;
    if (written.size() != stored.size() || dataById(written, {}) != dataById(stored, alternates)) {
        std::string detail;
        auto a = bytesById(stored), b = bytesById(written);
        for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end(); ++i, ++j) {
            if (i->first == j->first && i->second == j->second) continue;
            auto hex = [](const std::vector<unsigned char>& v) {
                std::string t;
                char buf[4];
                for (unsigned char c : v) {
                    snprintf(buf, sizeof buf, "%02x", c);
                    t += buf;
                }
                return t;
            };
            detail = "\n  first difference " + std::to_string(i->first) + " stored " + hex(i->second) +
                     " written " + std::to_string(j->first) + " " + hex(j->second);
            break;
        }
        tally.failures.push_back("unchanged write differs: " + where + "\n  stored " + idsOf(stored) +
                                 "\n  written" + idsOf(written) + detail);
        return;
    }
    if (!cls) {
        if (serialize(written) != serialize(stored))
            tally.failures.push_back("generic order differs: " + where);
        return;
    }
    for (const auto& row : cls->rows) {
        if (typed->GetNotEmptyMask() & (uint64_t{1} << row.bit)) tally.rowsSeen[cls->name].insert(row.bit);
    }
    for (const auto& p : typed->GetOtherProperties()) tally.kept[cls->name].insert(p.getHEXProprtyValue());
    // Change one property that was read and has a plain setter.
    for (const auto& row : cls->rows) {
        if (!row.probe || !(typed->GetNotEmptyMask() & (uint64_t{1} << row.bit))) continue;
        typed->AcceptChanges();
        if (!row.probe(*typed)) {
            tally.failures.push_back(std::string("setter does not read back: ") + row.property + " " + where);
            return;
        }
        PropertyList after;
        typed->GetProperties(after);
        auto before = dataById(stored, alternates);
        auto now = dataById(after, {});
        if (before.size() != now.size()) {
            tally.failures.push_back(std::string("changed write has another count: ") + row.property + " " +
                                     where);
            return;
        }
        for (auto b = before.begin(), n = now.begin(); b != before.end(); ++b, ++n) {
            const bool isRow = b->first == row.id || b->first == row.altId;
            if (n->first != b->first && !isRow)
                tally.failures.push_back(std::string("changed write lost ") + std::to_string(b->first) +
                                         ": " + where);
            else if (!isRow && n->second != b->second)
                tally.failures.push_back(std::string("change of ") + row.property + " touched " +
                                         std::to_string(b->first) + ": " + where);
            else if (isRow && n->second == b->second)
                tally.failures.push_back(std::string("change of ") + row.property + " not written: " + where);
        }
        ++tally.changed;
        return;
    }
}

}  // namespace

TEST(FixtureRoundTrip, EveryObjectOfEveryNativeFixtureWritesBackExactly) {
    Tally tally;
    for (const auto& path : TestSupport::fixturesWithExtension({".one", ".onetoc2"})) {
        if (!isNativeStore(path)) continue;
        const std::string name = fs::relative(path, TestSupport::fixturesDir()).generic_string();
        // Mutated copies for robustness tests; they need not read at all.
        if (name.find("/fuzzed/") != std::string::npos) continue;
        StreamOS stream;
        stream.Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
        ++tally.files;
        for (const auto& osid : copy_osids(stream)) {
            auto list = read_rml_try(stream, osid);
            if (!list) continue;
            auto current = DefaultBranch().FindRoot(*list);
            if (!current) continue;
            const ObjectsMap objects = objects_all(current);
            for (const auto& [oid, object] : objects) {
                try {
                    ObjectSpaceObjectFetcher fetcher(*object);
                    roundTrip(name, *object, tally);
                } catch (const LockedError&) {
                    // A password-protected section: its objects stay locked.
                }
            }
        }
    }
    EXPECT_GT(tally.files, 20u);
    EXPECT_GT(tally.objects, 1000u);
    EXPECT_GT(tally.changed, 500u);
    for (size_t i = 0; i < tally.failures.size() && i < 40; ++i) ADD_FAILURE() << tally.failures[i];
    EXPECT_EQ(tally.failures.size(), 0u);

    // With PELLARY_REPORT_ROWS set, list the rows with an identifier that no
    // fixture object carries.
    if (std::getenv("PELLARY_REPORT_ROWS")) {
        for (const auto& f : tally.failures) std::cout << "failure " << f << "\n";
        std::cout << "files " << tally.files << ", objects " << tally.objects << ", generic " << tally.generic
                  << ", changed " << tally.changed << "\n";
        for (const auto& [name, ids] : tally.kept)
            for (const auto& id : ids) std::cout << "kept unread " << name << " " << id << "\n";
        for (const auto& cls : AccessorCatalogue()) {
            for (const auto& row : cls.rows) {
                if (row.id == 0 || tally.rowsSeen[cls.name].count(row.bit)) continue;
                std::cout << "unexercised " << cls.name << " " << row.bit << " " << row.property << "\n";
            }
        }
    }
}
