#pragma once
// Helpers shared by the page, title, metadata, section and table-of-contents
// node classes: typed binding of a list of child identifiers, the time rule of
// `newer`, and making a new child that its object space owns.

#include <list>
#include <typeinfo>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

// The project every binding and reference-count message is logged under.
inline constexpr const char* kNodeLogProject = "di_vav_uvu";

// Logs one unresolved child of a node of kind `kind` ("SectionNode").
void log_unbound_child(const char* kind);

// 1 when `mine` is later than `theirs` by at least one whole second, else 0.
int newer_by_time(const DateTime& mine, const DateTime& theirs);

// Resolves every identifier of `ids` as class `Wanted` and appends what is
// one to `objects` (as `Element*`). Nothing happens for an empty list; else
// the object side is marked set in the not-empty mask. Identifiers that do
// not resolve stay stored and are logged once each.
template <class Wanted, class Element>
void bind_typed_list(FormatObject& self, IFormatObjectFactory* factory, const std::list<UUIDex>& ids,
                     std::list<Element*>& objects, uint64_t objectBit, const char* kind) {
    if (ids.empty() || !factory) return;
    self._setNotEmptyMask(objectBit);
    objects.clear();
    for (const UUIDex& id : ids) {
        FormatObject* found = factory->GetFormatObject(&self, id, typeid(Wanted));
        if (auto* typed = dynamic_cast<Wanted*>(found)) {
            objects.push_back(typed);
        } else {
            log_unbound_child(kind);
        }
    }
}

// Hands a node made in memory to the object space of `owner`, which then
// frees it with the rest of the tree.
void own_in_object_space(FormatObject& owner, FormatObject* node);

// A new node of class T made a child of `parent` (identifier, count 1,
// defaults) and owned by the parent's object space.
template <class T>
T* make_child_node(FormatObject& parent) {
    auto* node = new T();
    own_in_object_space(parent, node);
    node->InitAsChild(&parent);
    return node;
}

}  // namespace Korvanth::MSONE
