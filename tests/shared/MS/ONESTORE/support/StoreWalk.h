#pragma once
// Reads a revision store the way a reader of its content does: every object
// space's current revision manifest list, the current revision of its
// default branch, and the properties of every object of that revision's
// object set. Shared by the fixture tests, the corruption tests, the fuzz
// target and the benchmark.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvanth::MSONESTORE {
class StreamOS;
}

namespace TestSupport {

struct RevisionSummary {
    std::string rid;
    std::string ridDependent;
    int role = 0;
    std::string context;
    size_t objects = 0;
    size_t groups = 0;
    size_t rootReferences = 0;
    bool encrypted = false;
};

struct ObjectSpaceSummary {
    std::string osid;
    bool root = false;
    bool hasRevisionList = false;
    std::vector<RevisionSummary> revisions;
    // The default branch's current revision; empty when there is none.
    std::string current;
    // Objects of the current revision's object set, their properties, and
    // those that could not be read because the section is locked.
    size_t objects = 0;
    size_t properties = 0;
    size_t locked = 0;
};

struct StoreSummary {
    int fileType = 0;
    int fileVersion = 0;
    std::vector<ObjectSpaceSummary> spaces;

    size_t objects() const;
    size_t properties() const;
    size_t locked() const;
    // A stable text of the structure, for golden files.
    std::string text() const;
};

// Throws what the reader throws; objects of a locked section are counted,
// not read.
StoreSummary walkStore(Korvanth::MSONESTORE::StreamOS& stream);
// Opens a store over the bytes in place (all parts read) and walks it.
StoreSummary walkBytes(const uint8_t* data, size_t size);

}  // namespace TestSupport
