#pragma once
// Korvanth::MSONESTORE::FileExtractor: the embedded files of one section,
// whatever its layout: list their GUIDs, read a file (decrypted when the
// section is protected), store a new one. A store makes its extractor with
// StreamOS::fileExtractor; the product container derives its own extractor
// and replaces the four virtual operations.

#include <functional>
#include <iosfwd>
#include <list>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileDataProvider2007;
class FileDataProvider2010;
class StreamOS;

class FileExtractor {
public:
    using Ptr = std::shared_ptr<FileExtractor>;
    using GuidFunction = std::function<UUID(const UUID&)>;

    // Reads the store's file data store list and takes the GUIDs of its
    // picture cache.
    explicit FileExtractor(StreamOS& stream);
    virtual ~FileExtractor();
    FileExtractor(const FileExtractor&) = delete;
    FileExtractor& operator=(const FileExtractor&) = delete;

    // The GUIDs of the embedded files; a GUID that follows itself is given
    // once. Throws std::runtime_error "Bad file format." unless the store is
    // a section.
    std::list<UUID> List();
    // The plain bytes of the file, or null for an unknown GUID. The stream
    // reads from the store's file and must not outlive the store. Throws
    // "Bad file format." unless the store is a section.
    std::shared_ptr<std::istream> Get(const UUID& guid);
    // Stores `in` (all of it, from its beginning) under `guid` and returns
    // the GUID under which it is stored. Throws "Bad file format." unless the
    // store is a section.
    UUID Put(std::istream& in, const UUID& guid);
    // Gives the files new GUIDs through `fn`, where the layout keeps them
    // apart from the store's identifiers.
    void Rebuild(const GuidFunction& fn);

    StreamOS& stream() const { return stream_; }

protected:
    virtual std::list<UUID> get_list();
    virtual std::shared_ptr<std::istream> get_stream(const UUID& guid);
    virtual UUID put_stream(std::istream& in, const UUID& guid);
    // The GUIDs of file data store objects stay as they are.
    virtual void rebuild(const GuidFunction& fn);

    // Throws "Bad file format." unless the store's header says section.
    void checkSection() const;
    bool hasFileDataStore() const;

    FileDataProvider2010& provider2010() { return *provider2010_; }
    FileDataProvider2007& provider2007() { return *provider2007_; }

private:
    StreamOS& stream_;
    std::unique_ptr<FileDataProvider2010> provider2010_;
    std::unique_ptr<FileDataProvider2007> provider2007_;
};

}  // namespace Korvanth::MSONESTORE
