#pragma once
// What the merge hooks of a format object reach of the object merge: the
// store-level merger interface plus the operations on format objects. The
// object-model layer's object merger implements it.

#include <cstdint>
#include <list>

#include "shared/MS/ONE/FundamentalConcepts/RootRole.h"
#include "shared/MS/ONESTORE/Utils/ObjectMerger.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class FormatObject;

class FormatObjectMerger : public MSONESTORE::ObjectMerger {
public:
    virtual UUIDex format_object_id(RootRole role) const = 0;
    virtual bool format_object_has_osid(const UUIDex& id) const = 0;
    virtual UUIDex format_object_ref_osid(const UUIDex& id) const = 0;
    virtual FormatObject* format_object_parent(const UUIDex& id) = 0;
    virtual FormatObject* format_object_create(const UUIDex& id, FormatObject* parent) = 0;
    virtual FormatObject* format_object_create_cmn(const UUIDex& id, FormatObject* parent) = 0;
    virtual FormatObject* format_object_create_src(const UUIDex& id, FormatObject* parent) = 0;
    virtual FormatObject* format_object_create_dst(const UUIDex& id, FormatObject* parent) = 0;
    virtual FormatObject* format_object_create_xxx(const UUIDex& id, FormatObject* parent) = 0;
    virtual void format_object_bind_children(FormatObject& object) = 0;
    virtual void format_object_bind_children_src(FormatObject& object) = 0;
    virtual void format_object_bind_children_dst(FormatObject& object) = 0;
    // Rewrites `ids` into the merged child list of the object's property.
    virtual void format_object_merge_children(FormatObject& object, const uint32_t& propertyId,
                                              std::list<UUIDex>& ids) = 0;
    virtual bool format_object_merged(const UUIDex& id) = 0;
    virtual bool format_object_descendants_merged(const UUIDex& id) = 0;
    virtual void format_object_changed(FormatObject* object) = 0;
    virtual void format_object_merged(FormatObject* object) = 0;
};

}  // namespace Korvanth::MSONE
