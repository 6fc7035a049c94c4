// Paragraphs of real sections edited the way an editor does it, by
// replacing their text, runs and styles in one step, then written through
// the facade: the store must still pass its whole validation (object trees
// and reference counts) and the new text and runs must read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+StoreRepair.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

// Every paragraph outside the title, in tree order.
void paragraphs(FormatObject* node, std::vector<JcidRichTextOENode*>& out, std::set<FormatObject*>& seen) {
    if (!node || !seen.insert(node).second) return;
    if (auto* rich = dynamic_cast<JcidRichTextOENode*>(node)) {
        if (!rich->GetIsTitleText() && !rich->GetPlainText().empty()) out.push_back(rich);
    }
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) paragraphs(child, out, seen);
}

std::vector<JcidRichTextOENode*> paragraphsOf(PageObjectSpace& space) {
    std::vector<JcidRichTextOENode*> out;
    std::set<FormatObject*> seen;
    paragraphs(space.PageManifestNode()->GetPageNode(), out, seen);
    return out;
}

std::shared_ptr<PageObjectSpace> readPage(const fs::path& path, const UUIDex& osid) {
    Facade reader(pathOf(path), nullptr);
    return reader.GetPageData(osid);
}

void writePage(const fs::path& path, PageObjectSpace& space, const UUIDex& osid) {
    Facade facade(pathOf(path), nullptr);
    auto manifest = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(MSONESTORE::RoleAndContext::Default);
    manifest->SetRidDependent(space.latestRevisionID());
    bool titleChanged = false;
    gather_changes(space, manifest, titleChanged);
    const UUIDex rid = facade.WriteRevision(osid, manifest, FileOpenModeNone);
    accept_changes_for_os(space);
    space.setLatestRevisionID(rid);
}

// What the store's validation finds wrong, one line per problem: broken
// object trees, then declared reference counts that differ from the
// references found.
std::string problemsOf(const fs::path& path) {
    std::ostringstream out;
    auto stream = TestSupport::openStore(path);
    const auto problem = [&](const char* what) {
        return [&out, what](std::shared_ptr<MSONESTORE::ObjectSpaceObject> parent, const UUIDex& oid) {
            out << what << " " << oid.toString().utf8() << " under jcid " << std::hex
                << (parent ? parent->GetJCID().GetValue() : 0u) << std::dec << "\n";
        };
    };
    for (const UUIDex& osid : MSONESTORE::copy_osids(*stream)) {
        auto list = MSONESTORE::read_rml_try(*stream, osid);
        if (!list) continue;
        for (const auto& head : MSONESTORE::find_root_revisions(*list)) {
            const auto live = MSONESTORE::objects_alive(head);
            for (const auto& [role, oid] : MSONESTORE::roots(head)) {
                bool stop = false;
                const auto root = live.find(oid);
                if (root == live.end()) {
                    out << "root missing " << oid.toString().utf8() << "\n";
                    continue;
                }
                MSONESTORE::check_tree(root->second, live, stop, problem("missing"),
                                       problem("second parent"));
            }
            const auto report = MSONESTORE::ref_counts(head);
            for (const auto& [oid, object] : report.live) {
                const auto d = report.declared.find(oid);
                const auto c = report.computed.find(oid);
                const long declared = d == report.declared.end() ? -1 : long(d->second);
                const long computed = c == report.computed.end() ? -1 : long(c->second);
                if (declared != computed) {
                    out << "object " << oid.toString().utf8() << " jcid " << std::hex
                        << object->GetJCID().GetValue() << std::dec << " declares " << declared
                        << ", referenced " << computed << "\n";
                }
            }
        }
    }
    return out.str();
}

// A paragraph's content as UpdateText takes it.
struct Content {
    String text;
    std::list<uint32_t> cps;
    std::vector<StyleDescriptor> runs;
};

StyleDescriptor describe(JcidParagraphStyleObjectGenerated* style) {
    StyleDescriptor descriptor;
    if (auto* object = dynamic_cast<JcidParagraphStyleObject*>(static_cast<FormatObject*>(style)))
        object->CopyDataToStyleDescriptor(descriptor);
    else
        StyleDescriptor::GetEmptyTextRunStyle(descriptor);
    return descriptor;
}

Content contentOf(JcidRichTextOENode& node) {
    Content content{node.GetPlainText(), *node.GetTextRunIndex(), {}};
    for (auto* style : *node.GetTextRunFormatting()) content.runs.push_back(describe(style));
    // Packed older styles end their list with the end of the text.
    if (!content.cps.empty() && content.cps.size() == content.runs.size()) content.cps.pop_back();
    while (content.runs.size() < content.cps.size() + 1) content.runs.push_back(describe(nullptr));
    content.runs.resize(content.cps.size() + 1);
    return content;
}

String replaced(const String& text) {
    String out;
    for (size_t i = 0; i < text.size(); ++i) out.push_back(wchar_t(L'a' + i % 26));
    return out;
}

struct Edit {
    const char* name;
    bool needsRuns;  // takes a paragraph of several runs
    std::function<Content(const Content&)> apply;
};

const Edit kEdits[] = {
    {"new characters, the same runs", false,
     [](const Content& c) {
         return Content{replaced(c.text), c.cps, c.runs};
     }},
    {"shortened to the first run", true,
     [](const Content& c) {
         return Content{String(c.text.substr(0, c.cps.front())), {}, {c.runs.front()}};
     }},
    {"shortened inside the only run", false,
     [](const Content& c) {
         return Content{String(c.text.substr(0, (c.text.size() + 1) / 2)), {}, {c.runs.front()}};
     }},
    {"lengthened, the last run grows", false,
     [](const Content& c) {
         return Content{String(c.text + String(L" and more")), c.cps, c.runs};
     }},
    {"lengthened by a new bold run", false,
     [](const Content& c) {
         Content out{String(c.text + String(L" bold")), c.cps, c.runs};
         out.cps.push_back(static_cast<uint32_t>(c.text.size()));
         StyleDescriptor bold = c.runs.back();
         bold.SetBold(!bold.GetBold());
         out.runs.push_back(bold);
         return out;
     }},
};

struct Target {
    UUIDex osid;
    UUIDex paragraph;
};

// The first paragraph of the section that suits the edit (one of several
// runs when the edit needs them, else the one with the most runs).
Target targetFor(const fs::path& path, const Edit& edit) {
    Target best;
    size_t bestRuns = 0;
    for (const UUIDex& osid : pages_ids(*TestSupport::openStore(path))) {
        auto space = readPage(path, osid);
        if (!space) continue;
        for (JcidRichTextOENode* node : paragraphsOf(*space)) {
            const Content content = contentOf(*node);
            if (edit.needsRuns && (content.cps.empty() || content.cps.front() == 0)) continue;
            if (best.osid == UUIDex::Empty() || content.runs.size() > bestRuns) {
                best = {osid, node->GetOid()};
                bestRuns = content.runs.size();
            }
        }
        if (best.osid != UUIDex::Empty() && (bestRuns > 1 || !edit.needsRuns)) break;
    }
    return best;
}

JcidRichTextOENode* find(PageObjectSpace& space, const UUIDex& oid) {
    for (JcidRichTextOENode* node : paragraphsOf(space))
        if (node->GetOid() == oid) return node;
    return nullptr;
}

}  // namespace

TEST(FacadeTextEdit, UpdatedParagraphsOfRealSectionsWriteValidStores) {
    const char* sections[] = {
        "onenote/apache-tika/testOneNote.one",
        "onenote/apache-tika/testOneNote2016.one",
        "onenote/aspose-note-net/Pages/Aspose.one",
    };
    int multiRun = 0;
    for (const char* section : sections) {
        for (const Edit& edit : kEdits) {
            // The paragraph's own style passed back, or none asked for (as a
            // new paragraph is often filled): either way it keeps its style.
            for (const bool keepStyle : {true, false}) {
                SCOPED_TRACE(std::string(section) + ": " + edit.name +
                             (keepStyle ? ", its paragraph style" : ", no paragraph style"));
                TestSupport::TempDir dir;
                const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(section));
                ASSERT_TRUE(MSONESTORE::validate(*TestSupport::openStore(copy))) << "invalid before any edit";
                const Target target = targetFor(copy, edit);
                if (target.osid == UUIDex::Empty()) {
                    ASSERT_TRUE(edit.needsRuns) << "no paragraph to edit";
                    continue;
                }
                auto space = readPage(copy, target.osid);
                ASSERT_NE(space, nullptr);
                JcidRichTextOENode* node = find(*space, target.paragraph);
                ASSERT_NE(node, nullptr);
                const Content before = contentOf(*node);
                if (before.runs.size() > 1) ++multiRun;
                const Content after = edit.apply(before);
                const StyleDescriptor paragraphStyle = describe(node->GetParagraphStyle());
                node->UpdateText(after.text, keepStyle ? &paragraphStyle : nullptr, after.runs, after.cps);
                writePage(copy, *space, target.osid);

                EXPECT_TRUE(MSONESTORE::validate(*TestSupport::openStore(copy))) << problemsOf(copy);
                auto reread = readPage(copy, target.osid);
                ASSERT_NE(reread, nullptr);
                JcidRichTextOENode* back = find(*reread, target.paragraph);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(back->GetPlainText(), after.text);
                EXPECT_EQ(*back->GetTextRunIndex(), after.cps);
                EXPECT_NE(back->GetParagraphStyleId(), UUIDex());
                auto* style = dynamic_cast<JcidParagraphStyleObject*>(
                    static_cast<FormatObject*>(back->GetParagraphStyle()));
                ASSERT_NE(style, nullptr);
                EXPECT_TRUE(style->EqualToStyleDescriptor(paragraphStyle));
                ASSERT_EQ(back->GetTextRunFormatting()->size(), after.runs.size());
                auto run = back->GetTextRunFormatting()->begin();
                for (const StyleDescriptor& wanted : after.runs) {
                    auto* style = dynamic_cast<JcidParagraphStyleObject*>(static_cast<FormatObject*>(*run++));
                    ASSERT_NE(style, nullptr);
                    EXPECT_TRUE(style->EqualToStyleDescriptor(wanted));
                }
            }
        }
    }
    EXPECT_GT(multiRun, 0) << "no paragraph of several runs was edited";
}
