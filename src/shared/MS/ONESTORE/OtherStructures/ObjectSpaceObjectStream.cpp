#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"

#include <algorithm>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/OtherStructures/StreamCopy.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr uint32_t kCountMask = 0xFFFFFF;
constexpr uint32_t kExtendedStreamsPresent = 1u << 30;
constexpr uint32_t kOsidStreamNotPresent = 1u << 31;

constexpr const char* kPastEnd = "ID stream runs past the end of the stream";

uint32_t readWord(Stream& stream) {
    if (InPlaceBytes* in = stream.inPlace()) return ByteCursor(*in).u32(kPastEnd);
    std::vector<unsigned char> bytes;
    if (stream.Read(bytes, 0, 4) != 4 || bytes.size() != 4) throw DamagedFileError(kPastEnd);
    return BitConverter::ToUInt32(&bytes, 0);
}

ObjectSpaceObjectStream withFlags(const ObjectSpaceObjectStream& stream, bool extended, bool osidNotPresent) {
    ObjectSpaceObjectStream copy(stream);
    copy.GetHeaderMutable().ExtendedStreamsPresent = extended;
    copy.GetHeaderMutable().OsidStreamNotPresent = osidNotPresent;
    return copy;
}

// What remains of the stream after its position; measured once per block,
// since measuring a buffered file stream costs its buffer.
uint64_t bytesRemaining(Stream& stream) {
    const long long position = stream.Position();
    const long long length = stream.Length();
    if (position < 0 || length < position) throw DamagedFileError(kPastEnd);
    return static_cast<uint64_t>(length - position);
}

// Reads a stream's header and locates its Count identifiers, holding both
// against `remaining` before anything is allocated. The identifiers are
// decoded where they lie when the stream holds its bytes in memory, else
// from one read of the whole body into `copy`.
const unsigned char* readHeaderAndBody(ObjectSpaceObjectStreamHeader& header, Stream& stream,
                                       uint64_t& remaining, std::vector<unsigned char>& copy) {
    if (remaining < 4) throw DamagedFileError(kPastEnd);
    header.Read(stream);
    remaining -= 4;
    const uint64_t bytes = uint64_t{header.Count} * 4;
    if (bytes > remaining) throw DamagedFileError("ID stream count exceeds the bytes that remain");
    const unsigned char* raw = nullptr;
    if (InPlaceBytes* in = stream.inPlace()) {
        raw = ByteCursor(*in).take(bytes, kPastEnd);
    } else if (bytes > 0) {
        if (stream.Read(copy, 0, static_cast<int>(bytes)) != static_cast<int>(bytes) || copy.size() != bytes)
            throw DamagedFileError(kPastEnd);
        raw = copy.data();
    }
    remaining -= bytes;
    return raw;
}

// Reads one stream into `target`, its identifiers as compact IDs of the
// table.
void readStream(ObjectSpaceObjectStream& target, Stream& stream,
                const std::shared_ptr<GlobalIdentificationTable>& table, uint64_t& remaining) {
    ObjectSpaceObjectStreamHeader& header = target.GetHeaderMutable();
    std::vector<unsigned char> copy;
    const unsigned char* raw = readHeaderAndBody(header, stream, remaining, copy);
    std::vector<CompactID>& body = target.GetBodyMutable();
    body.clear();
    body.reserve(header.Count);
    for (uint32_t i = 0; i < header.Count; ++i) {
        CompactID id = table ? table->CreateCompactID() : CompactID();
        id.SetValue(loadU32(raw + 4 * size_t{i}));
        body.push_back(std::move(id));
    }
}

// Resolves `count` stored CompactIDs into `ids` (replaced).
void resolveInto(std::vector<UUIDex>& ids, const unsigned char* raw, uint32_t count,
                 const std::shared_ptr<GlobalIdentificationTable>& table) {
    ids.resize(count);
    if (count == 0) return;
    if (table) {
        table->ResolveStored(raw, count, ids.data());
        return;
    }
    for (uint32_t i = 0; i < count; ++i) ids[i] = UUIDex(UUID(), static_cast<uint16_t>(raw[4 * size_t{i}]));
}

// One stream's header and identifiers over bytes in memory, held against
// what remains as readHeaderAndBody does.
ObjectSpaceObjectStreamHeader readValuesInPlace(std::vector<UUIDex>& ids, ByteCursor& cursor,
                                                const std::shared_ptr<GlobalIdentificationTable>& table) {
    const uint32_t word = cursor.u32(kPastEnd);
    ObjectSpaceObjectStreamHeader header;
    header.Count = word & kCountMask;
    header.ExtendedStreamsPresent = (word & kExtendedStreamsPresent) != 0;
    header.OsidStreamNotPresent = (word & kOsidStreamNotPresent) != 0;
    const uint64_t bytes = uint64_t{header.Count} * 4;
    if (bytes > cursor.remaining()) throw DamagedFileError("ID stream count exceeds the bytes that remain");
    resolveInto(ids, cursor.take(bytes, kPastEnd), header.Count, table);
    return header;
}

// Reads one stream as readStream does, resolving each identifier into
// `ids`; returns its header.
ObjectSpaceObjectStreamHeader readValues(std::vector<UUIDex>& ids, Stream& stream,
                                         const std::shared_ptr<GlobalIdentificationTable>& table,
                                         uint64_t& remaining) {
    ObjectSpaceObjectStreamHeader header;
    std::vector<unsigned char> copy;
    const unsigned char* raw = readHeaderAndBody(header, stream, remaining, copy);
    resolveInto(ids, raw, header.Count, table);
    return header;
}

}  // namespace

void object_space_object_read_id_values(Stream& stream,
                                        const std::shared_ptr<GlobalIdentificationTable>& table,
                                        std::vector<UUIDex>& oids, std::vector<UUIDex>& osids,
                                        std::vector<UUIDex>& contextIds) {
    uint64_t remaining = bytesRemaining(stream);
    osids.clear();
    contextIds.clear();
    if (readValues(oids, stream, table, remaining).OsidStreamNotPresent) return;
    if (readValues(osids, stream, table, remaining).ExtendedStreamsPresent)
        readValues(contextIds, stream, table, remaining);
}

void object_space_object_read_id_values(InPlaceBytes& bytes,
                                        const std::shared_ptr<GlobalIdentificationTable>& table,
                                        std::vector<UUIDex>& oids, std::vector<UUIDex>& osids,
                                        std::vector<UUIDex>& contextIds) {
    ByteCursor cursor(bytes);
    osids.clear();
    contextIds.clear();
    if (readValuesInPlace(oids, cursor, table).OsidStreamNotPresent) return;
    if (readValuesInPlace(osids, cursor, table).ExtendedStreamsPresent)
        readValuesInPlace(contextIds, cursor, table);
}

bool object_space_object_locate_ids(InPlaceBytes& bytes, const GlobalIdentificationTable* table,
                                    StoredIdStreams& out) {
    ByteCursor cursor(bytes);
    out = StoredIdStreams();
    bool held = true;
    // One stream's header and words, held against what remains as
    // readValuesInPlace does.
    const auto locate = [&](int which) {
        const uint32_t word = cursor.u32(kPastEnd);
        const uint32_t count = word & kCountMask;
        const uint64_t size = uint64_t{count} * 4;
        if (size > cursor.remaining())
            throw DamagedFileError("ID stream count exceeds the bytes that remain");
        out.at[which] = bytes.position;
        out.count[which] = count;
        const unsigned char* raw = cursor.take(size, kPastEnd);
        if (held && table && count > 0) held = table->HoldsStored(raw, count);
        return word;
    };
    if (locate(0) & kOsidStreamNotPresent) return held;
    if (locate(1) & kExtendedStreamsPresent) locate(2);
    return held;
}

ObjectSpaceObjectStreamReader3::~ObjectSpaceObjectStreamReader3() = default;

CompactID ObjectSpaceObjectStreamReader3::ReadNext() {
    UUIDex id;
    if (!ReadNextExtendedGuid(id)) return CompactID();
    return CompactID(id);
}

bool ObjectSpaceObjectStreamReader3::ReadNextExtendedGuid(UUIDex& out) {
    if (current_ >= count_) return false;
    const unsigned char* raw = raw_ + 4 * size_t{current_++};
    UUIDex id;
    if (table_)
        table_->ResolveStored(raw, 1, &id);
    else
        id = UUIDex(UUID(), static_cast<uint16_t>(raw[0]));
    // A CompactID keeps 16 bits of the counter.
    out = UUIDex(id.ID(), std::min<uint32_t>(id.N(), 0xFFFF));
    return true;
}

void ObjectSpaceObjectStreamHeader::Read(Stream& stream) {
    const uint32_t word = readWord(stream);
    Count = word & kCountMask;
    ExtendedStreamsPresent = (word & kExtendedStreamsPresent) != 0;
    OsidStreamNotPresent = (word & kOsidStreamNotPresent) != 0;
}

void ObjectSpaceObjectStreamHeader::Write(Stream& stream) const {
    writeUInt32LE(stream, (Count & kCountMask) | (ExtendedStreamsPresent ? kExtendedStreamsPresent : 0u) |
                              (OsidStreamNotPresent ? kOsidStreamNotPresent : 0u));
}

void ObjectSpaceObjectStream::Read(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table) {
    uint64_t remaining = bytesRemaining(stream);
    readStream(*this, stream, table, remaining);
}

void ObjectSpaceObjectStream::Write(Stream& stream) const {
    if (body_.size() > kMaxObjectSpaceObjectStreamCount)
        throw std::runtime_error("An ID stream holds at most 16777215 identifiers");
    ObjectSpaceObjectStreamHeader header = header_;
    header.Count = static_cast<uint32_t>(body_.size());
    header.Write(stream);
    for (const CompactID& id : body_) id.Write(stream);
}

void ObjectSpaceObjectStream::Add(std::shared_ptr<GlobalIdentificationTable> table, UUIDex id) {
    if (!table) throw std::runtime_error("An ID stream needs a global identification table");
    body_.push_back(table->CreateCompactID(id));
}

void ObjectSpaceObjectStream::Add(std::shared_ptr<GlobalIdentificationTable> table,
                                  const std::vector<UUIDex>& ids) {
    for (const UUIDex& id : ids) Add(table, id);
}

ObjectSpaceObjectStreamReader::~ObjectSpaceObjectStreamReader() = default;

bool ObjectSpaceObjectStreamReader::ReadNextExtendedGuid(UUIDex& out) {
    const CompactID id = ReadNext();
    if (id.IsEmpty()) return false;
    out = id.GetExtendedGuid();
    return true;
}

ObjectSpaceObjectStreamReader1::ObjectSpaceObjectStreamReader1(
    ObjectSpaceObjectStream& stream, std::shared_ptr<GlobalIdentificationTable> table)
    : stream_(stream), table_(std::move(table)) {}

ObjectSpaceObjectStreamReader1::~ObjectSpaceObjectStreamReader1() = default;

CompactID ObjectSpaceObjectStreamReader1::ReadNext() {
    if (current_ >= GetCount()) return CompactID();
    return stream_.GetBody()[current_++];
}

uint32_t ObjectSpaceObjectStreamReader1::GetCount() const {
    return static_cast<uint32_t>(stream_.GetBody().size());
}

ObjectSpaceObjectStreamReader2::ObjectSpaceObjectStreamReader2(const std::vector<UUIDex>& ids) : ids_(ids) {}

ObjectSpaceObjectStreamReader2::~ObjectSpaceObjectStreamReader2() = default;

CompactID ObjectSpaceObjectStreamReader2::ReadNext() {
    if (current_ >= GetCount()) return CompactID();
    return CompactID(ids_[current_++]);
}

bool ObjectSpaceObjectStreamReader2::ReadNextExtendedGuid(UUIDex& out) {
    if (current_ >= ids_.size()) return false;
    const UUIDex& id = ids_[current_++];
    // A CompactID keeps 16 bits of the counter.
    out = UUIDex(id.ID(), std::min<uint32_t>(id.N(), 0xFFFF));
    return true;
}

uint32_t ObjectSpaceObjectStreamReader2::GetCount() const {
    return static_cast<uint32_t>(ids_.size());
}

void object_space_object_read_ids(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                  ObjectSpaceObjectStream& oids, ObjectSpaceObjectStream& osids,
                                  ObjectSpaceObjectStream& contextIds) {
    uint64_t remaining = bytesRemaining(stream);
    readStream(oids, stream, table, remaining);
    if (oids.GetHeader().OsidStreamNotPresent) return;
    readStream(osids, stream, table, remaining);
    if (osids.GetHeader().ExtendedStreamsPresent) readStream(contextIds, stream, table, remaining);
}

bool oids_osid_stream_not_present(const ObjectSpaceObjectStream& osids,
                                  const ObjectSpaceObjectStream& contextIds) {
    return osids.GetBody().empty() && contextIds.GetBody().empty();
}

bool oids_extended_streams_present(const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds) {
    return !contextIds.GetBody().empty() && osids.GetBody().empty();
}

bool osids_osid_stream_not_present(const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds) {
    return osids.GetBody().empty() && contextIds.GetBody().empty();
}

bool osids_extended_streams_present(const ObjectSpaceObjectStream&,
                                    const ObjectSpaceObjectStream& contextIds) {
    return !contextIds.GetBody().empty();
}

bool cids_osid_stream_not_present(const ObjectSpaceObjectStream&, const ObjectSpaceObjectStream& contextIds) {
    return contextIds.GetBody().empty();
}

bool cids_extended_streams_present(const ObjectSpaceObjectStream&, const ObjectSpaceObjectStream&) {
    return false;
}

void object_space_object_write_ids(Stream& stream, const ObjectSpaceObjectStream& oids,
                                   const ObjectSpaceObjectStream& osids,
                                   const ObjectSpaceObjectStream& contextIds) {
    withFlags(oids, oids_extended_streams_present(osids, contextIds),
              oids_osid_stream_not_present(osids, contextIds))
        .Write(stream);
    if (osids.GetBody().empty() && contextIds.GetBody().empty()) return;
    withFlags(osids, osids_extended_streams_present(osids, contextIds),
              osids_osid_stream_not_present(osids, contextIds))
        .Write(stream);
    if (contextIds.GetBody().empty()) return;
    withFlags(contextIds, cids_extended_streams_present(osids, contextIds),
              cids_osid_stream_not_present(osids, contextIds))
        .Write(stream);
}

void object_space_object_write_ids(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                                   const std::vector<UUIDex>& oids, const std::vector<UUIDex>& osids,
                                   const std::vector<UUIDex>& contextIds) {
    ObjectSpaceObjectStream o, os, c;
    o.Add(table, oids);
    os.Add(table, osids);
    c.Add(table, contextIds);
    object_space_object_write_ids(stream, o, os, c);
}

std::vector<UUIDex> object_space_object_stream_get_ids(const ObjectSpaceObjectStream& stream) {
    std::vector<UUIDex> ids;
    ids.reserve(stream.GetBody().size());
    for (const CompactID& id : stream.GetBody()) ids.push_back(id.GetExtendedGuid());
    return ids;
}

void object_space_object_skip_ids(Stream& stream) {
    // Nothing is resolved: a stub table spares a lookup (and a complaint)
    // for every identifier.
    auto table = std::make_shared<GlobalIdentificationTableStub>();
    ObjectSpaceObjectStream oids, osids, contextIds;
    object_space_object_read_ids(stream, table, oids, osids, contextIds);
}

uint32_t object_space_object_copy_ids(Stream& src, Stream& dst) {
    const long long start = src.Position();
    object_space_object_skip_ids(src);
    const long long size = src.Position() - start;
    src.Seek(start, SeekOriginBegin);
    stream_copy_bytes(src, dst, static_cast<uint64_t>(size));
    return static_cast<uint32_t>(size);
}

}  // namespace Korvanth::MSONESTORE
