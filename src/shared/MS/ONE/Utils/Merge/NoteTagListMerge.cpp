#include "shared/MS/ONE/Utils/Merge/NoteTagListMerge.h"

#include <map>
#include <set>

#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

namespace Korvanth::MSONE {

namespace {

// When a tag was created or completed does not make it another tag.
const std::set<uint32_t>& excludedFromKey() {
    static const std::set<uint32_t> excluded = {0x1400346Eu, 0x1400346Fu};
    return excluded;
}

using Key = std::vector<unsigned char>;

std::map<Key, NoteTagState*> keyed(const std::list<NoteTagState*>& states) {
    std::map<Key, NoteTagState*> map;
    for (NoteTagState* state : states) {
        if (state != nullptr) map[note_tag_key(*state)] = state;
    }
    return map;
}

}  // namespace

Key note_tag_key(NoteTagState& state) {
    // The state's own properties first: writing them brings its definition
    // reference up to date, which decides whether the definition counts.
    const Key own = MSONESTORE::serialize(MSONESTORE::sort(properties(state, excludedFromKey())));
    Key key;
    if (!(state.GetDefinitionOid() == UUIDex()) && state.GetDefinition() != nullptr) {
        key = MSONESTORE::serialize(MSONESTORE::sort(properties(*state.GetDefinition(), {})));
    }
    key.insert(key.end(), own.begin(), own.end());
    return key;
}

void merge(const std::list<NoteTagState*>& cmn, const std::list<NoteTagState*>& src,
           std::list<NoteTagState*>& dst) {
    const auto cmnMap = keyed(cmn);
    const auto srcMap = keyed(src);
    const auto dstMap = keyed(dst);

    std::set<Key> added;
    for (const auto& [key, state] : srcMap) {
        if (cmnMap.count(key) == 0) added.insert(key);
    }
    std::set<Key> removed;
    for (const auto& [key, state] : cmnMap) {
        if (added.count(key) == 0 && srcMap.count(key) == 0) removed.insert(key);
    }

    for (const Key& key : added) {
        if (dstMap.count(key) == 0) dst.push_back(srcMap.at(key));
    }
    for (const Key& key : removed) {
        if (dstMap.count(key) == 0) continue;
        for (auto it = dst.begin(); it != dst.end(); ++it) {
            if (*it != nullptr && note_tag_key(**it) == key) {
                dst.erase(it);
                break;
            }
        }
    }
}

}  // namespace Korvanth::MSONE
