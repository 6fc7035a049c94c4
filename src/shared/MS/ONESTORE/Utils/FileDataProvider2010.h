#pragma once
// Where the embedded files of a section are kept, by file layout. A 2010
// section lists them in its file data store list (one
// FileDataStoreObjectReferenceFND per file, keyed by a GUID); a 2007-layout
// section keeps picture data inside picture objects, found through the
// store's picture cache.

#include <iosfwd>
#include <list>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileDataStoreObjectReferenceFND;
class StreamOS;

class IFileDataProvider {
public:
    virtual ~IFileDataProvider() = default;

    // The GUIDs of the files the provider knows, in list order.
    virtual std::list<UUID> GetFileList() const = 0;
    // The stored bytes of the file (encrypted in a protected section), or
    // null when the GUID is not known.
    virtual std::shared_ptr<std::istream> Get(const UUID& guid) = 0;
    // Stores `in` under `guid`; returns the GUID under which it is stored.
    virtual UUID Put(std::istream& in, const UUID& guid) = 0;
};

class FileDataProvider2010 : public IFileDataProvider {
public:
    // Reads the store's file data store list, if it has one. A list that
    // cannot be read leaves the provider without files.
    explicit FileDataProvider2010(StreamOS& stream);
    // Takes the given GUIDs as the known files and reads nothing.
    FileDataProvider2010(StreamOS& stream, const std::list<UUID>& guids);
    ~FileDataProvider2010() override;

    std::list<UUID> GetFileList() const override { return guids_; }
    // The first file of that GUID in list order.
    std::shared_ptr<std::istream> Get(const UUID& guid) override;
    // A GUID the provider already knows is not stored again: its GUID is
    // returned and nothing is written. Otherwise the file is appended to the
    // file data store list under one transaction, the list being created
    // when the store has none. Throws std::runtime_error on a store that is
    // not a 2010 section, and when the store's list exists but cannot be
    // opened (a new list would hide every file of the old one).
    UUID Put(std::istream& in, const UUID& guid) override;

    const std::list<std::shared_ptr<FileDataStoreObjectReferenceFND>>& references() const {
        return references_;
    }

private:
    void _read();

    StreamOS& stream_;
    std::list<UUID> guids_;
    std::list<std::shared_ptr<FileDataStoreObjectReferenceFND>> references_;
};

class FileDataProvider2007 : public IFileDataProvider {
public:
    // Takes the GUIDs the store's picture cache holds now.
    explicit FileDataProvider2007(StreamOS& stream);

    std::list<UUID> GetFileList() const override { return guids_; }
    // The picture data of the block the store's picture cache holds for the
    // GUID, or null.
    std::shared_ptr<std::istream> Get(const UUID& guid) override;
    // Throws std::runtime_error "Not Implemented Exception": 2007-layout
    // sections are not written to.
    UUID Put(std::istream& in, const UUID& guid) override;

private:
    StreamOS& stream_;
    std::list<UUID> guids_;
};

// Creates an empty file data store list and references it from the root
// file node list, under one transaction.
void write_file_list(StreamOS& stream);

}  // namespace Korvanth::MSONESTORE
