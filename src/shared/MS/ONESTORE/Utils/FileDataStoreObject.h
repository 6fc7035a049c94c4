#pragma once
// File data store objects ([MS-ONESTORE] FileDataStoreObject): the block in
// which a 2010 section keeps one embedded file, framed by two fixed GUIDs.
// And the picture data of a 2007-layout section, which is a part of the
// picture object's own data block.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference;
class StreamOS;

class FileDataStoreObject {
public:
    // {BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC} and
    // {71FBA722-0F79-4A0B-BB13-899256426B24}.
    static const UUID GuidHeader;
    static const UUID GuidFooter;

    // guidHeader, cbLength, unused and reserved come before the data.
    static constexpr uint64_t HEADER_SIZE = 36;
    static constexpr uint64_t FOOTER_SIZE = 16;
    // The whole object is a multiple of this many bytes.
    static constexpr uint64_t ALIGNMENT = 8;

    FileDataStoreObject() = default;
    virtual ~FileDataStoreObject() = default;

    // The file data of the object in `block`, read only as the caller reads
    // the result. The stream returned reads from `stream`'s file and must not
    // outlive it. Throws std::runtime_error when the block is not a file data
    // store object or claims more data than it holds.
    virtual std::shared_ptr<std::istream> Read(std::shared_ptr<FileNodeChunkReference> block,
                                               StreamOS& stream);
    // Writes `in` (all of it, from its beginning) as a file data store object
    // at the start of `block`, encrypted when the store has a security
    // context. Returns the bytes the object occupies from the block's start.
    virtual uint64_t Write(std::shared_ptr<FileNodeChunkReference> block, std::istream& in, StreamOS& stream);

    // cbLength of the last object read or written.
    uint64_t GetDataLength() const { return dataLength_; }

protected:
    uint64_t dataLength_ = 0;
};

// The picture data of a 2007-layout picture object: its data block without
// the first 37 and the last 7 bytes. Nothing is checked but the bounds.
class FileDataStoreObject2007 : public FileDataStoreObject {
public:
    static constexpr uint64_t DATA_OFFSET = 37;
    static constexpr uint64_t TRAILER_SIZE = 7;

    // A block too short to hold any data gives empty data.
    std::shared_ptr<std::istream> Read(std::shared_ptr<FileNodeChunkReference> block,
                                       StreamOS& stream) override;
};

}  // namespace Korvanth::MSONESTORE
