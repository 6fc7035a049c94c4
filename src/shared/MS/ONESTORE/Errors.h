#pragma once
// Errors of the revision store that a caller must tell apart. All derive from
// StoreError, itself a std::runtime_error, so code that catches the standard
// type keeps working; the messages stay the fixed English texts the engine
// has always used.

#include <stdexcept>
#include <string>

namespace Korvanth::MSONESTORE {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes contradict the format: a length past the end, a bad magic number,
// a CRC mismatch, a loop in a chain of fragments.
class DamagedFileError : public StoreError {
public:
    using StoreError::StoreError;
};

// A well-formed file of a kind this reader does not handle: FSSHTTP
// packaging, a later layout, an unknown format identifier.
class UnsupportedFormatError : public StoreError {
public:
    using StoreError::StoreError;
};

// The operating system failed a read, write, open or rename.
class StoreIOError : public StoreError {
public:
    using StoreError::StoreError;
};

// Another stream of this process, or another process, holds the file in a
// way that excludes this one.
class StoreBusyError : public StoreError {
public:
    using StoreError::StoreError;
};

// The password given for a protected section is not its password.
class WrongPasswordError : public StoreError {
public:
    using StoreError::StoreError;
};

}  // namespace Korvanth::MSONESTORE
