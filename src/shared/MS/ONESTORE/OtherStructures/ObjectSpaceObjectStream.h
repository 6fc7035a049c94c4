#pragma once
// The three ID streams of an object's property block ([MS-ONESTORE]
// ObjectSpaceObjectStreamOfOIDs, ...OfOSIDs, ...OfContextIDs): CompactIDs of
// the objects, object spaces and contexts the properties reference, taken by
// the referencing properties in property order.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/CompactID.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
struct InPlaceBytes;
}  // namespace Korvanth

namespace Korvanth::MSONESTORE {

class GlobalIdentificationTable;

// An ID stream holds at most this many CompactIDs (see Limits).
inline constexpr uint32_t kMaxObjectSpaceObjectStreamCount = Limits::MAX_ID_STREAM_COUNT;

class ObjectSpaceObjectStreamHeader {
public:
    ObjectSpaceObjectStreamHeader() = default;

    // Count is bits 0-23, ExtendedStreamsPresent bit 30, OsidStreamNotPresent
    // bit 31; the reserved bits are ignored.
    void Read(Stream& stream);
    void Write(Stream& stream) const;

    uint32_t Count = 0;
    bool ExtendedStreamsPresent = false;
    bool OsidStreamNotPresent = true;
};

class ObjectSpaceObjectStream {
public:
    ObjectSpaceObjectStream() = default;

    // Reads the header and Count CompactIDs bound to `table` (resolved
    // through it). Throws std::runtime_error when Count CompactIDs do not fit
    // in what remains of the stream.
    void Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table);
    // The Count written is the body's size. Throws std::runtime_error when
    // the body holds more than kMaxObjectSpaceObjectStreamCount CompactIDs.
    void Write(Stream& stream) const;

    const ObjectSpaceObjectStreamHeader& GetHeader() const { return header_; }
    ObjectSpaceObjectStreamHeader& GetHeaderMutable() { return header_; }
    void SetHeader(const ObjectSpaceObjectStreamHeader& header) { header_ = header; }
    const std::vector<CompactID>& GetBody() const { return body_; }
    std::vector<CompactID>& GetBodyMutable() { return body_; }
    void SetBody(const std::vector<CompactID>& body) { body_ = body; }

    // Appends the table's CompactID for the extended GUID (which may add the
    // GUID to the table).
    void Add(std::shared_ptr<GlobalIdentificationTable> table, UUIDex id);
    void Add(std::shared_ptr<GlobalIdentificationTable> table, const std::vector<UUIDex>& ids);

private:
    ObjectSpaceObjectStreamHeader header_;
    std::vector<CompactID> body_;
};

// Hands the identifiers of one ID stream to the properties, in order.
class ObjectSpaceObjectStreamReader {
public:
    virtual ~ObjectSpaceObjectStreamReader();
    // The next CompactID, or an empty CompactID once all have been read.
    virtual CompactID ReadNext() = 0;
    // How many identifiers the reader holds in all.
    virtual uint32_t GetCount() const = 0;
    // How many have been read.
    virtual uint32_t GetCurrent() const = 0;
    // The next identifier as the extended GUID ReadNext's CompactID gives;
    // false (out untouched) once all have been read.
    virtual bool ReadNextExtendedGuid(UUIDex& out);
};

// Reads the CompactIDs of a stream; the stream must outlive the reader.
class ObjectSpaceObjectStreamReader1 : public ObjectSpaceObjectStreamReader {
public:
    ObjectSpaceObjectStreamReader1(ObjectSpaceObjectStream& stream,
                                   std::shared_ptr<GlobalIdentificationTable> table);
    ~ObjectSpaceObjectStreamReader1() override;
    CompactID ReadNext() override;
    uint32_t GetCount() const override;
    uint32_t GetCurrent() const override { return current_; }

private:
    ObjectSpaceObjectStream& stream_;
    std::shared_ptr<GlobalIdentificationTable> table_;
    uint32_t current_ = 0;
};

// Reads extended GUIDs, each returned as a CompactID made from it; the
// vector must outlive the reader.
class ObjectSpaceObjectStreamReader2 : public ObjectSpaceObjectStreamReader {
public:
    explicit ObjectSpaceObjectStreamReader2(const std::vector<UUIDex>& ids);
    ~ObjectSpaceObjectStreamReader2() override;
    CompactID ReadNext() override;
    uint32_t GetCount() const override;
    uint32_t GetCurrent() const override { return current_; }
    bool ReadNextExtendedGuid(UUIDex& out) override;

private:
    const std::vector<UUIDex>& ids_;
    uint32_t current_ = 0;
};

// Reads the OIDs stream, then the OSIDs stream when the OIDs header says it
// is present, then the ContextIDs stream when the OSIDs header says so.
void object_space_object_read_ids(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                  ObjectSpaceObjectStream& oids, ObjectSpaceObjectStream& osids,
                                  ObjectSpaceObjectStream& contextIds);
// As object_space_object_read_ids, with each stream's identifiers resolved
// through `table` straight into extended GUIDs (what
// object_space_object_stream_get_ids gives for the streams read).
void object_space_object_read_id_values(Stream& stream,
                                        const std::shared_ptr<GlobalIdentificationTable>& table,
                                        std::vector<UUIDex>& oids, std::vector<UUIDex>& osids,
                                        std::vector<UUIDex>& contextIds);
// The same over bytes in memory, from their position on (which moves past
// the streams): the identifiers are decoded where they lie.
void object_space_object_read_id_values(InPlaceBytes& bytes,
                                        const std::shared_ptr<GlobalIdentificationTable>& table,
                                        std::vector<UUIDex>& oids, std::vector<UUIDex>& osids,
                                        std::vector<UUIDex>& contextIds);
// Where object_space_object_read_id_values over bytes in memory finds each
// stream's identifiers (oids, osids, context ids): the position of its first
// stored word and how many follow; a stream not present has none.
struct StoredIdStreams {
    uint64_t at[3] = {};
    uint32_t count[3] = {};
};
// Reads the streams' headers as object_space_object_read_id_values does, with
// the same checks and errors, without resolving the identifiers; the bytes'
// position moves past the streams. True when `table` holds the GUID of every
// identifier (resolving them later then logs nothing).
bool object_space_object_locate_ids(InPlaceBytes& bytes, const GlobalIdentificationTable* table,
                                    StoredIdStreams& out);

// Reads identifiers from their stored words in memory, resolving each as it
// is read the way object_space_object_read_id_values would; the words and the
// table must outlive the reader.
class ObjectSpaceObjectStreamReader3 : public ObjectSpaceObjectStreamReader {
public:
    ObjectSpaceObjectStreamReader3(const unsigned char* raw, uint32_t count,
                                   const GlobalIdentificationTable* table)
        : raw_(raw), count_(count), table_(table) {}
    ~ObjectSpaceObjectStreamReader3() override;
    CompactID ReadNext() override;
    uint32_t GetCount() const override { return count_; }
    uint32_t GetCurrent() const override { return current_; }
    bool ReadNextExtendedGuid(UUIDex& out) override;

private:
    const unsigned char* raw_;
    uint32_t count_;
    const GlobalIdentificationTable* table_;
    uint32_t current_ = 0;
};

// Writes the streams with header flags derived from which are empty: the
// OSIDs stream when OSIDs or ContextIDs are not empty, the ContextIDs stream
// when ContextIDs are not empty.
void object_space_object_write_ids(Stream& stream, const ObjectSpaceObjectStream& oids,
                                   const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds);
void object_space_object_write_ids(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                   const std::vector<UUIDex>& oids, const std::vector<UUIDex>& osids,
                                   const std::vector<UUIDex>& contextIds);

// Header flags of object_space_object_write_ids, from the OSIDs and
// ContextIDs streams.
bool oids_osid_stream_not_present(const ObjectSpaceObjectStream& osids,
                                  const ObjectSpaceObjectStream& contextIds);
bool oids_extended_streams_present(const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds);
bool osids_osid_stream_not_present(const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds);
bool osids_extended_streams_present(const ObjectSpaceObjectStream& osids,
                                    const ObjectSpaceObjectStream& contextIds);
bool cids_osid_stream_not_present(const ObjectSpaceObjectStream& osids,
                                  const ObjectSpaceObjectStream& contextIds);
bool cids_extended_streams_present(const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds);

// The extended GUIDs of the stream's CompactIDs, in order.
std::vector<UUIDex> object_space_object_stream_get_ids(const ObjectSpaceObjectStream& stream);
// Reads the ID streams of a block and discards them.
void object_space_object_skip_ids(Stream& stream);
// Copies the ID streams of the block at src's position to dst byte for
// byte; returns their size.
uint32_t object_space_object_copy_ids(Stream& src, Stream& dst);

}  // namespace Korvanth::MSONESTORE
