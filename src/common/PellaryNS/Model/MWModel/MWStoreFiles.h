#pragma once
// The few file services the notebook model builds on the document facade: a
// cheap look at a file's header, stamping its identity GUIDs, writing a
// revision of a table of contents and making new files. Every change goes
// through the facade of the file, so the format's write hooks see it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shared/UtilsNS/KRUUID.h"
#include "shared/utils/UUID.h"

class MWOneNoteTraits;

namespace Korvanth::MSONESTORE {
class RevisionManifestNew;
}
namespace Korvanth::MSONE {
class Facade;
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

// Sets the header's identity GUIDs (those given) and its name checksum
// through `facade`, writing the header (once, with the facade's write hooks
// around it) only when something changed. Refuses a packaged file.
void MWStampFileHeader(Korvanth::MSONE::Facade& facade, const std::optional<KRUUID>& guidFile,
                       const std::optional<KRUUID>& guidAncestor);

// The revision a model object read a file at: what its next revision of
// that object space builds on.
struct MWRevisionBase {
    Korvanth::UUIDex osid;
    Korvanth::UUIDex rid;
};

// Writes the revision into the root object space of the table of contents
// `facade` names, on top of `base`; a file somebody wrote since `base` was
// read is left alone and the write fails. The header takes the GUIDs that
// are not empty and the checksum of the file's name in the same write.
void MWWriteTocRevision(Korvanth::MSONE::Facade& facade, const MWRevisionBase& base, const KRUUID& ancestor,
                        const KRUUID& fileGuid,
                        const std::shared_ptr<Korvanth::MSONESTORE::RevisionManifestNew>& revision);

// New files are made whole under a temporary name beside their final one
// (through a facade of `traits` without hooks) and only then renamed into
// place inside one write of `target`, the hooked facade of the final path:
// nobody ever sees a half-made file under the final name, and an existing
// file is refused, never replaced.

// A new table of contents holding the revision in its root object space
// `rootOsid`.
void MWCreateTocFile(const MWOneNoteTraits& traits, Korvanth::MSONE::Facade& target, const KRUUID& ancestor,
                     const KRUUID& fileGuid, const Korvanth::UUIDex& rootOsid,
                     const std::shared_ptr<Korvanth::MSONESTORE::RevisionManifestNew>& revision);

// A new, empty section (a section with no pages) whose header carries the
// two GUIDs.
void MWCreateEmptySectionFile(const MWOneNoteTraits& traits, Korvanth::MSONE::Facade& target,
                              const KRUUID& fileGuid, const KRUUID& ancestor);
