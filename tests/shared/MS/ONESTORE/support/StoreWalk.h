#pragma once
// A stable summary of what the engine's store reader (StoreReader) reads from
// a store: its object spaces, their revisions, and every object of each
// current revision with its property IDs and a digest of its property bytes.
// The golden files are this summary's text; the corruption tests, the
// fuzz-regression replay and the store-operation tests compare or count with
// it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvanth::MSONESTORE {
class StreamOS;
struct StoreContents;
}  // namespace Korvanth::MSONESTORE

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

struct ObjectSummary {
    std::string oid;
    unsigned jcid = 0;
    bool locked = false;
    // Value numbers (id and type) of the properties, in stored order.
    std::vector<uint32_t> propertyIds;
    // FNV-1a over each property's stored bytes (header, data) and the
    // identifiers it references, in order: a wrong value at the right count
    // changes it.
    uint64_t digest = 0;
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
    std::vector<ObjectSummary> objectList;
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

// The summary of what the reader returned; failures are not part of it.
StoreSummary summarize(const Korvanth::MSONESTORE::StoreContents& contents);
// Reads the store with the engine's reader and summarises it; throws the
// first failure the reader reported, so that a damaged store fails as a
// whole here. Objects of a locked section are counted, not read.
StoreSummary walkStore(Korvanth::MSONESTORE::StreamOS& stream);
// Opens a store over the bytes, in place (all parts read), and walks it
// likewise; the bytes outlive the call.
StoreSummary walkBytes(const uint8_t* data, size_t size);
// Opens a fixture through a standard stream: nothing of it lies in memory
// for a reader to take in place, so every node is read as a node.
std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openFixtureAsStream(const std::string& relative);

}  // namespace TestSupport
