#pragma once
// The records of opened notebooks (where each lives, on which storage, its
// sync state), kept in an SQLite database. Every value reaches SQL as a
// bound parameter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

struct MWImportedNotebookDTO {
    std::string localPathRoot;
    std::string localPathRelativeNormalized;
    std::string externalPathNormalized;
    std::string storageType;
    std::string username;
    bool isReadonly = false;
    std::string notebookFormat = "OneNote";
    int64_t lastModified = 0;

    std::string localPathFull() const;
    bool isOneNoteFormat() const { return notebookFormat == "OneNote"; }
    // A record of a local folder: its alias and relative path.
    static MWImportedNotebookDTO forLocalPath(const std::string& path, const std::string& storageType);
};

class ImportedNotebookDataAccess {
public:
    // Opens (creating when missing) the database at the path.
    explicit ImportedNotebookDataAccess(const std::string& databasePath);
    ~ImportedNotebookDataAccess();
    ImportedNotebookDataAccess(const ImportedNotebookDataAccess&) = delete;
    ImportedNotebookDataAccess& operator=(const ImportedNotebookDataAccess&) = delete;

    std::vector<MWImportedNotebookDTO> fetchImportedNotebooks();
    void createImportedNotebook(const MWImportedNotebookDTO& record);
    std::optional<MWImportedNotebookDTO> fetchImportedNotebookWithLocalPath(const std::string& path);
    // Finds the record by its current local path and moves it; none when
    // there is no such record.
    std::optional<MWImportedNotebookDTO> changeNotebookExternalLocation(const std::string& currentLocalPath,
                                                                        const std::string& externalPath,
                                                                        const std::string& storageType,
                                                                        const std::string& newLocalPath,
                                                                        const std::string& userName);
    void removeImportedNotebook(const std::string& localPath);

private:
    void exec(const std::string& sql);
    sqlite3* db_ = nullptr;
};
