#pragma once
// A section file taken apart revision by revision and put together again:
// the reader walks the object spaces and their revisions, cuts one revision
// loose into a file of its own and copies attached files out; the writer
// creates a file, adds object spaces, appends revisions taken from such
// single-revision files and stores attached files. Every write goes through
// the write callbacks of the facade given.

#include <iosfwd>
#include <memory>
#include <vector>

#include "shared/utils/UUID.h"

namespace Korvanth {
class FSManager;
}

namespace Korvanth::MSONESTORE {
class Header;
class RevisionManifest;
class RevisionManifestList;
class StreamOS;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class Facade;

class IncrementalReader {
public:
    // Holds a read-only store over the file for its whole life.
    explicit IncrementalReader(std::shared_ptr<Facade> facade);
    ~IncrementalReader();
    IncrementalReader(const IncrementalReader&) = delete;
    IncrementalReader& operator=(const IncrementalReader&) = delete;

    std::shared_ptr<MSONESTORE::Header> readHeader();
    // In the order the file lists them, the root object space included.
    std::vector<UUIDex> readObjectSpaceList();
    std::shared_ptr<MSONESTORE::RevisionManifestList> readRevisionsListInObjectSpace(
        const UUIDex& osid) const;
    // A deep copy of the revision, wherever it is; null when there is none.
    std::shared_ptr<MSONESTORE::RevisionManifest> extractRevision(const UUIDex& rid) const;
    // Writes a copy of `manifest` that depends on nothing as the only
    // revision of a new file at `target` (which must not exist), in the
    // object space ExtractedObjectSpaceId.
    void extractRevisionTo(const UUIDex& osid, const std::shared_ptr<MSONESTORE::RevisionManifest>& manifest,
                           std::shared_ptr<Facade> target, std::shared_ptr<FSManager> fs) const;
    void extractAttachedFile(std::ostream& out, const UUID& fileId) const;

private:
    std::shared_ptr<Facade> facade_;
    std::shared_ptr<MSONESTORE::StreamOS> stream_;
};

class IncrementalWriter {
public:
    // An existing file is opened for writing at once (and held); a missing
    // one waits for createNewFile.
    IncrementalWriter(std::shared_ptr<Facade> facade, bool isToc);
    ~IncrementalWriter();
    IncrementalWriter(const IncrementalWriter&) = delete;
    IncrementalWriter& operator=(const IncrementalWriter&) = delete;

    void createNewFile(const UUID& ancestor, const UUID& fileId, const UUIDex& rootOsid,
                       std::shared_ptr<FSManager> fs);
    void createObjectSpace(const UUIDex& osid);
    // Takes the revision named `rid` out of the one-revision file `source`
    // and adds it to `osid` here, based on `ridDependent` unless that is
    // empty. Nothing is written when this file lacks that base ("Couldn't
    // find dependent revision: " and its identifier) or the source lacks
    // the revision ("Couldn't find revision: " and its identifier).
    void writeRevision(const UUIDex& osid, const UUIDex& rid, const UUIDex& ridDependent,
                       std::shared_ptr<Facade> source);
    UUID WriteAttachedFile(std::istream& in, const UUID& fileId);

private:
    MSONESTORE::StreamOS& store();

    std::shared_ptr<Facade> facade_;
    std::shared_ptr<MSONESTORE::StreamOS> stream_;
    bool isToc_;
};

}  // namespace Korvanth::MSONE
