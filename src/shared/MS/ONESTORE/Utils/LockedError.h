#pragma once
// The failure of an operation that needs the key of a protected section
// while the section is locked. It is one of the store's errors a caller tells
// apart (Errors.h), so code that catches StoreError sees it too.

#include <string>

#include "shared/MS/ONESTORE/Errors.h"

namespace Korvanth::MSONESTORE {

class LockedError : public StoreError {
public:
    LockedError() : StoreError("Unable to merge locked section") {}
    explicit LockedError(const std::string& message) : StoreError(message) {}
};

}  // namespace Korvanth::MSONESTORE
