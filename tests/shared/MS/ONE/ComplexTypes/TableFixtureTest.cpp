// Every table, row, cell and list marker of every native fixture, read into
// its typed tree: gathering finds nothing changed, the node writes back the
// properties it was read from, and every table is valid with its column lists
// decoded to one entry per column.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "../support/ReadObjectSpace.h"
#include "../support/TestNodes.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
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

const char* kindOf(FormatObject* node) {
    if (dynamic_cast<JcidTableNode*>(node)) return "table";
    if (dynamic_cast<JcidTableRowNode*>(node)) return "row";
    if (dynamic_cast<JcidTableCellNode*>(node)) return "cell";
    if (dynamic_cast<JcidNumberListNode*>(node)) return "list";
    return nullptr;
}

struct Visit {
    std::map<std::string, size_t> counts;
    std::vector<std::string> failures;
    // The stored column and list-format forms of each file.
    std::map<std::string, std::set<std::vector<unsigned char>>> forms;
};

template <class Fn>
void forEachFixtureNode(Fn&& fn) {
    for (const auto& path : TestSupport::fixturesWithExtension({".one"})) {
        const std::string name = fs::relative(path, TestSupport::fixturesDir()).generic_string();
        if (name.find("/fuzzed/") != std::string::npos || !isNativeStore(path)) continue;
        auto stream = openStore(path, false);
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            ReadSpace read;
            try {
                read = readObjectSpace(*stream, osid);
            } catch (const MSONESTORE::LockedError&) {
                continue;  // a password-protected section
            }
            if (!read.space || !read.space->ContentRoot()) continue;
            const auto stored = MSONESTORE::objects_all(read.revision);
            for (FormatObject* node : tree_pre_order(*read.space->ContentRoot())) {
                const char* kind = kindOf(node);
                if (!kind) continue;
                auto object = stored.find(node->GetOid());
                if (object == stored.end()) continue;
                MSONESTORE::ObjectSpaceObjectFetcher fetcher(*object->second);
                fn(name, kind, *node, *object->second);
            }
        }
    }
}

}  // namespace

TEST(TableFixtures, EveryTableAndListNodeWritesBackWhatItRead) {
    LogCapture log;
    Visit visit;
    forEachFixtureNode([&](const std::string& file, const char* kind, FormatObject& node,
                           MSONESTORE::ObjectSpaceObject& object) {
        ++visit.counts[kind];
        const std::string where = file + " " + kind + " " + node.GetOid().toString().utf8();
        if (node.HasChanges()) visit.failures.push_back("changed by reading: " + where);
        PropertyList written;
        node.GetProperties(written);
        if (MSONESTORE::serialize(MSONESTORE::sort(written)) !=
            MSONESTORE::serialize(MSONESTORE::sort(object.GetProperties())))
            visit.failures.push_back("written properties differ: " + where);
        for (uint32_t id : {0x1C001D66u, 0x1C001D7Du, 0x1C001C1Au}) {
            if (auto form = MSONESTORE::property_id_find_first_with_value(object.GetProperties(), id)) {
                auto data = form->GetAsDataContainer();
                visit.forms[file].insert(data->GetData());
            }
        }
        if (auto* table = dynamic_cast<JcidTableNode*>(&node)) {
            if (!table->IsValid()) visit.failures.push_back("invalid table: " + where);
            if (table->GetTableColumnWidths()->size() != table->GetColumnCount())
                visit.failures.push_back("widths do not match the columns: " + where);
        }
    });
    EXPECT_GT(visit.counts["table"], 0u);
    EXPECT_GT(visit.counts["row"], visit.counts["table"]);
    EXPECT_GT(visit.counts["cell"], visit.counts["row"]);
    EXPECT_GT(visit.counts["list"], 0u);
    for (size_t i = 0; i < visit.failures.size() && i < 20; ++i) ADD_FAILURE() << visit.failures[i];
    EXPECT_TRUE(visit.failures.empty());
    EXPECT_EQ(log.count("Error when building hierarchy for Table"), 0u);

    // Forms taken from the files, decoded and encoded again.
    const std::vector<unsigned char> widthBytes{0x03, 0xA0, 0xD3, 0x17, 0x41, 0x59, 0xF2,
                                                0x83, 0x3F, 0xEA, 0xD1, 0x16, 0x41};
    ASSERT_TRUE(visit.forms["onenote/apache-tika/testOneNote2.one"].count(widthBytes));
    auto widthForm = std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(0x1C001D66);
    widthForm->SetData(widthBytes);
    std::list<float> widths;
    JcidTableNode::ReadTableWidths(widthForm, widths);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(std::bit_cast<uint32_t>(widths.front()), 0x4117D3A0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(*std::next(widths.begin())), 0x3F83F259u);
    EXPECT_EQ(JcidTableNode::WriteTableWidths(&widths)->GetData(), widthBytes);

    // Four columns, the second and fourth locked.
    const std::vector<unsigned char> lockBytes{0x04, 0x0A};
    ASSERT_TRUE(visit.forms["onenote/apache-tika/testOneNote1.one"].count(lockBytes));
    auto lockForm = std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(0x1C001D7D);
    lockForm->SetData(lockBytes);
    std::list<bool> locks;
    JcidTableNode::ReadTableColumnsLocked(lockForm, locks);
    EXPECT_EQ(locks, (std::list<bool>{false, true, false, true}));
    EXPECT_EQ(JcidTableNode::WriteTableColumnsLocked(&locks)->GetData(), lockBytes);

    // A numbered list "1." and a bullet U+2022.
    const std::vector<unsigned char> numberedBytes{0x03, 0x00, 0xFD, 0xFF, 0x00, 0x00, 0x2E, 0x00};
    const std::vector<unsigned char> bulletBytes{0x01, 0x00, 0x22, 0x20};
    ASSERT_TRUE(visit.forms["onenote/apache-tika/testOneNote1.one"].count(numberedBytes));
    ASSERT_TRUE(visit.forms["onenote/aspose-note-net/Loading-and-Saving/OneNote.one"].count(bulletBytes));
    for (const auto& bytes : {numberedBytes, bulletBytes}) {
        MSONESTORE::PrtFourBytesOfLengthFollowedByData data(0x1C001C1A);
        data.SetData(bytes);
        NumberListFormat format;
        format.Read(&data);
        NumberListFormat rebuilt;
        rebuilt.SetNumbered(format.IsNumbered());
        rebuilt.SetNumberFormat(format.GetNumberFormat());
        rebuilt.SetFormatString(format.GetFormatString());
        EXPECT_EQ(rebuilt.Write()->GetData(), bytes);
    }
    MSONESTORE::PrtFourBytesOfLengthFollowedByData bullet(0x1C001C1A);
    bullet.SetData(bulletBytes);
    NumberListFormat format;
    format.Read(&bullet);
    EXPECT_FALSE(format.IsNumbered());
    EXPECT_EQ(format.GetFormatString(), String(L"\u2022"));
}

TEST(TableFixtures, EditedTableWritesItsNewColumnForms) {
    size_t edited = 0;
    forEachFixtureNode(
        [&](const std::string& file, const char*, FormatObject& node, MSONESTORE::ObjectSpaceObject&) {
            auto* table = dynamic_cast<JcidTableNode*>(&node);
            if (!table || table->GetColumnCount() == 0 || edited > 0) return;
            SCOPED_TRACE(file);
            ++edited;
            const unsigned columns = table->GetColumnCount();
            table->ChangeColumnLockState(columns - 1, true);
            table->SetColumnWidth(0, 4.0f, false);
            ASSERT_TRUE(table->HasChanges());
            PropertyList written;
            table->GetProperties(written);
            auto widths = MSONESTORE::property_id_find_first_with_value(written, 0x1C001D66);
            auto locks = MSONESTORE::property_id_find_first_with_value(written, 0x1C001D7D);
            ASSERT_TRUE(widths && locks);
            std::list<float> w;
            JcidTableNode::ReadTableWidths(widths->GetAsDataContainer(), w);
            ASSERT_EQ(w.size(), columns);
            EXPECT_EQ(w.front(), 4.0f);
            std::list<bool> l;
            JcidTableNode::ReadTableColumnsLocked(locks->GetAsDataContainer(), l);
            ASSERT_EQ(l.size(), columns);
            EXPECT_TRUE(l.back());
            EXPECT_TRUE(table->IsValid());
        });
    EXPECT_EQ(edited, 1u);
}

TEST(TableFixtures, RealFormsCutShortAreNeverReadPastTheirEnd) {
    // Each stored form of the fixtures, cut at every length: a column form
    // yields all its columns or none, a list format the whole value or the
    // value it had before.
    std::map<uint32_t, std::set<std::vector<unsigned char>>> forms;
    forEachFixtureNode(
        [&](const std::string&, const char*, FormatObject&, MSONESTORE::ObjectSpaceObject& object) {
            for (uint32_t id : {0x1C001D66u, 0x1C001D7Du, 0x1C001C1Au}) {
                if (auto form = MSONESTORE::property_id_find_first_with_value(object.GetProperties(), id)) {
                    auto data = form->GetAsDataContainer();
                    forms[id].insert(data->GetData());
                }
            }
        });
    ASSERT_EQ(forms.size(), 3u);
    for (const auto& [id, set] : forms) {
        for (const auto& whole : set) {
            for (size_t length = 0; length < whole.size(); ++length) {
                auto cut = std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(id);
                cut->SetData(std::vector<unsigned char>(whole.begin(), whole.begin() + length));
                if (id == 0x1C001D66u) {
                    std::list<float> widths;
                    JcidTableNode::ReadTableWidths(cut, widths);
                    EXPECT_TRUE(widths.empty() || widths.size() == whole[0]);
                } else if (id == 0x1C001D7Du) {
                    std::list<bool> locks;
                    JcidTableNode::ReadTableColumnsLocked(cut, locks);
                    EXPECT_TRUE(locks.empty() || locks.size() == whole[0]);
                } else {
                    NumberListFormat format;
                    format.SetFormatString(String(L"kept"));
                    format.Read(cut.get());
                    EXPECT_EQ(format.GetFormatString(), String(L"kept"));
                }
            }
        }
    }
}

TEST(TableFixtures, EmptiedLockListKeepsTheStoredLockForm) {
    size_t seen = 0;
    forEachFixtureNode(
        [&](const std::string& file, const char*, FormatObject& node, MSONESTORE::ObjectSpaceObject& object) {
            auto* table = dynamic_cast<JcidTableNode*>(&node);
            if (!table) return;
            auto stored = MSONESTORE::property_id_find_first_with_value(object.GetProperties(), 0x1C001D7D);
            if (!stored) return;
            SCOPED_TRACE(file);
            ++seen;
            table->GetTableColumnsLocked()->clear();
            EXPECT_FALSE(table->HasChanges());
            PropertyList written;
            table->GetProperties(written);
            auto kept = MSONESTORE::property_id_find_first_with_value(written, 0x1C001D7D);
            ASSERT_TRUE(kept);
            auto before = stored->GetAsDataContainer();
            auto after = kept->GetAsDataContainer();
            EXPECT_EQ(after->GetData(), before->GetData());
        });
    EXPECT_GT(seen, 0u);
}
