#pragma once
// Three-way merge of the note-tag lists of two versions of one node: brings
// into `dst` what `src` changed relative to `cmn` (tags it added are
// appended, tags it removed are unlinked) and keeps what `dst` changed
// itself. Tags are told apart by their values and their definition, not by
// when they were created or completed. States are never copied or freed:
// appended ones are `src`'s own; the states must be bound to their
// definitions beforehand.

#include <list>
#include <vector>

namespace Korvanth::MSONE {

class NoteTagState;

void merge(const std::list<NoteTagState*>& cmn, const std::list<NoteTagState*>& src,
           std::list<NoteTagState*>& dst);

// The bytes by which the merge tells tags apart.
std::vector<unsigned char> note_tag_key(NoteTagState& state);

}  // namespace Korvanth::MSONE
