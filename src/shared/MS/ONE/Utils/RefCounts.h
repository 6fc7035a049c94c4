#pragma once
// Recounting the references of a node tree from its structure, for trees whose
// stored counts no longer match (a pasted subtree). The root counts once;
// every other node counts each reference made to it by a node of the tree,
// however many paths lead to the node that makes it.

#include <map>
#include <set>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class FormatObject;

// `root` and every node below it.
void gather_all(FormatObject& root, std::set<FormatObject*>& out);
// Adds to `counts` one for the root and one per distinct reference to every
// node below it.
void ref_counts_calc(FormatObject& root, std::map<UUIDex, int>& counts);
// Recounts the tree and stores the counts in its nodes.
void ref_counts_fix(FormatObject& root);

}  // namespace Korvanth::MSONE
