#pragma once
// Copy of one open revision store into another, and compaction on the way.
//
// A structural copy reads every object space of the source as a revision
// manifest list, passes it through a list transform and writes what the
// transform returns into the destination, root object space last; the
// embedded files that the copied objects still reference follow. Compaction
// is the transform that collapses each run of consecutive revisions sharing
// one default-content context into one new revision holding the newest
// declaration of every object alive at the end of the run; with security
// contexts attached to the source, the destination or both it also
// encrypts, decrypts or re-encrypts the store.
//
// Copies write into a scratch copy of the destination and put it in the
// destination's place only when they complete: a copy that fails leaves the
// destination as it was.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class Header;
class ISecurityContext;
class ObjectSpaceObject;
class RevisionManifest;
class RevisionManifestList;
class StreamOS;

// What a converter sees of the object being copied.
struct ObjectConverterScope {
    // The object space of the list being copied.
    UUIDex osid;
    // The objects still alive once the last revision of the run is applied.
    ObjectsMap objects;
    // The object being copied; the converter may change it or put another
    // object in its place.
    std::shared_ptr<ObjectSpaceObject> object;
    // Objects to add to the new revision after the copied ones; kept across
    // the objects of one run.
    std::vector<std::shared_ptr<ObjectSpaceObject>> appended;
};

// May be empty: objects are then copied unchanged.
using ObjectConverter = std::function<void(ObjectConverterScope&)>;
// Given a list read from the source, the list to write into the destination.
using RevisionManifestListTransform =
    std::function<std::shared_ptr<RevisionManifestList>(std::shared_ptr<RevisionManifestList>)>;
using RevisionRun = std::vector<std::shared_ptr<RevisionManifest>>;

// Every object space of the source through the transform, root object space
// last, then the embedded files that the copied objects reference (sections
// only). An empty destination first gets the skeleton of a new store with
// the source's file type, file and ancestor GUIDs; a destination with
// content keeps it. Object spaces whose reference is bad are skipped; one
// without a revision manifest list is created empty in the destination.
void copy(StreamOS& source, StreamOS& destination, const RevisionManifestListTransform& transform);
// One object space; `osid` receives the identifier of the list written.
void copy(StreamOS& source, StreamOS& destination, UUIDex& osid,
          const RevisionManifestListTransform& transform);
// Every revision of every object space, duplicated.
void copy_deep(StreamOS& source, StreamOS& destination);
// A new list of the same object space on the destination holding a duplicate
// of every revision of `list`.
std::shared_ptr<RevisionManifestList> copy(RevisionManifestList& list, StreamOS& destination);

// Inserts into `destination` the compacted revisions of `source`. When the
// oldest revision of a run rests on one the list lacks, nothing sensible can
// be built on it: std::runtime_error with the text
// "Couldn't find dependent revision, it seems that the file is broken".
void copy_and_compress(const RevisionManifestList& source, RevisionManifestList& destination,
                       ObjectConverter converter);
// The runs of the head's chain not yet in `visited`, oldest first; their
// identifiers are added to `visited`.
std::vector<RevisionRun> _compress_split(std::shared_ptr<RevisionManifest> head, std::set<UUIDex>& visited);
// The compacting transform, bound to the destination and the converter.
RevisionManifestListTransform func_copy_and_compress(StreamOS& source, StreamOS& destination,
                                                     ObjectConverter converter);
void _copy_and_compress(StreamOS& source, StreamOS& destination, ObjectConverter converter);
void copy_and_compress(StreamOS& source, StreamOS& destination, ObjectConverter converter);
void copy_and_compress(StreamOS& source, StreamOS& destination, UUIDex& osid, ObjectConverter converter);

// Compaction with a change of protection. The contexts are attached to the
// streams (and stay there): the destination's gives the new revisions their
// encryption data and encrypts what is written; the source's decrypts what
// is read.
void compress_encrypt(StreamOS& source, StreamOS& destination, std::shared_ptr<ISecurityContext> context,
                      ObjectConverter converter);
void compress_decrypt(StreamOS& source, StreamOS& destination, std::shared_ptr<ISecurityContext> context,
                      ObjectConverter converter);
void compress_recrypt(StreamOS& source, StreamOS& destination,
                      std::shared_ptr<ISecurityContext> sourceContext,
                      std::shared_ptr<ISecurityContext> destinationContext, ObjectConverter converter);

// Initialises the destination header for `fileName` with the source's file
// type, file and ancestor GUIDs.
void copy(const Header& source, Header& destination, const String& fileName);

// A copy carrying the object's identifier (or the given one) and encryption
// data; its data is read through `context`. The encryption data argument of
// the third form is not used: the copy carries the object's own.
std::shared_ptr<ObjectSpaceObject> copy(std::shared_ptr<ObjectSpaceObject> object,
                                        std::shared_ptr<ISecurityContext> context);
std::shared_ptr<ObjectSpaceObject> copy(std::shared_ptr<ObjectSpaceObject> object, const UUIDex& oid,
                                        std::shared_ptr<ISecurityContext> context);
std::shared_ptr<ObjectSpaceObject> copy(std::shared_ptr<ObjectSpaceObject> object,
                                        std::shared_ptr<EncryptionData>& encryption,
                                        std::shared_ptr<ISecurityContext> context);

// A copy built afresh from the object's decoded JCID, count, properties and
// additional properties, belonging to no store, under its own OID or the
// given one.
std::shared_ptr<ObjectSpaceObject> copy_new(ObjectSpaceObject& object);
std::shared_ptr<ObjectSpaceObject> copy_new(ObjectSpaceObject& object, const UUIDex& oid);

// The steps of the structural copy.
void _copy_prepare_destination(StreamOS& source, StreamOS& destination);
void _copy_object_space(StreamOS& source, StreamOS& destination,
                        const RevisionManifestListTransform& transform, UUIDex& osid);

}  // namespace Korvanth::MSONESTORE
