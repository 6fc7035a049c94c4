#include "common/addin/format/MWPellaryFileManager.h"

MWFormatPtr MWPellaryFileManager::format() const {
    return MWPellary::Format();
}

std::string MWPellaryFileManager::filesDirForSection(const std::string& path) const {
    return path + "__files";
}

bool MWPellaryFileManager::hasFilesDir(const std::string& path) {
    return dirNotExistsAtPath(filesDirForSection(path)) == 0;
}

void MWPellaryFileManager::keepMissingFiles(const std::string& from, const std::string& to) {
    const auto entries = contentsOfDirectoryAtPath(from);
    if (!entries) return;
    for (const std::string& entry : *entries) {
        const std::string target = to + "/" + entry;
        if (!Platform::FileManager::exists(target)) KRFileManager::copyItemAtPath(from + "/" + entry, target);
    }
}

bool MWPellaryFileManager::copyItemAtPath(const std::string& from, const std::string& to) {
    if (traits()->isPathToSection(from)) {
        // Copies between two places outside a watched folder (the sync
        // engine's own staging) leave the attachments to their caller; a
        // merge's copies always need them.
        const bool skip =
            !isInside(from) && !isInside(to) && monitor() && to.find("/MergMove/") == std::string::npos;
        if (!skip && hasFilesDir(from))
            MWOneNoteFileManager::copyItemAtPath(filesDirForSection(from), filesDirForSection(to));
    }
    return MWOneNoteFileManager::copyItemAtPath(from, to);
}

bool MWPellaryFileManager::moveItemAtPath(const std::string& from, const std::string& to) {
    if (!traits()->isPathToSection(from) ||
        !(isInside(from) || isInside(to) || from.find("/FileOps/Backup/") != std::string::npos))
        return MWOneNoteFileManager::moveItemAtPath(from, to);

    const std::string filesFrom = filesDirForSection(from);
    const std::string filesTo = filesDirForSection(to);
    if (hasFilesDir(from)) {
        // The result of a merge replaces the section it was merged into:
        // attachments the merge did not bring over stay with it rather than
        // being lost with the old folder.
        if (from.find("/MergMove/") != std::string::npos && hasFilesDir(to))
            keepMissingFiles(filesTo, filesFrom);
        MWOneNoteFileManager::moveItemAtPath(filesFrom, filesTo);
    }
    // A merge copies the moving section with its attachments: they must be
    // beside it while it merges.
    if (from != to && resPathIfMergeFileAtPath(from, to) && hasFilesDir(to) && !hasFilesDir(from))
        MWOneNoteFileManager::copyItemAtPath(filesTo, filesFrom);
    const bool result = MWOneNoteFileManager::moveItemAtPath(from, to);
    if (!Platform::FileManager::exists(to) && mergedFiles().count(to) && hasFilesDir(to))
        MWOneNoteFileManager::removeItemAtPath(filesTo);
    if (!Platform::FileManager::exists(from) && hasFilesDir(from))
        MWOneNoteFileManager::removeItemAtPath(filesFrom);
    return result;
}

bool MWPellaryFileManager::removeItemAtPath(const std::string& path) {
    bool result = MWOneNoteFileManager::removeItemAtPath(path);
    if (traits()->isPathToSection(path) && hasFilesDir(path))
        result = MWOneNoteFileManager::removeItemAtPath(filesDirForSection(path));
    return result;
}

bool MWPellaryFileManager::trashItemAtPath(const std::string& path, std::optional<std::string>* resulting,
                                           std::error_code& error) {
    const bool isSection = traits()->isPathToSection(path);
    bool result = MWOneNoteFileManager::trashItemAtPath(path, resulting, error);
    // Only once the section is in the trash: a section that stays keeps its
    // attachments.
    if (result && isSection && hasFilesDir(path)) {
        std::error_code filesError;
        result = MWOneNoteFileManager::trashItemAtPath(filesDirForSection(path), nullptr, filesError);
        if (!result) error = filesError;
    }
    return result;
}
