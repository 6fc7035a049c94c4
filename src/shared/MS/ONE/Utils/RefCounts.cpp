#include "shared/MS/ONE/Utils/RefCounts.h"

#include <list>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"

namespace Korvanth::MSONE {

void gather_all(FormatObject& root, std::set<FormatObject*>& out) {
    for (FormatObject* node : tree_pre_order(root)) out.insert(node);
}

void ref_counts_calc(FormatObject& root, std::map<UUIDex, int>& counts) {
    ++counts[root.GetOid()];
    // Each node is expanded once: a node below a shared node is counted for
    // the references made to it, not for the paths that lead there.
    for (FormatObject* node : tree_pre_order(root)) {
        std::list<FormatObject*> children;
        node->GetAllChildren(children);
        for (FormatObject* child : children) {
            if (child) ++counts[child->GetOid()];
        }
    }
}

void ref_counts_fix(FormatObject& root) {
    std::set<FormatObject*> nodes;
    gather_all(root, nodes);
    std::map<UUIDex, int> counts;
    ref_counts_calc(root, counts);
    for (FormatObject* node : nodes) {
        auto it = counts.find(node->GetOid());
        if (it != counts.end()) node->SetRefCount(static_cast<uint32_t>(it->second));
    }
}

}  // namespace Korvanth::MSONE
