#pragma once
// The failure of an operation that needs the key of a protected section
// while the section is locked.

#include <stdexcept>
#include <string>

namespace Korvanth::MSONESTORE {

class LockedError : public std::runtime_error {
public:
    LockedError() : std::runtime_error("Unable to merge locked section") {}
    explicit LockedError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Korvanth::MSONESTORE
