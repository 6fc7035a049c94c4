#pragma once
// Reads a whole revision store for a reader of its content and says what it
// could not read. Every object space is read inside a guard of its own, and
// so is every revision of it and every object's property decoding, so that
// damage in one place costs only that place: the other object spaces, the
// revisions before the damage and the other objects still come back. Each
// failure keeps the typed error that caused it (Errors.h) and says where it
// happened. This is what a page facade stands on; the fuzz target, the golden
// tests and the benchmark read stores through it too.
//
// Only errors of the std::runtime_error family are caught: anything else
// (a logic error, an allocation failure) is a fault of the program, not of
// the file, and goes on to the caller.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ObjectsMap.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObject;
class RevisionManifest;
class RevisionManifestList;
class StreamOS;

// Where a failure happened, from the widest place to the narrowest.
enum class StoreFailureScope {
    File,         // the store could not be opened; nothing was read
    ObjectSpace,  // the object space's list of revisions, or its current revision
    Revision,     // one revision's content
    Object,       // one object's properties
};

struct StoreFailure {
    StoreFailureScope scope = StoreFailureScope::File;
    // Empty where the scope does not name them.
    UUIDex osid;
    UUIDex rid;
    UUIDex oid;
    // The error as it was thrown, and its message.
    std::exception_ptr error;
    std::string message;

    // Whether the error is of type E (or derived from it).
    template <class E>
    bool is() const {
        if (!error) return false;
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    [[noreturn]] void rethrow() const { std::rethrow_exception(error); }
};

using StoreObjects = ObjectsMap;

struct ObjectSpaceContents {
    UUIDex osid;
    bool root = false;
    // The object space's current list of revisions, with every revision read
    // before a failure of the list itself; null when the object space has no
    // list or not even its start could be read.
    std::shared_ptr<RevisionManifestList> revisions;
    // The current revision of the default branch; null when there is none.
    std::shared_ptr<RevisionManifest> current;
    // The objects of the current revision's object set, newest first by
    // revision; objects whose properties failed to decode are still listed.
    StoreObjects objects;
    // Objects whose properties are encrypted and the store has no key: not
    // damage, but not readable either.
    std::vector<UUIDex> locked;
};

struct StoreContents {
    // The store the objects read from; they read their properties from it,
    // so it lives as long as they are used. Null when it could not be opened.
    std::shared_ptr<StreamOS> stream;
    std::vector<ObjectSpaceContents> spaces;
    std::vector<StoreFailure> failures;

    // Opened and read without a single failure (locked objects are no failure).
    bool intact() const { return stream && failures.empty(); }
    // The failures of one object space, revisions and objects included.
    std::vector<StoreFailure> failuresOf(const UUIDex& osid) const;
    // The first failure of file scope, rethrown; nothing when the store opened.
    void throwIfUnopened() const;
};

struct StoreReadOptions {
    // Decode every object's properties of each current revision (a failure
    // is reported per object).
    bool decodeProperties = true;
    // Keep the decoded properties loaded in the objects afterwards; without
    // it they are released again and read on demand.
    bool keepProperties = false;
};

class StoreReader {
public:
    explicit StoreReader(StoreReadOptions options = {});

    // Opens the file for reading (shared lock) and reads it.
    StoreContents read(const String& path) const;
    // Reads a store over a stream held by the caller.
    StoreContents read(std::shared_ptr<std::iostream> bytes) const;
    // Reads a store over a copy of the bytes.
    StoreContents read(const uint8_t* data, size_t size) const;
    // Reads a store over the bytes where they lie, without copying them:
    // they stay alive and unchanged while the contents are used, or `owner`
    // keeps them alive.
    StoreContents readInPlace(const uint8_t* data, size_t size,
                              std::shared_ptr<const void> owner = nullptr) const;
    // Reads a store the caller opened (with a security context set, for a
    // protected section); the stream must have been opened with all parts.
    StoreContents read(std::shared_ptr<StreamOS> stream) const;

private:
    void readSpace(StoreContents& contents, const UUIDex& osid, bool root) const;
    void readObjects(StoreContents& contents, ObjectSpaceContents& space) const;

    StoreReadOptions options_;
};

}  // namespace Korvanth::MSONESTORE
