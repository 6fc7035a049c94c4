#pragma once
// Korvanth::Pellvoir::FileExtractor: embedded files of a product container
// section. Small files stay inside the store; large ones live beside the
// section in "<section file>__files", one file per GUID named by its
// upper-case hyphenated text, which readers take first when it exists.

#include <memory>

#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/utils/String.h"

namespace Korvanth {
class FSManager;
}

namespace Korvanth::Pellvoir {

// "<path>__files/".
String path_to_attachments(const String& path);

class FileExtractor : public MSONESTORE::FileExtractor {
public:
    // Files up to this size stay inside the store.
    static constexpr uint64_t kMaxInStoreBytes = 0x1FFFF;

    // `keepInStore`: store nothing beside the section (the GUID is answered
    // and the data dropped), as the container's own streams never ask.
    FileExtractor(MSONESTORE::StreamOS& stream, std::shared_ptr<FSManager> fileManager,
                  bool keepInStore = false);

    // Empty for the all-zero GUID, which names no file, and for a store
    // without a path.
    String pathToAttachment(const UUID& guid) const;

protected:
    // The store's files, then one per GUID-named file beside the section;
    // other names there are not ours and are skipped.
    std::list<UUID> get_list() override;
    std::shared_ptr<std::istream> get_stream(const UUID& guid) override;
    UUID put_stream(std::istream& in, const UUID& guid) override;
    // Renames the files beside the section to their new GUIDs.
    void rebuild(const GuidFunction& fn) override;

private:
    std::list<UUID> attachmentGuids() const;

    std::shared_ptr<FSManager> fileManager_;
    bool keepInStore_;
};

}  // namespace Korvanth::Pellvoir
