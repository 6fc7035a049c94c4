#pragma once
// Writing a new revision into its revision manifest list, in the two layouts
// of the format: the 2010 section layout (objects in object group lists of
// their own, referenced from the revision) and the layout of tables of
// contents and version-1 sections (objects declared directly in the revision
// under its own global identification table). RevisionManifestNew::WriteContent
// and Write run these; the layout is chosen by the store's header.

#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"

namespace Korvanth::MSONESTORE {

class FileNodeList;
class ObjectSpaceObject;
class StreamOS;

// The layout of tables of contents and version-1 sections; does nothing in a
// 2010 section. The object groups are not used.
void revision_manifest_write_2007(StreamOS& stream, FileNodeList& list, RevisionManifest& revision,
                                  const std::vector<RevisionManifest::ObjectGroup>& groups,
                                  const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
                                  const std::vector<DependencyOverride>& overrides);
// The 2010 section layout, in two steps: the revision's object group lists
// (its loose objects and new overrides made into a group of their own,
// returned; an empty group when there are none), then its nodes in the list.
// Both do nothing in any other file.
RevisionManifest::ObjectGroup revision_manifest_write_2010_content(
    StreamOS& stream, RevisionManifest& revision, std::vector<RevisionManifest::ObjectGroup>& groups,
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects,
    const std::vector<DependencyOverride>& overrides);
void revision_manifest_write_2010_nodes(StreamOS& stream, FileNodeList& list, RevisionManifest& revision,
                                        const std::vector<RevisionManifest::ObjectGroup>& groups,
                                        const RevisionManifest::ObjectGroup& loose,
                                        std::vector<RootReference>& roots);
// The key node of the first revision of a protected chain.
void _revision_manifest_write_encryption(StreamOS& stream, const RevisionManifest& revision,
                                         FileNodeList& list);
void revision_manifest_write_end(StreamOS& stream, RevisionManifest& revision, FileNodeList& list);

// Appends to `destination` every node read from `source` up to and including
// the next RevisionManifestEndFND.
void revision_manifest_copy(FileNodeList& source, FileNodeList& destination);
// Reads past the next RevisionManifestEndFND.
void revision_manifest_skip(FileNodeList& list);

}  // namespace Korvanth::MSONESTORE
