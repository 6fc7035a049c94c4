// The facade's writing side: a new section with one page written and read
// back by a fresh facade, a writer whose revision is no longer the current
// one refused without a byte changed, real sections edited and written, the
// write callbacks around every write, creating without overwriting, and the
// file identity update.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../support/OneDump.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/PageTitles.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

const char* kSection = "onenote/aspose-note-net/Pages/Aspose.one";
const std::string kStale =
    "Problem detected when writing new revision. It looks like the data file has been modified. Last "
    "revision will not be saved.";

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string dumpOf(const fs::path& path) {
    std::ostringstream out;
    OMTest::dumpFile(pathOf(path), out);
    return out.str();
}

// A revision of the default branch on top of `base`; the first revision of
// an object space also names its roots.
std::shared_ptr<MSONESTORE::RevisionManifestNew> revisionOf(ObjectSpace& space, const UUIDex& base) {
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    manifest->SetRidDependent(base);
    if (base == UUIDex::Empty()) {
        if (auto root = space.ContentRoot()) manifest->AddRootReference({root->GetOid(), 1});
        if (auto root = space.MetaDataRoot()) manifest->AddRootReference({root->GetOid(), 2});
        if (auto root = space.VersionMetaDataRoot()) manifest->AddRootReference({root->GetOid(), 4});
    }
    return manifest;
}

JcidRichTextOENode* firstText(FormatObject* node, std::set<FormatObject*>& seen) {
    if (!node || !seen.insert(node).second) return nullptr;
    if (auto* rich = dynamic_cast<JcidRichTextOENode*>(node)) {
        const bool hasText = !rich->GetRichEditTextUnicode().empty() || !rich->GetTextExtendedAscii().empty();
        if (hasText && !rich->GetIsTitleText() && rich->GetTextRunIndex()->empty()) return rich;
    }
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children)
        if (auto* found = firstText(child, seen)) return found;
    return nullptr;
}

// The paragraph keeps its single run and its style.
void setText(JcidRichTextOENode& rich, const String& text) {
    rich.SetRichEditTextUnicode(text);
}

// Writes the page's changes as the next revision of the revision it was
// read at.
UUIDex writePage(Facade& facade, PageObjectSpace& space, const UUIDex& osid) {
    auto manifest = revisionOf(space, space.latestRevisionID());
    bool titleChanged = false;
    gather_changes(space, manifest, titleChanged);
    const UUIDex rid = facade.WriteRevision(osid, manifest, FileOpenModeNone);
    accept_changes_for_os(space);
    space.setLatestRevisionID(rid);
    return rid;
}

std::shared_ptr<PageObjectSpace> readPage(const fs::path& path, const UUIDex& osid) {
    Facade reader(pathOf(path), nullptr);
    return reader.GetPageData(osid);
}

std::vector<UUIDex> pageIdsOf(const fs::path& path) {
    return pages_ids(*TestSupport::openStore(path));
}

// The first page that has a paragraph outside its title.
UUIDex pageWithText(const fs::path& path) {
    for (const UUIDex& osid : pageIdsOf(path)) {
        auto space = readPage(path, osid);
        std::set<FormatObject*> seen;
        if (space && firstText(space->PageManifestNode()->GetPageNode(), seen)) return osid;
    }
    return UUIDex::Empty();
}

}  // namespace

TEST(FacadeWrite, NewSectionWithOnePageReadsBackThroughAFreshFacade) {
    TestSupport::TempDir dir;
    const fs::path file = dir / "New.one";
    const UUIDex rootOsid(UUID::Create(), 1);
    const UUIDex pageOsid(UUID::Create(), 1);
    {
        Facade facade(pathOf(file), nullptr);
        facade.CreateOneStoreFile(MSONESTORE::Header::FILETYPE_ONE, UUID(), UUID(), rootOsid, 0, nullptr);
        facade.CreateNewOS(pageOsid);

        auto pageFactory = std::make_shared<FormatObjectFactory>(pageOsid, nullptr,
                                                                 std::vector<MSONESTORE::RootReference>{});
        PageObjectSpace page(pageOsid, pageFactory, nullptr);
        JcidPageNode* node = page.PageManifestNode()->CreatePageNode();
        node->CreateTitleNodes(L"Hello", L"", L"");
        JcidRichTextOENode* text = node->CreateOutline(1, 2)->CreateOutlineElement()->CreateRichTextElement();
        StyleDescriptor run;
        StyleDescriptor::GetEmptyTextRunStyle(run);
        text->UpdateText(L"World", nullptr, {run}, {});
        page.PageMetaData()->SetPageLevel(2);
        auto pageRevision = revisionOf(page, UUIDex::Empty());
        bool titleChanged = false;
        gather_changes(page, pageRevision, titleChanged);
        EXPECT_TRUE(titleChanged);
        EXPECT_EQ(page.PageMetaData()->GetCachedTitleString(), String(L"Hello"));
        facade.WriteRevision(pageOsid, pageRevision, FileOpenModeNone);

        auto sectionFactory = std::make_shared<FormatObjectFactory>(rootOsid, nullptr,
                                                                    std::vector<MSONESTORE::RootReference>{});
        SectionObjectSpace section(rootOsid, sectionFactory, nullptr);
        auto added = add_page(*section.SectionNode(), *page.PageMetaData(), pageOsid);
        ASSERT_EQ(added.size(), 3u);
        EXPECT_EQ(added[0].get(), section.SectionNode().get());
        EXPECT_EQ(added[2]->GetOid(), JcidPageMetaData::CreatePageMetaGuid(pageOsid));
        auto sectionRevision = revisionOf(section, UUIDex::Empty());
        gather_changes_for_os(*sectionRevision, section);
        facade.WriteRevision(rootOsid, sectionRevision, UUID(), UUID(), FileOpenModeNone);
    }

    EXPECT_TRUE(MSONESTORE::validate(*TestSupport::openStore(file)));
    const auto listed = pages(*TestSupport::openStore(file));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, pageOsid);
    EXPECT_EQ(listed[0].title, String(L"Hello"));
    EXPECT_EQ(listed[0].level, 2);
    // The whole tree: the outline's paragraph, then the title's.
    EXPECT_EQ(dumpOf(file), "page 1 level 2: Hello\n  World\n  Hello\n");

    Facade fresh(pathOf(file), nullptr);
    auto space = fresh.GetPageData(pageOsid);
    ASSERT_NE(space, nullptr);
    bool fromContent = true;
    ObjectSpaceFOF roots(space.get());
    EXPECT_EQ(page_title_get_actual(roots, fromContent), String(L"Hello"));
    EXPECT_FALSE(fromContent);
}

TEST(FacadeWrite, StaleWriterIsRefusedAndTheFileKeepsEveryByte) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    const UUIDex osid = pageWithText(copy);
    auto first = readPage(copy, osid);
    auto second = readPage(copy, osid);
    ASSERT_TRUE(first && second);
    std::set<FormatObject*> seen;
    setText(*firstText(first->PageManifestNode()->GetPageNode(), seen), L"first writer");
    {
        Facade facade(pathOf(copy), nullptr);
        writePage(facade, *first, osid);
    }
    const std::string written = bytesOf(copy);

    struct Case {
        const char* name;
        UUIDex base;
    } cases[] = {
        {"read before the other write", second->latestRevisionID()},
        {"depends on nothing", UUIDex::Empty()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        setText(*firstText(second->PageManifestNode()->GetPageNode(), seen), L"second writer");
        second->setLatestRevisionID(c.base);
        Facade facade(pathOf(copy), nullptr);
        int calls = 0;
        facade.setOnBeforWriteRevision([&] { ++calls; });
        try {
            writePage(facade, *second, osid);
            FAIL() << "a stale revision was written";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), kStale);
        }
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(bytesOf(copy), written);
    }
    EXPECT_NE(dumpOf(copy).find("  first writer\n"), std::string::npos);

    // Another role and context is no edit of the current page: no check.
    auto other = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    other->SetRoleAndContext(MSONESTORE::RoleAndContext::VersionHistory);
    Facade facade(pathOf(copy), nullptr);
    EXPECT_NO_THROW(facade.WriteRevision(osid, other, FileOpenModeNone));
}

TEST(FacadeWrite, RealSectionsTakeAnEditedPageAndStayValid) {
    for (const char* name : {kSection, "onenote/interop-testsuites/Resources/OneWithoutFileData.one"}) {
        SCOPED_TRACE(name);
        TestSupport::TempDir dir;
        const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(name));
        const std::string before = dumpOf(copy);
        UUIDex edited;
        for (const UUIDex& osid : pageIdsOf(copy)) {
            auto space = readPage(copy, osid);
            if (!space) continue;
            std::set<FormatObject*> seen;
            JcidRichTextOENode* text = firstText(space->PageManifestNode()->GetPageNode(), seen);
            if (!text) continue;
            setText(*text, L"Edited through the facade");
            Facade facade(pathOf(copy), nullptr);
            writePage(facade, *space, osid);
            edited = osid;
            break;
        }
        ASSERT_NE(edited, UUIDex::Empty()) << "no page with text";
        EXPECT_TRUE(MSONESTORE::validate(*TestSupport::openStore(copy)));
        const std::string after = dumpOf(copy);
        EXPECT_NE(after, before);
        EXPECT_NE(after.find("  Edited through the facade\n"), std::string::npos) << after;
        // The same page list, and a second edit on top of the first works.
        auto again = readPage(copy, edited);
        ASSERT_NE(again, nullptr);
        std::set<FormatObject*> seen;
        setText(*firstText(again->PageManifestNode()->GetPageNode(), seen), L"Second edit");
        {
            Facade facade(pathOf(copy), nullptr);
            writePage(facade, *again, edited);
        }
        EXPECT_NE(dumpOf(copy).find("  Second edit\n"), std::string::npos);
    }
}

TEST(FacadeWrite, EveryWriteRunsTheCallbacksOnceAroundIt) {
    TestSupport::TempDir dir;
    const fs::path file = dir / "Hooks.one";
    std::vector<std::string> calls;
    auto facade = std::make_shared<Facade>(pathOf(file), nullptr);
    facade->setOnBeforWriteRevision([&] { calls.push_back("before"); });
    facade->setOnAfterWriteRevision([&] { calls.push_back("after"); });
    facade->CreateOneStoreFile(MSONESTORE::Header::FILETYPE_ONE, UUID(), UUID(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
    calls.clear();
    facade->CreateNewOS(UUIDex(UUID::Create(), 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));

    // A copy announces its writes to the same callbacks (once the original
    // has let go of the file: one writer at a time).
    calls.clear();
    auto copy = facade->clone();
    facade.reset();
    copy->CreateNewOS(UUIDex(UUID::Create(), 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
    copy.reset();

    // A before-callback that fails stops the write.
    const fs::path section = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    const std::string bytes = bytesOf(section);
    const UUIDex osid = pageWithText(section);
    auto space = readPage(section, osid);
    std::set<FormatObject*> seen;
    setText(*firstText(space->PageManifestNode()->GetPageNode(), seen), L"never stored");
    Facade refusing(pathOf(section), nullptr);
    refusing.setOnBeforWriteRevision([] { throw std::runtime_error("not now"); });
    EXPECT_THROW(writePage(refusing, *space, osid), std::runtime_error);
    EXPECT_EQ(bytesOf(section), bytes);
}

TEST(FacadeWrite, CreatingNeverReplacesAFileUnlessAsked) {
    TestSupport::TempDir dir;
    const fs::path existing = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    const std::string bytes = bytesOf(existing);
    Facade facade(pathOf(existing), nullptr);
    try {
        facade.CreateOneStoreFile(MSONESTORE::Header::FILETYPE_ONE, UUID(), UUID(), nullptr);
        FAIL() << "an existing file was replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "File already exists: " + existing.string());
    }
    EXPECT_EQ(bytesOf(existing), bytes);

    // Asked to, it starts the file anew, with the identity and root it is given.
    const UUID fileId = UUID::Create();
    const UUIDex root(UUID::Create(), 1);
    {
        Facade replacing(pathOf(existing), nullptr);
        replacing.CreateOneStoreFile(MSONESTORE::Header::FILETYPE_ONE, UUID(), fileId, root, 0, nullptr,
                                     true);
    }
    Facade fresh(pathOf(existing), nullptr);
    EXPECT_EQ(fresh.GetFileId(), fileId);
    auto stream = TestSupport::openStore(existing);
    EXPECT_TRUE(MSONESTORE::is_root_osid(*stream, root));
    EXPECT_TRUE(pages(*stream).empty());

    // Without a root identifier the root object space gets counter 1.
    const fs::path toc = dir / "New" / "Open Notebook.onetoc2";
    fs::create_directories(toc.parent_path());
    Facade(pathOf(toc), nullptr)
        .CreateOneStoreFile(MSONESTORE::Header::FILETYPE_ONETOC2, UUID(), UUID(), nullptr);
    MSONESTORE::OneFileType type = MSONESTORE::OneFileTypeUnknown;
    Facade(pathOf(toc), nullptr).GetSectionInfo(&type, nullptr);
    EXPECT_EQ(type, MSONESTORE::OneFileTypeToc);
    auto tocStream = TestSupport::openStore(toc);
    auto rootRef = MSONESTORE::find_root_osref(*tocStream->rootFN());
    ASSERT_NE(rootRef, nullptr);
    EXPECT_EQ(rootRef->gosid.N(), 1u);
}

TEST(FacadeWrite, IdentityUpdateWritesOnlyWhatChanged) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    UUID current;
    {
        Facade reader(pathOf(copy), nullptr);
        current = reader.GetFileId();
    }
    int calls = 0;
    {
        Facade facade(pathOf(copy), nullptr);
        facade.setOnBeforWriteRevision([&] { ++calls; });
        facade.UpdateCRC(current);
    }
    // The copy kept its name, so the name checksum may or may not change;
    // a second call with the same identity changes nothing either way.
    const std::string bytes = bytesOf(copy);
    const int before = calls;
    {
        Facade facade(pathOf(copy), nullptr);
        facade.setOnBeforWriteRevision([&] { ++calls; });
        facade.UpdateCRC(current);
    }
    EXPECT_EQ(calls, before);
    EXPECT_EQ(bytesOf(copy), bytes);

    const UUID next = UUID::Create();
    {
        Facade facade(pathOf(copy), nullptr);
        facade.setOnBeforWriteRevision([&] { ++calls; });
        facade.UpdateCRC(next);
    }
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(Facade(pathOf(copy), nullptr).GetFileId(), next);
}

namespace {

void collectImages(FormatObject* node, std::vector<JcidImageNode*>& out, std::set<FormatObject*>& seen) {
    if (!node || !seen.insert(node).second) return;
    if (auto* image = dynamic_cast<JcidImageNode*>(node)) out.push_back(image);
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) collectImages(child, out, seen);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(FacadeWrite, PendingImagesAreStoredAtSaveAndOnlyStagedFilesDeleted) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    const fs::path staging = dir / "staging";
    const fs::path staged = staging / "upload" / "pasted.png";
    const fs::path users = dir / "Pictures" / "holiday.png";
    // A path that only seems to lie in the staging folder.
    const fs::path escaping = staging / ".." / "Pictures" / "escape.png";
    const std::string stagedBytes("\x89PNG staged picture", 20);
    writeBytes(staged, stagedBytes);
    writeBytes(users, "the user's own picture");
    writeBytes(dir / "Pictures" / "escape.png", "outside after all");

    const UUIDex osid = pageIdsOf(copy).front();
    auto space = readPage(copy, osid);
    ASSERT_NE(space, nullptr);
    JcidPageNode* page = space->PageManifestNode()->GetPageNode();
    struct Pending {
        fs::path path;
        uint32_t state;
        JcidImageNode* image = nullptr;
    } pending[] = {{staged, 1}, {users, 1}, {escaping, 1}, {staging / "missing.png", 1}, {staged, 0}};
    float y = 10;
    for (auto& p : pending) {
        p.image = page->CreateImage(UUID(), L"picture.png", 1, y += 2, 2, 2);
        p.image->SetPendingImagePath(pathOf(p.path));
        p.image->SetImageUploadState(p.state);
    }

    const fs::path document = staging / "report.docx";
    const fs::path preview = staging / "report.emf";
    writeBytes(document, "document bytes");
    writeBytes(preview, "preview bytes");
    JcidEmbeddedFileNode* attachment =
        page->CreateAttachment(UUID(), L"report.docx", UUID(), L"report.emf", 1, y + 2, 2, 2);
    attachment->SetPendingFilePath(pathOf(document));
    attachment->SetPendingPicturePath(pathOf(preview));

    // A store that takes nothing leaves every image pending and every file.
    process_embedded_files(
        *page, [](const String&) { return UUID::Empty(); }, pathOf(staging));
    for (const auto& p : pending) EXPECT_EQ(p.image->GetPendingImagePath(), pathOf(p.path));
    EXPECT_TRUE(fs::exists(staged));

    process_embedded_files(*page, Facade::Create(pathOf(copy)), pathOf(staging));
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pending[i].image->GetPendingImagePath().empty());
        EXPECT_EQ(pending[i].image->GetImageUploadState(), 0u);
        ASSERT_NE(pending[i].image->Picture(), nullptr);
        EXPECT_NE(pending[i].image->Picture()->GetEmbeddedFile(), UUID::Empty());
        EXPECT_EQ(pending[i].image->Picture()->GetExtension(), String(L".png"));
    }
    EXPECT_FALSE(fs::exists(staged)) << "the staged copy is the application's to remove";
    EXPECT_TRUE(fs::exists(users)) << "a file of the user's is never removed";
    EXPECT_TRUE(fs::exists(dir / "Pictures" / "escape.png"));
    // An attachment gets both containers, each with its own file's extension.
    ASSERT_TRUE(attachment->File() && attachment->Picture());
    EXPECT_EQ(attachment->File()->GetExtension(), String(L".docx"));
    EXPECT_EQ(attachment->Picture()->GetExtension(), String(L".emf"));
    EXPECT_NE(attachment->File()->GetEmbeddedFile(), attachment->Picture()->GetEmbeddedFile());
    EXPECT_TRUE(attachment->GetPendingFilePath().empty() && attachment->GetPendingPicturePath().empty());
    EXPECT_FALSE(fs::exists(document) || fs::exists(preview));
    // Missing files stay pending; an image not waiting for upload is left alone.
    EXPECT_EQ(pending[3].image->GetImageUploadState(), 1u);
    EXPECT_FALSE(pending[3].image->GetPendingImagePath().empty());
    EXPECT_EQ(pending[4].image->GetImageUploadState(), 0u);
    EXPECT_FALSE(pending[4].image->GetPendingImagePath().empty());
    const UUID stored = pending[0].image->Picture()->GetEmbeddedFile();

    {
        Facade facade(pathOf(copy), nullptr);
        writePage(facade, *space, osid);
    }
    Facade reader(pathOf(copy), nullptr);
    auto reread = reader.GetPageData(osid);
    ASSERT_NE(reread, nullptr);
    std::vector<JcidImageNode*> images;
    std::set<FormatObject*> seen;
    collectImages(reread->PageManifestNode()->GetPageNode(), images, seen);
    bool found = false;
    for (JcidImageNode* image : images) {
        if (!image->Picture() || image->Picture()->GetEmbeddedFile() != stored) continue;
        found = true;
        std::ostringstream out;
        embedded_extract(reader, out, stored);
        EXPECT_EQ(out.str(), stagedBytes);
    }
    EXPECT_TRUE(found) << "no picture container names the stored file";
}
