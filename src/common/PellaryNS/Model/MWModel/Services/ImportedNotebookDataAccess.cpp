#include "common/PellaryNS/Model/MWModel/Services/ImportedNotebookDataAccess.h"

#include <sqlite3.h>

#include <stdexcept>

#include "shared/UtilsNS/MWPathConst.h"

namespace {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("Notebook records: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int64_t value) {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("Notebook records: ") + sqlite3_errmsg(db_));
    }
    std::string text(int i) const {
        const auto* p = sqlite3_column_text(stmt_, i);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    }
    int64_t integer(int i) const { return sqlite3_column_int64(stmt_, i); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kColumns =
    "localPathRoot, localPathRelative, externalPath, storageType, username, isReadonly, notebookFormat, "
    "lastModified";

MWImportedNotebookDTO rowOf(const Statement& s) {
    MWImportedNotebookDTO r;
    r.localPathRoot = s.text(0);
    r.localPathRelativeNormalized = s.text(1);
    r.externalPathNormalized = s.text(2);
    r.storageType = s.text(3);
    r.username = s.text(4);
    r.isReadonly = s.integer(5) != 0;
    r.notebookFormat = s.text(6);
    r.lastModified = s.integer(7);
    return r;
}

}  // namespace

std::string MWImportedNotebookDTO::localPathFull() const {
    return MWPathAlias::fullPathFromRelative(localPathRelativeNormalized, localPathRoot);
}

MWImportedNotebookDTO MWImportedNotebookDTO::forLocalPath(const std::string& path,
                                                          const std::string& storageType) {
    MWImportedNotebookDTO r;
    r.localPathRoot = MWPathAlias::aliasForPath(path);
    r.localPathRelativeNormalized = MWPathAlias::relativePath(path);
    r.storageType = storageType;
    return r;
}

ImportedNotebookDataAccess::ImportedNotebookDataAccess(const std::string& databasePath) {
    if (sqlite3_open_v2(databasePath.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("Unable to open the notebook records: " + why);
    }
    sqlite3_busy_timeout(db_, 2000);
    exec(
        "CREATE TABLE IF NOT EXISTS ImportedNotebook ("
        " id INTEGER PRIMARY KEY,"
        " localPathRoot TEXT NOT NULL, localPathRelative TEXT NOT NULL,"
        " externalPath TEXT NOT NULL DEFAULT '', storageType TEXT NOT NULL DEFAULT '',"
        " username TEXT NOT NULL DEFAULT '', isReadonly INTEGER NOT NULL DEFAULT 0,"
        " notebookFormat TEXT NOT NULL DEFAULT 'OneNote', lastModified INTEGER NOT NULL DEFAULT 0)");
}

ImportedNotebookDataAccess::~ImportedNotebookDataAccess() {
    sqlite3_close(db_);
}

void ImportedNotebookDataAccess::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("Notebook records: " + why);
    }
}

std::vector<MWImportedNotebookDTO> ImportedNotebookDataAccess::fetchImportedNotebooks() {
    Statement s(db_, (std::string("SELECT ") + kColumns + " FROM ImportedNotebook ORDER BY id").c_str());
    std::vector<MWImportedNotebookDTO> all;
    while (s.step()) all.push_back(rowOf(s));
    return all;
}

void ImportedNotebookDataAccess::createImportedNotebook(const MWImportedNotebookDTO& r) {
    Statement s(
        db_,
        (std::string("INSERT INTO ImportedNotebook (") + kColumns + ") VALUES (?,?,?,?,?,?,?,?)").c_str());
    s.bind(1, r.localPathRoot)
        .bind(2, r.localPathRelativeNormalized)
        .bind(3, r.externalPathNormalized)
        .bind(4, r.storageType)
        .bind(5, r.username)
        .bind(6, int64_t{r.isReadonly ? 1 : 0})
        .bind(7, r.notebookFormat)
        .bind(8, r.lastModified);
    s.step();
}

std::optional<MWImportedNotebookDTO> ImportedNotebookDataAccess::fetchImportedNotebookWithLocalPath(
    const std::string& path) {
    for (const auto& r : fetchImportedNotebooks())
        if (r.localPathFull() == path) return r;
    return std::nullopt;
}

std::optional<MWImportedNotebookDTO> ImportedNotebookDataAccess::changeNotebookExternalLocation(
    const std::string& currentLocalPath, const std::string& externalPath, const std::string& storageType,
    const std::string& newLocalPath, const std::string& userName) {
    auto record = fetchImportedNotebookWithLocalPath(currentLocalPath);
    if (!record) return std::nullopt;
    Statement s(db_,
                "UPDATE ImportedNotebook SET externalPath=?, storageType=?, username=?, localPathRoot=?, "
                "localPathRelative=? WHERE localPathRoot=? AND localPathRelative=?");
    s.bind(1, externalPath)
        .bind(2, storageType)
        .bind(3, userName)
        .bind(4, MWPathAlias::aliasForPath(newLocalPath))
        .bind(5, MWPathAlias::relativePath(newLocalPath))
        .bind(6, record->localPathRoot)
        .bind(7, record->localPathRelativeNormalized);
    s.step();
    return fetchImportedNotebookWithLocalPath(newLocalPath);
}

void ImportedNotebookDataAccess::removeImportedNotebook(const std::string& localPath) {
    auto record = fetchImportedNotebookWithLocalPath(localPath);
    if (!record) return;
    Statement s(db_, "DELETE FROM ImportedNotebook WHERE localPathRoot=? AND localPathRelative=?");
    s.bind(1, record->localPathRoot).bind(2, record->localPathRelativeNormalized);
    s.step();
}
