#include "shared/MS/ONE/ComplexTypes/NoteTagStateOwner.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/Utils/Merge/NoteTagListMerge.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

namespace Korvanth::MSONE {

NoteTagStateOwner::NoteTagStateOwner(FormatObject& node, std::list<NoteTagState*>& states, Packed& packed,
                                     uint64_t listBit, uint64_t packedBit)
    : node_(node), states_(states), packed_(packed), listBit_(listBit), packedBit_(packedBit) {}

NoteTagStateOwner::~NoteTagStateOwner() = default;

void NoteTagStateOwner::adopt(NoteTagState* state) {
    if (state == nullptr) return;
    for (const auto& own : owned_) {
        if (own.get() == state) return;
    }
    owned_.emplace_back(state);
}

void NoteTagStateOwner::Read() {
    // A node reads single properties again when one of its lists is
    // rewritten; the states (and what they were bound to, or tags added to
    // a node that has no stored list yet) must survive it.
    if (packed_ == readFrom_) return;
    readFrom_ = packed_;
    std::list<NoteTagState*> states;
    NoteTagState::ReadNoteTagStateList(packed_.get(), states);
    for (NoteTagState* state : states) {
        adopt(state);
        state->SetParent(&node_);
    }
    states_ = std::move(states);
    if (packed_) node_._setNotEmptyMask(listBit_);
}

void NoteTagStateOwner::Bind(IFormatObjectFactory* factory, bool registerDefinitions) {
    for (NoteTagState* state : states_) {
        if (state == nullptr) continue;
        JcidNoteTagSharedDefinitionContainer* definition = state->BindChildren(&node_, factory);
        if (definition != nullptr && registerDefinitions) node_.RegisterTagDefinitionInTreeRoot(definition);
    }
}

void NoteTagStateOwner::Gather() {
    if (!NoteTagState::CompareNoteTagStateList(packed_.get(), &states_)) {
        packed_ = NoteTagState::WriteNoteTagStateList(&states_);
        readFrom_ = packed_;
        node_._setChangedMask(packedBit_);
    }
    if (packed_)
        node_._setNotEmptyMask(packedBit_);
    else
        node_._unsetNotEmptyMask(packedBit_);
}

void NoteTagStateOwner::Children(std::list<FormatObject*>& out) const {
    for (NoteTagState* state : states_) {
        if (state != nullptr && state->GetDefinition() != nullptr) out.push_back(state->GetDefinition());
    }
}

bool NoteTagStateOwner::HasOidReferences() const {
    return std::any_of(states_.begin(), states_.end(), [](const NoteTagState* state) {
        return state != nullptr && state->HasOidReferences();
    });
}

NoteTagState* NoteTagStateOwner::InsertTag(const TagDefinitionDescriptor& descriptor, int position) {
    auto* state = new NoteTagState();
    adopt(state);
    if (node_.GetObjectSpace() != nullptr) {
        INoteTagSharedDefinitionContainer* found =
            node_.GetTagDefinition(TagDefinitionDescriptor(descriptor));
        state->SetDefinition(
            found ? dynamic_cast<JcidNoteTagSharedDefinitionContainer*>(found->AsFormatObject()) : nullptr);
    }
    InsertTag(state, position);
    return state;
}

void NoteTagStateOwner::InsertTag(NoteTagState* state, int position) {
    if (state == nullptr) return;
    state->SetParent(&node_);
    auto at = states_.begin();
    if (position > 0) std::advance(at, std::min(static_cast<size_t>(position), states_.size()));
    states_.insert(at, state);
    node_._setFieldMask(listBit_);
}

void NoteTagStateOwner::ReplaceTag(int index, const TagDefinitionDescriptor& descriptor) {
    if (index < 0 || static_cast<size_t>(index) >= states_.size()) return;
    auto at = states_.begin();
    std::advance(at, index);
    NoteTagState* old = *at;
    states_.erase(at);
    // The replaced state no longer uses its definition.
    if (old != nullptr && old->GetDefinition() != nullptr) old->GetDefinition()->DecreaseRefCount();
    InsertTag(descriptor, index);
}

std::function<void()> NoteTagStateOwner::DeleteTag(NoteTagState* state) {
    auto it = std::find(states_.begin(), states_.end(), state);
    // A state this node does not hold has no reference here to drop.
    if (state == nullptr || it == states_.end()) return {};
    const int index = static_cast<int>(std::distance(states_.begin(), it));
    const bool completed = state->GetCompleted();
    if (state->GetDefinition() != nullptr) state->GetDefinition()->DecreaseRefCount();
    states_.remove(state);
    node_._setFieldMask(listBit_);
    NoteTagStateOwner* self = this;
    return [self, index, state, completed]() {
        self->InsertTag(state, index);
        if (state->GetCompleted() != completed) state->SetCompleted(completed);
        if (state->GetDefinition() != nullptr) state->GetDefinition()->IncreaseRefCount();
    };
}

void NoteTagStateOwner::MergeFrom(const NoteTagStateOwner& loser, const NoteTagStateOwner* ancestor) {
    const std::list<NoteTagState*> base = ancestor ? ancestor->states_ : std::list<NoteTagState*>();
    std::list<NoteTagState*> merged = states_;
    merge(base, loser.states_, merged);
    if (merged == states_) return;
    // States that came from the other version now live here too.
    for (NoteTagState* state : merged) {
        if (std::find(states_.begin(), states_.end(), state) != states_.end()) continue;
        state->SetParent(&node_);
        if (state->GetDefinition() != nullptr) state->GetDefinition()->IncreaseRefCount();
    }
    for (NoteTagState* state : states_) {
        if (std::find(merged.begin(), merged.end(), state) == merged.end() &&
            state->GetDefinition() != nullptr)
            state->GetDefinition()->DecreaseRefCount();
    }
    states_ = std::move(merged);
    node_._setFieldMask(listBit_);
}

void merge_note_tags(FormatObject& winner, FormatObject& loser, FormatObjectMerger& merger) {
    auto* winnerTags = dynamic_cast<INoteTagStateOwnerNode*>(&winner);
    auto* loserTags = dynamic_cast<INoteTagStateOwnerNode*>(&loser);
    if (winnerTags == nullptr || loserTags == nullptr) return;
    if (equal(winnerTags->NoteTags().States(), loserTags->NoteTags().States())) return;
    auto* ancestor =
        dynamic_cast<INoteTagStateOwnerNode*>(merger.format_object_create_cmn(loser.GetOid(), nullptr));
    merger.format_object_bind_children(loser);
    merger.format_object_bind_children(winner);
    if (ancestor != nullptr) merger.format_object_bind_children(*dynamic_cast<FormatObject*>(ancestor));
    winnerTags->NoteTags().MergeFrom(loserTags->NoteTags(), ancestor ? &ancestor->NoteTags() : nullptr);
}

FormatObject* merge_newer_with_note_tags(FormatObject& self, FormatObject* other,
                                         FormatObjectMerger& merger) {
    if (other == nullptr) return nullptr;
    FormatObject* winner = self.FormatObject::merge(other, merger);
    if (winner == nullptr || typeid(*other) != typeid(self)) return winner;
    merge_note_tags(*winner, winner == &self ? *other : self, merger);
    return winner;
}

}  // namespace Korvanth::MSONE
