// Tag edits on pages that are not shown: ticking and unticking check tags,
// removing tags and replacing one tag by another, each on a paragraph the
// search index recorded. Each edit reads the page, changes it and writes the
// change as one revision on the store thread, so two edits of one page never
// build on the same revision and lose one another.

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageNodeLookup.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace {

using namespace Korvanth::MSONE;

bool matches(const NoteTagState* state, const MWPage::TagShape& tag) {
    const auto* definition = state ? state->GetDefinition() : nullptr;
    if (!definition) return false;
    if (static_cast<int64_t>(definition->GetNoteTagShape()) != tag.shapeIndex) return false;
    return MWNamesEqualCaseInsensitive(definition->GetNoteTagLabel().utf8(), tag.label);
}

NoteTagState* firstMatch(JcidRichTextOENode& node, const MWPage::TagShape& tag, int* position = nullptr) {
    int at = 0;
    for (NoteTagState* state : node.NoteTags().States()) {
        if (matches(state, tag)) {
            if (position) *position = at;
            return state;
        }
        ++at;
    }
    return nullptr;
}

// Runs the edit on the store thread: reads the page, lets `edit` change
// it, and writes and tells the observers only when something changed and
// the revision was written. Failures are logged and shown, never thrown.
void editOnStoreThread(const std::shared_ptr<MWPage>& page,
                       const std::function<bool(const MWPage::SpacePtr&)>& edit) {
    page->doExecAsyncAndDisplayError([page, edit] {
        auto space = page->getPageData();
        if (!space) throw KRException("The page could not be read: " + page->displayName());
        if (!edit(space)) return;
        if (page->updateContent(space))
            page->notifyPageChanged();
        else
            MWModelLog(1, "MWPage.tags: the tag change of " + page->pageIDStr() + " was not written");
    });
}

}  // namespace

void MWPage::toggleTag(const TagShape& tag, const std::string& pageObjectId) {
    auto page = std::static_pointer_cast<MWPage>(shared_from_this());
    editOnStoreThread(page, [page, tag, pageObjectId](const SpacePtr& space) {
        auto* node = MWPageNodeLookup::_getTextNode(space, pageObjectId);
        if (!node) {
            MWAlerts::showWarningAlert("Cannot update tag.", "Tag '" + tag.label + "' in page '" +
                                                                 page->displayName() +
                                                                 "' is not found. Please, wait some time and "
                                                                 "try again.");
            return false;
        }
        NoteTagState* state = firstMatch(*node, tag);
        if (!state) return false;
        state->SetCompleted(!state->GetCompleted());
        return true;
    });
}

void MWPage::removeTags(const std::vector<TagShape>& tags, const std::vector<std::string>& pageObjectIds) {
    if (tags.empty() || tags.size() != pageObjectIds.size()) return;
    auto page = std::static_pointer_cast<MWPage>(shared_from_this());
    editOnStoreThread(page, [tags, pageObjectIds](const SpacePtr& space) {
        bool changed = false;
        for (size_t i = 0; i < tags.size(); ++i) {
            auto* node = MWPageNodeLookup::_getTextNode(space, pageObjectIds[i]);
            if (!node) continue;
            if (NoteTagState* state = firstMatch(*node, tags[i])) {
                node->DeleteTag(state);
                changed = true;
            }
        }
        return changed;
    });
}

void MWPage::replaceTags(const std::vector<TagShape>& tags, const std::vector<TagShape>& newTags,
                         const std::vector<std::string>& pageObjectIds) {
    if (tags.empty() || tags.size() != newTags.size() || tags.size() != pageObjectIds.size()) return;
    auto page = std::static_pointer_cast<MWPage>(shared_from_this());
    editOnStoreThread(page, [tags, newTags, pageObjectIds](const SpacePtr& space) {
        bool changed = false;
        for (size_t i = 0; i < tags.size(); ++i) {
            auto* node = MWPageNodeLookup::_getTextNode(space, pageObjectIds[i]);
            if (!node || node->NoteTags().Empty()) continue;
            int position = 0;
            if (!firstMatch(*node, tags[i], &position)) continue;
            TagDefinitionDescriptor descriptor;
            descriptor.SetNoteTagShape(static_cast<uint16_t>(newTags[i].shapeIndex));
            descriptor.SetNoteTagLabel(UtilsNS::copyXX(newTags[i].label));
            // A tag the user placed himself: bits 0 and 3.
            NoteTagPropertyStatus status;
            status.SetValue(0x9);
            descriptor.SetNoteTagPropertyStatus(status);
            node->ReplaceTag(position, descriptor);
            changed = true;
        }
        return changed;
    });
}
