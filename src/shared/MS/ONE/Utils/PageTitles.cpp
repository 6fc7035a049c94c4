#include "shared/MS/ONE/Utils/PageTitles.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/FundamentalConcepts/RootRole.h"
#include "shared/MS/ONE/Utils/SearchTextExtractor.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONE {

namespace {

// What does not make a title: blanks, control characters of empty
// paragraphs and NULs.
const String& blanks() {
    static const String value(std::wstring(L"\0 \t\n\r\f\v\x03", 8));
    return value;
}

bool blank(const String& text) {
    return text.trim(blanks()).empty();
}

// Ink recognition may leave a NUL and whatever follows it.
String cut_at_nul(const String& text) {
    const String trimmed = text.trim(blanks());
    return trimmed.substr(0, trimmed.find(L'\0'));
}

// Text of the 2007 format comes NUL-padded and ends with its paragraph
// mark; neither belongs to the text.
String ascii_text(const String& text) {
    String cut = text.substr(0, text.find(L'\0'));
    if (!cut.empty() && cut.back() == L'\r') cut.pop_back();
    return cut;
}

String text_of_rich(JcidRichTextOENode& rich) {
    if (!blank(rich.GetRecognizedInkTextUnicode())) return cut_at_nul(rich.GetRecognizedInkTextUnicode());
    if (!blank(rich.GetRichEditTextUnicode())) return rich.GetRichEditTextUnicode();
    if (!blank(rich.GetTextExtendedAscii())) return ascii_text(rich.GetTextExtendedAscii());
    return {};
}

std::list<IChildNodeOfOutline*>* element_children(FormatObject* node) {
    auto* container = dynamic_cast<ElementChildNodesContainer*>(node);
    return container ? container->GetElementChildNodes() : nullptr;
}

}  // namespace

bool page_deleted(MSONESTORE::RevisionManifestList& list) {
    auto root = MSONESTORE::DefaultBranch().FindRoot(list);
    if (!root) return false;
    const auto objects = MSONESTORE::objects_all(root);
    const auto roots = MSONESTORE::roots(root);
    auto meta = find_page_metadata(objects, roots);
    return meta && meta->GetIsDeletedGraphSpaceContent();
}

std::unique_ptr<JcidPageMetaData> find_page_metadata(
    const std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>& objects) {
    for (const auto& object : objects) {
        if (object && object->GetJCID().GetIndex() == kPageMetaDataIndex)
            return create_as<JcidPageMetaData>(object);
    }
    return {};
}

std::unique_ptr<JcidPageMetaData> find_page_metadata(const TitleObjectMap& objects) {
    for (const auto& [id, object] : objects) {
        if (object && object->GetJCID().GetIndex() == kPageMetaDataIndex)
            return create_as<JcidPageMetaData>(object);
    }
    return {};
}

std::unique_ptr<JcidPageMetaData> find_page_metadata(const TitleObjectMap& objects,
                                                     const std::map<int, UUIDex>& roots) {
    return create_as<JcidPageMetaData>(objects.at(roots.at(static_cast<int>(RootRole::MetaData))));
}

void page_get_roots(IFormatObjectFactory& factory, JcidPageMetaData** meta, JcidPageManifestNode** manifest,
                    JcidPageNode** page) {
    if (meta) {
        *meta = dynamic_cast<JcidPageMetaData*>(
            factory.GetRootObject(RootRole::MetaData, typeid(JcidPageMetaData)));
    }
    if (!manifest && !page) return;
    auto* root = dynamic_cast<JcidPageManifestNode*>(
        factory.GetRootObject(RootRole::Content, typeid(JcidPageManifestNode)));
    if (root) root->BindChildrenIfNeeded(&factory);
    if (manifest) *manifest = root;
    if (page) *page = root ? root->GetPageNode() : nullptr;
}

String _page_outline_get_topmost_text(std::list<IChildNodeOfOutline*>* children,
                                      IFormatObjectFactory& factory) {
    if (!children) return {};
    for (IChildNodeOfOutline* child : *children) {
        FormatObject* node = as_format_object(child);
        if (!node) continue;
        if (auto* element = dynamic_cast<JcidOutlineElementNode*>(node)) {
            element->BindChildrenIfNeeded(&factory);
            for (IContentChildNodeOfOutline* content : *element->GetContentChildNodes()) {
                FormatObject* item = as_format_object(content);
                if (auto* rich = dynamic_cast<JcidRichTextOENode*>(item)) {
                    String text = text_of_rich(*rich);
                    if (!text.empty()) return text;
                } else if (auto* table = dynamic_cast<JcidTableNode*>(item)) {
                    table->BindChildrenIfNeeded(&factory);
                    for (auto* row : *table->GetTableRows()) {
                        if (!row) continue;
                        row->BindChildrenIfNeeded(&factory);
                        for (auto* cell : *row->GetTableCells()) {
                            if (!cell) continue;
                            cell->BindChildrenIfNeeded(&factory);
                            String text = _page_outline_get_topmost_text(element_children(cell), factory);
                            if (!text.empty()) return text;
                        }
                    }
                } else if (auto* file = dynamic_cast<JcidEmbeddedFileNode*>(item)) {
                    if (!file->GetRichEditTextUnicode().empty()) return file->GetRichEditTextUnicode();
                }
            }
            String text = _page_outline_get_topmost_text(element->GetElementChildNodes(), factory);
            if (!text.empty()) return text;
        } else if (auto* group = dynamic_cast<JcidOutlineGroup*>(node)) {
            group->BindChildrenIfNeeded(&factory);
            String text = _page_outline_get_topmost_text(group->GetElementChildNodes(), factory);
            if (!text.empty()) return text;
        }
    }
    return {};
}

String _page_title_in_title(JcidPageNode& page, IFormatObjectFactory& factory) {
    JcidTitleNode* title = page.GetTitle();
    if (!title) return {};
    title->BindChildrenIfNeeded(&factory);
    for (auto* generated : *title->GetElementChildNodes()) {
        auto* outline = dynamic_cast<JcidOutlineNode*>(generated);
        if (!outline || !outline->GetIsTitleText()) continue;
        outline->BindChildrenIfNeeded(&factory);
        for (IChildNodeOfOutline* child : *outline->GetElementChildNodes()) {
            auto* element = dynamic_cast<JcidOutlineElementNode*>(as_format_object(child));
            if (!element || !element->GetIsTitleText()) continue;
            element->BindChildrenIfNeeded(&factory);
            for (IContentChildNodeOfOutline* content : *element->GetContentChildNodes()) {
                auto* rich = dynamic_cast<JcidRichTextOENode*>(as_format_object(content));
                if (!rich || !rich->GetIsTitleText()) continue;
                if (!blank(rich->GetRichEditTextUnicode())) return rich->GetRichEditTextUnicode();
                if (!blank(rich->GetTextExtendedAscii())) return ascii_text(rich->GetTextExtendedAscii());
            }
        }
    }
    return {};
}

String _page_title_in_content(JcidPageNode& page, IFormatObjectFactory& factory) {
    String best;
    float bestV = std::numeric_limits<float>::max();
    float bestH = std::numeric_limits<float>::max();
    for (IChildNodeOfPage* child : *page.GetElementChildNodes()) {
        FormatObject* node = as_format_object(child);
        if (!node) continue;
        String candidate;
        float v = 0;
        float h = 0;
        if (auto* outline = dynamic_cast<JcidOutlineNode*>(node)) {
            outline->BindChildrenIfNeeded(&factory);
            v = outline->GetOffsetFromParentVert();
            h = outline->GetOffsetFromParentHoriz();
            candidate = _page_outline_get_topmost_text(outline->GetElementChildNodes(), factory);
        } else if (auto* file = dynamic_cast<JcidEmbeddedFileNode*>(node)) {
            v = file->GetOffsetFromParentVert();
            h = file->GetOffsetFromParentHoriz();
            candidate = file->GetRichEditTextUnicode();
        } else if (auto* ink = dynamic_cast<JcidInkNode*>(node)) {
            v = ink->GetOffsetFromParentVert();
            h = ink->GetOffsetFromParentHoriz();
            candidate = ink->GetRichEditTextUnicode();
        } else if (auto* image = dynamic_cast<JcidImageNode*>(node)) {
            v = image->GetOffsetFromParentVert();
            h = image->GetOffsetFromParentHoriz();
            candidate = image->GetRichEditTextUnicode();
        }
        if (candidate.empty()) continue;
        // Higher wins; on the same line (whole units) the one further left.
        if (bestV > v || (static_cast<long long>(v) == static_cast<long long>(bestV) && bestH > h)) {
            best = candidate;
            bestV = v;
            bestH = h;
        }
    }
    return best;
}

String page_title_get_cached(IFormatObjectFactory& factory) {
    JcidPageMetaData* meta = nullptr;
    page_get_roots(factory, &meta, nullptr, nullptr);
    return meta ? meta->GetCachedTitleString() : String();
}

String page_title_get_actual(IFormatObjectFactory& factory, bool& fromContent) {
    fromContent = false;
    JcidPageNode* page = nullptr;
    page_get_roots(factory, nullptr, nullptr, &page);
    if (!page) throw std::runtime_error("Page title: unable to find page node");
    page->BindChildrenIfNeeded(&factory);
    String title = _page_title_in_title(*page, factory);
    if (title.empty()) {
        title = _page_title_in_content(*page, factory);
        fromContent = !title.empty();
    }
    if (JcidPageMetaData::IsPageTitleEmpty(title)) title = String();
    return remove_hyperlinks(title);
}

void page_title_update(String title, bool fromContent, IFormatObjectFactory& factory,
                       std::function<void(FormatObject*)> changed) {
    JcidPageMetaData* meta = nullptr;
    JcidPageNode* page = nullptr;
    page_get_roots(factory, &meta, nullptr, &page);
    if (meta) {
        meta->SetCachedTitleString(title);
        changed(meta);
    }
    if (!page) return;
    if (fromContent) {
        page->SetCachedTitleStringFromPage(title);
        changed(page);
    } else if (!page->GetCachedTitleStringFromPage().empty()) {
        // A title area that has text makes the body's copy stale: it is
        // no longer stored at all.
        page->SetCachedTitleStringFromPage(String());
        page->UnmarkCachedTitleStringFromPage();
        changed(page);
    }
}

void page_title_update(String title, bool fromContent, IFormatObjectFactory& factory,
                       std::vector<FormatObject*>& changed) {
    page_title_update(std::move(title), fromContent, factory,
                      [&](FormatObject* node) { changed.push_back(node); });
}

void page_title_update(String title, bool fromContent, IFormatObjectFactory& factory,
                       std::vector<std::shared_ptr<MSONESTORE::ObjectSpaceObject>>& changed) {
    page_title_update(std::move(title), fromContent, factory,
                      [&](FormatObject* node) { changed.push_back(node->GetObjectSpaceObject()); });
}

void page_title_update(const UUIDex& pageOsid, const TitleObjectMap& sectionObjects,
                       IFormatObjectFactory& factory, std::function<void(FormatObject*)> sectionChanged,
                       std::function<void(FormatObject*)> pageChanged) {
    const String cached = page_title_get_cached(factory);
    bool fromContent = false;
    const String actual = page_title_get_actual(factory, fromContent);
    if (cached == actual) return;
    page_title_update(actual, fromContent, factory, pageChanged);
    if (auto entry = find_page_metadata(sectionObjects, pageOsid)) {
        entry->SetCachedTitleString(actual);
        sectionChanged(entry.get());
    }
}

bool page_title_update(PageObjectSpace& space) {
    ObjectSpaceFOF factory(&space);
    bool fromContent = false;
    const String actual = page_title_get_actual(factory, fromContent);
    auto meta = space.PageMetaData();
    if (!meta || meta->GetCachedTitleString() == actual) return false;
    meta->SetCachedTitleString(actual);
    return true;
}

bool _should_delete_osid(JcidPageSeriesNode* series, JcidPageMetaData* meta) {
    if (!series || !meta) return true;
    auto& metas = *series->GetPagesMetaData();
    auto it = std::find(metas.begin(), metas.end(), meta);
    if (it == metas.end()) return true;
    const UUID page = meta->GetNotebookManagementEntityGuid();
    if (it != metas.begin()) {
        auto before = std::prev(it);
        if (*before && (*before)->GetNotebookManagementEntityGuid() == page) return false;
    }
    auto after = std::next(it);
    if (after != metas.end() && *after && (*after)->GetNotebookManagementEntityGuid() == page) return false;
    return true;
}

std::vector<UUIDex> _gather_page_metas(const JcidPageSeriesNode& series, const UUID& pageGuid) {
    std::vector<UUIDex> ids;
    for (auto* meta : *series.GetPagesMetaData())
        if (meta && meta->GetNotebookManagementEntityGuid() == pageGuid) ids.push_back(meta->GetOid());
    return ids;
}

JcidPageMetaData* find_page_metadata(JcidPageSeriesNode& series, const UUIDex& osid) {
    auto factory = format_object_factory_for_children(series);
    if (!factory) return nullptr;
    const UUIDex id = find_page_metadata_id(*series.GetObjectSpaceObject(), osid, *factory);
    if (id == UUIDex::Empty()) return nullptr;
    for (auto* meta : *series.GetPagesMetaData())
        if (meta && meta->GetOid() == id) return dynamic_cast<JcidPageMetaData*>(meta);
    return nullptr;
}

}  // namespace Korvanth::MSONE
