#pragma once
// How nodes resolve the identifiers of their children to format objects and
// how object spaces get their roots. The revision factory, its map-based
// variants and the object spaces' own small factory implement it.

#include <functional>
#include <memory>
#include <typeinfo>

#include "shared/MS/ONE/FundamentalConcepts/RootRole.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ObjectSpaceObject;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class FormatObject;
class IObjectSpace;

// The class a caller asks for; typeid(void) asks for none.
using TypeInfo = std::type_info;
// Picks the class of a stored object from its properties.
using TypeDetectorDelegate = const TypeInfo& (*)(MSONESTORE::ObjectSpaceObject&);

class IFormatObjectFactory {
public:
    virtual ~IFormatObjectFactory() = default;

    // The format object of the identifier, made as `type` where its JCID does
    // not decide; `parent`, when given, becomes its parent. Null for the nil
    // identifier and for identifiers the factory does not hold.
    virtual FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo& type) = 0;
    virtual FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate detect) = 0;
    // The first object that passes the tests (already built ones first).
    virtual FormatObject* GetFormatObject(
        FormatObject* parent, std::function<bool(std::shared_ptr<MSONESTORE::ObjectSpaceObject>)> test,
        std::function<bool(FormatObject&)> testBuilt) = 0;
    // A new, empty object of that class, or null for a class the factory
    // does not make.
    virtual FormatObject* CreateFormatObject(const TypeInfo& type) = 0;
    virtual std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo& type,
                                                            MSONESTORE::StreamOS* stream) = 0;
    virtual FormatObject* GetRootObject(RootRole role, const TypeInfo& type) = 0;
};

}  // namespace Korvanth::MSONE
