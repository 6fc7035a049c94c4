#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/pellvoir/Converter.h"
#include "common/pellvoir/Facade.h"
#include "common/pellvoir/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/utils/FSManager.h"

using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFolderChildFilename = 0x1C001D6B;

MSONESTORE::PropertyID childName(const wchar_t* name) {
    MSONESTORE::PropertyID property(kFolderChildFilename);
    property.SetAsUnicodeString(String(name));
    return property;
}

// The name as the object would write it into the file.
std::string written(MSONE::FormatObject& entry) {
    MSONE::PropertyList list;
    entry.GetProperties(list);
    for (const auto& property : list)
        if ((property.GetValue() & 0x7FFFFFFFu) == kFolderChildFilename)
            return property.GetAsUnicodeString().utf8();
    return "(none)";
}

struct NameCase {
    const wchar_t* read;
    std::string shown;
    std::string stored;
};

TEST(PellvoirTocEntries, SectionEntriesShowTheContainerNames) {
    const std::vector<NameCase> cases{
        {L"A.one", "A.pyldoc", "A.one"},
        {L"C.pyldoc", "C.pyldoc", "C.pyldoc"},
        {L"Group", "Group", "Group"},
        {L"OneNote_RecycleBin", "OneNote_RecycleBin", "OneNote_RecycleBin"},
        {L"T.onetoc2", "T.onetoc2", "T.onetoc2"},
    };
    for (const auto& c : cases) {
        Pellvoir::JCID::PersistablePropertyContainerForTOCSection entry;
        entry.InitProperty(childName(c.read));
        EXPECT_EQ(entry.GetFolderChildFilename().utf8(), c.shown) << String(c.read).utf8();
        EXPECT_EQ(written(entry), c.stored) << String(c.read).utf8();
    }
    Pellvoir::JCID::PersistablePropertyContainerForTOCSection entry;
    entry.SetFolderChildFilename(String(L"B.pyldoc"));
    EXPECT_EQ(written(entry), "B.one");
    EXPECT_EQ(entry.GetFolderChildFilename().utf8(), "B.pyldoc");
}

// A name without a table-of-contents extension is a folder's (or unknown):
// it is kept, never turned into "X.onetoc2", which would rename the folder
// the next time the table of contents is written.
TEST(PellvoirTocEntries, TableOfContentsNamesAreStoredInOneNoteFormAndFoldersKept) {
    const std::vector<NameCase> cases{
        {L"X.pyltoc", "X.pyltoc", "X.onetoc2"},
        {L"X.onetoc2", "X.pyltoc", "X.onetoc2"},
        {L"Group", "Group", "Group"},
        {L"Notes.one", "Notes.one", "Notes.one"},
    };
    for (const auto& c : cases) {
        Pellvoir::JCID::PersistablePropertyContainerForTOC entry;
        entry.InitProperty(childName(c.read));
        EXPECT_EQ(entry.GetFolderChildFilename().utf8(), c.shown) << String(c.read).utf8();
        EXPECT_EQ(written(entry), c.stored) << String(c.read).utf8();
    }
    Pellvoir::JCID::PersistablePropertyContainerForTOC entry;
    entry.SetFolderChildFilename(String(L"Y.pyltoc"));
    EXPECT_EQ(written(entry), "Y.onetoc2");
}

// A real table of contents converted into the container lists its sections
// under the container's names and its section groups as they were.
TEST(PellvoirTocEntries, AConvertedTableOfContentsListsContainerSections) {
    TestSupport::TempDir dir;
    fs::create_directory(dir / "Notebook");
    TestSupport::copyInto(dir, TestSupport::fixture("onenote/interop-testsuites/SUT/Open Notebook.onetoc2"),
                          "Notebook/Open Notebook.onetoc2");
    auto fm = std::make_shared<FSManager>();
    Pellvoir::FolderConverterFromOneNote(fm, fm).process(
        String(CharBuffer<Encoding::UTF8>((dir / "Notebook").string())));

    Pellvoir::Facade facade(
        fm, String(CharBuffer<Encoding::UTF8>((dir / "Notebook/Open Notebook.pyltoc").string())), nullptr);
    auto toc = facade.GetTocData();
    ASSERT_TRUE(toc && toc->PropertyContainerForTOC());
    std::vector<std::string> names;
    for (auto* entry : *toc->PropertyContainerForTOC()->GetChildElements())
        names.push_back(entry ? entry->GetFolderChildFilename().utf8() : std::string());
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names[0], "OneWithFileData.pyldoc");
    EXPECT_EQ(names[6], "OneNote_RecycleBin");
}

}  // namespace
