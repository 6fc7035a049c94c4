#pragma once
// The file manager of a product-container notebook folder: a section's large
// attachments live in the folder beside it named after the section file
// plus "__files", and go wherever the section goes (copy, move, removal,
// the trash). A section merged on a move finds its attachments too.

#include "common/addin/format/MWOneNoteFileManager.h"

class MWPellaryFileManager : public MWOneNoteFileManager {
public:
    using MWOneNoteFileManager::MWOneNoteFileManager;
    static std::shared_ptr<MWPellaryFileManager> newWithMonitoredPath(
        std::optional<std::string> monitoredPath, std::shared_ptr<KRFSMonitor> monitor = nullptr) {
        return std::make_shared<MWPellaryFileManager>(std::move(monitoredPath), std::move(monitor));
    }

    MWFormatPtr format() const override;
    // The section's attachments folder: the section path + "__files".
    std::string filesDirForSection(const std::string& path) const;

    bool copyItemAtPath(const std::string& from, const std::string& to) override;
    bool moveItemAtPath(const std::string& from, const std::string& to) override;
    bool removeItemAtPath(const std::string& path) override;
    // A section's attachments folder goes to the trash with it, so both can
    // be put back; other items go alone.
    bool trashItemAtPath(const std::string& path, std::optional<std::string>* resulting,
                         std::error_code& error) override;

private:
    bool hasFilesDir(const std::string& path);
    // Copies the entries of folder `from` that folder `to` lacks.
    void keepMissingFiles(const std::string& from, const std::string& to);
};
