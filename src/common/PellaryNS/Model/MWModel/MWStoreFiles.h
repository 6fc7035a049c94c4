#pragma once
// The few revision-store file services the notebook model needs beside the
// document facade: a cheap look at a file's header, stamping its identity
// GUIDs, and writing a revision of a table of contents (creating the file
// when it is missing).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shared/UtilsNS/KRUUID.h"

namespace Korvanth::MSONESTORE {
class RevisionManifestNew;
}

struct MWFileHeaderInfo {
    KRUUID guidFile;
    KRUUID guidAncestor;
    KRUUID guidFileVersion;
    uint64_t nFileVersionGeneration = 0;
    bool is2007 = false;
    // The file is in the packaging that online services produce, which the
    // model reads nothing of and never writes.
    bool isPackaged = false;
    // The header names the table-of-contents file type.
    bool isToc = false;
    bool isSection = false;
};

// Throws for a file that cannot be opened or has no whole header.
MWFileHeaderInfo MWReadFileHeader(const std::string& path);

// Sets the header's identity GUIDs (those given) and its name CRC, writing
// the header only when something changed. Refuses a packaged file.
// Returns whether the header was written.
bool MWStampFileHeader(const std::string& path, const std::optional<KRUUID>& guidFile,
                       const std::optional<KRUUID>& guidAncestor);

// Writes the revision into the root object space of the table of contents
// at `path`. A missing file is first made complete beside its final name
// and renamed into place, so no half-made file is ever seen under it. The
// header's GUIDs are stamped when they are not empty.
void MWWriteTocRevision(const std::string& path, const KRUUID& ancestor, const KRUUID& fileGuid,
                        const std::shared_ptr<Korvanth::MSONESTORE::RevisionManifestNew>& revision);

// Makes a new, empty section file at `path` (a section with no pages) whose
// header carries the two GUIDs. Like a new table of contents it is completed
// beside its final name and renamed into place; an existing file is refused.
void MWCreateEmptySectionFile(const std::string& path, const KRUUID& fileGuid, const KRUUID& ancestor);
