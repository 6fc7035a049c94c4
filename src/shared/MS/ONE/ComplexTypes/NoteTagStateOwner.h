#pragma once
// The note tags of one node: paragraphs, images, ink drawings and attached
// files all keep them the same way, as a list of states in memory and a
// packed array in the stored object. The owner decodes the array into
// states it keeps alive, binds them to their shared definitions, edits the
// list with undo, writes the array back only when the list no longer says
// what it says, and merges the lists of two versions of its node.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/NoteTags.h"

namespace Korvanth::MSONESTORE {
class PrtArrayOfPropertyValues;
}

namespace Korvanth::MSONE {

class FormatObject;
class FormatObjectMerger;
class IFormatObjectFactory;

class NoteTagStateOwner {
public:
    using Packed = std::shared_ptr<MSONESTORE::PrtArrayOfPropertyValues>;

    // `states` and `packed` are the node's members for the list and its
    // stored form; `listBit` and `packedBit` their mask bits on the node.
    NoteTagStateOwner(FormatObject& node, std::list<NoteTagState*>& states, Packed& packed, uint64_t listBit,
                      uint64_t packedBit);
    ~NoteTagStateOwner();
    NoteTagStateOwner(const NoteTagStateOwner&) = delete;
    NoteTagStateOwner& operator=(const NoteTagStateOwner&) = delete;

    const std::list<NoteTagState*>& States() const { return states_; }

    // Decodes the packed array into the list. Reading the same array again
    // (the node re-reads single properties) leaves the list as it is.
    void Read();
    // Lets every state find its definition; with `registerDefinitions` the
    // definitions found are also made known to the node's object space.
    void Bind(IFormatObjectFactory* factory, bool registerDefinitions);
    // Writes the list into the packed array unless the array already says
    // the same (then its stored bytes stay as read); keeps the packed bit
    // of the not-empty mask in step.
    void Gather();
    // The definitions the states show, one entry per state.
    void Children(std::list<FormatObject*>& out) const;
    bool HasOidReferences() const;
    bool Empty() const { return states_.empty(); }

    // A new state for the definition asked for (one reference added to it),
    // placed at `position`.
    NoteTagState* InsertTag(const TagDefinitionDescriptor& descriptor, int position);
    // Places a state before the one at `position` (front for 0 or less, end
    // past the last).
    void InsertTag(NoteTagState* state, int position);
    // Replaces the state at `index`; out of range does nothing.
    void ReplaceTag(int index, const TagDefinitionDescriptor& descriptor);
    // Takes the state out (its definition loses one reference) and returns
    // what puts it back; an empty action for a state the list does not hold.
    std::function<void()> DeleteTag(NoteTagState* state);

    // Brings into this list what `loser`'s list changed against `ancestor`'s
    // (null: no common version), counting definition references for the
    // states that join or leave. All three must be bound.
    void MergeFrom(const NoteTagStateOwner& loser, const NoteTagStateOwner* ancestor);

private:
    void adopt(NoteTagState* state);

    FormatObject& node_;
    std::list<NoteTagState*>& states_;
    Packed& packed_;
    uint64_t listBit_;
    uint64_t packedBit_;
    // The array the list was last read from or written to (held, so that a
    // new array can never be taken for it).
    Packed readFrom_;
    std::vector<std::unique_ptr<NoteTagState>> owned_;
};

// What holds an owner of note-tag states.
class INoteTagStateOwnerNode {
public:
    virtual ~INoteTagStateOwnerNode() = default;
    virtual NoteTagStateOwner& NoteTags() = 0;
};

// The tag part of merging two versions of a tag-carrying node once the
// winner is chosen: when the two lists differ, the common version of the
// loser is looked up, all three are bound through the merger, and the
// loser's changes are brought into the winner's list.
void merge_note_tags(FormatObject& winner, FormatObject& loser, FormatObjectMerger& merger);

// The merge of nodes that tell the newer version by time (ink, images,
// attached files): the frame's choice of winner, then the tag lists.
FormatObject* merge_newer_with_note_tags(FormatObject& self, FormatObject* other, FormatObjectMerger& merger);

}  // namespace Korvanth::MSONE
