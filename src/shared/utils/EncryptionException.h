#pragma once
// The failure of a cipher or of encrypted data: wrong parameters, data that
// does not fit the cipher, or encryption data that cannot be read.

#include <stdexcept>
#include <string>

namespace Korvanth {

class encryption_exception : public std::runtime_error {
public:
    encryption_exception() : std::runtime_error("invalid encryption data") {}
    explicit encryption_exception(const std::string& message) : std::runtime_error(message) {}
};

namespace MSONESTORE {
// The revision store's security context reports through the same type.
using Korvanth::encryption_exception;
}  // namespace MSONESTORE

}  // namespace Korvanth
