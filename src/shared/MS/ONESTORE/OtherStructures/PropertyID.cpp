#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <variant>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "shared/MS/ONE/PropertyNames/PropertyTypeName.h"
#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyReadContext.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/BitConverter.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

struct PropertyID::Value {
    Value() = default;
    // Made holding a T from the arguments.
    template <class T, class... Args>
    explicit Value(std::in_place_type_t<T> type, Args&&... args) : v(type, std::forward<Args>(args)...) {}

    std::variant<std::vector<unsigned char>, PrtFourBytesOfLengthFollowedByData, ExtendedGuidList,
                 std::unique_ptr<PropertySet>>
        v;
};

namespace {

// The storage of the last value block a thread let go, kept for the next
// set that thread reads: sets are read one after another, and most need
// about as much room as the one before. A header in front of the storage
// holds its room. Only storage up to kSpareBlockMost bytes is kept.
constexpr size_t kSpareBlockMost = 16 * 1024;
constexpr size_t kBlockHeader = 16;

struct SpareBlock {
    unsigned char* raw = nullptr;
    size_t room = 0;
    // Set once the thread's storage has been let go at its exit: a block
    // released after that is freed at once.
    bool closed = false;
};
thread_local SpareBlock spareBlock;

// Lets the kept storage go when its thread ends.
struct SpareBlockRelease {
    ~SpareBlockRelease() {
        ::operator delete(spareBlock.raw);
        spareBlock = SpareBlock{nullptr, 0, true};
    }
};
thread_local SpareBlockRelease spareBlockRelease;

// The storage is unused while kept: the address sanitizer reports any
// access to it, as it would to freed memory.
void markKept(unsigned char* raw, size_t room) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(raw + kBlockHeader, room);
#else
    (void)raw;
    (void)room;
#endif
}

void markTaken(unsigned char* raw, size_t room) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(raw + kBlockHeader, room);
#else
    (void)raw;
    (void)room;
#endif
}

void* takeBlockStorage(size_t room) {
    SpareBlock& spare = spareBlock;
    if (spare.raw && spare.room >= room) {
        unsigned char* raw = spare.raw;
        markTaken(raw, spare.room);
        spare.raw = nullptr;
        spare.room = 0;
        return raw + kBlockHeader;
    }
    auto* raw = static_cast<unsigned char*>(::operator new(room + kBlockHeader));
    std::memcpy(raw, &room, sizeof room);
    return raw + kBlockHeader;
}

void releaseBlockStorage(void* storage) noexcept {
    unsigned char* raw = static_cast<unsigned char*>(storage) - kBlockHeader;
    size_t room;
    std::memcpy(&room, raw, sizeof room);
    SpareBlock& spare = spareBlock;
    if (spare.closed || room > kSpareBlockMost || room <= spare.room) {
        ::operator delete(raw);
        return;
    }
    // The first storage kept by a thread has it let go at the thread's end.
    if (!spare.raw) (void)&spareBlockRelease;
    ::operator delete(spare.raw);
    markKept(raw, room);
    spare.raw = raw;
    spare.room = room;
}

// Hands out storage of `tail` bytes right after the object allocate_shared
// makes, in the same allocation as the object and its count; the thread's
// kept storage serves when it is large enough.
template <class T>
struct TailAllocator {
    using value_type = T;
    explicit TailAllocator(size_t tailBytes) : tail(tailBytes) {}
    template <class U>
    TailAllocator(const TailAllocator<U>& other) noexcept : tail(other.tail) {}
    T* allocate(size_t n) { return static_cast<T*>(takeBlockStorage(n * sizeof(T) + tail)); }
    void deallocate(T* p, size_t) noexcept { releaseBlockStorage(p); }
    template <class U>
    bool operator==(const TailAllocator<U>& other) const {
        return tail == other.tail;
    }
    size_t tail;
};

// The values of one set being read and the data bytes of its
// length-prefixed values, side by side in one allocation: one count for all
// of them, one free when the last property holding one lets go.
class alignas(16) ValueBlock {
public:
    // Null when neither values, identifiers nor bytes are asked for.
    static std::shared_ptr<ValueBlock> make(size_t values, size_t ids, size_t bytes) {
        if (values == 0 && ids == 0 && bytes == 0) return nullptr;
        const size_t tail = values * sizeof(PropertyID::Value) + ids * sizeof(UUIDex) + bytes;
        return std::allocate_shared<ValueBlock>(TailAllocator<ValueBlock>(tail), values, ids, bytes);
    }

    ValueBlock(size_t values, size_t ids, size_t bytes) : valueCap_(values), idCap_(ids), byteCap_(bytes) {}
    ~ValueBlock() {
        for (size_t i = used_; i-- > 0;) values()[i].~Value();
    }
    ValueBlock(const ValueBlock&) = delete;
    ValueBlock& operator=(const ValueBlock&) = delete;

    // A fresh value in the block (made from the arguments), or null when
    // the block is full.
    template <class... Args>
    PropertyID::Value* take(Args&&... args) {
        if (used_ == valueCap_) return nullptr;
        PropertyID::Value* v = new (values() + used_) PropertyID::Value(std::forward<Args>(args)...);
        ++used_;
        return v;
    }
    // Room for n identifiers (made empty), or null when too few remain.
    UUIDex* takeIds(size_t n) {
        if (n > idCap_ - idUsed_) return nullptr;
        UUIDex* at = ids() + idUsed_;
        idUsed_ += n;
        for (size_t i = 0; i < n; ++i) new (at + i) UUIDex();
        return at;
    }
    unsigned char* takeBytes(size_t n) {
        if (n > byteCap_ - byteUsed_) return nullptr;
        unsigned char* at = bytes() + byteUsed_;
        byteUsed_ += n;
        return at;
    }

private:
    // The storage lies right after the block (see TailAllocator), values
    // first; the block's size keeps them aligned.
    PropertyID::Value* values() {
        return reinterpret_cast<PropertyID::Value*>(reinterpret_cast<unsigned char*>(this) +
                                                    sizeof(ValueBlock));
    }
    // Identifiers next, then bytes.
    UUIDex* ids() { return reinterpret_cast<UUIDex*>(values() + valueCap_); }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(ids() + idCap_); }

    size_t valueCap_;
    size_t used_ = 0;
    size_t idCap_;
    size_t idUsed_ = 0;
    size_t byteCap_;
    size_t byteUsed_ = 0;
};

static_assert(sizeof(ValueBlock) % alignof(PropertyID::Value) == 0);
// Identifiers lie right after the values and are never destroyed one by one.
static_assert(sizeof(PropertyID::Value) % alignof(UUIDex) == 0);
static_assert(std::is_trivially_destructible_v<UUIDex>);

}  // namespace

// Where the values of the set being read go: its block, and the same block
// again while it still lends room for data bytes (kept alive by `block`).
struct PropertyReadContext::ValueSlots {
    std::shared_ptr<ValueBlock> block;
    ValueBlock* bytes = nullptr;

    template <class... Args>
    std::shared_ptr<PropertyID::Value> take(Args&&... args) {
        if (block)
            if (PropertyID::Value* v = block->take(std::forward<Args>(args)...))
                // The aliasing pointer shares the block's count.
                return std::shared_ptr<PropertyID::Value>(block, v);
        // A value of its own cannot borrow bytes from a block it does not
        // keep alive: the rest of the set takes vectors.
        bytes = nullptr;
        return std::make_shared<PropertyID::Value>(std::forward<Args>(args)...);
    }
};

unsigned char* PropertyReadContext::takeBytes(uint32_t n) {
    return slots && slots->bytes ? slots->bytes->takeBytes(n) : nullptr;
}

namespace {

// Room for n identifiers in the block of the set being read, or null (they
// then go into a vector of the value's own).
UUIDex* takeIds(PropertyReadContext& ctx, uint32_t n) {
    return ctx.slots && ctx.slots->bytes ? ctx.slots->bytes->takeIds(n) : nullptr;
}

}  // namespace

namespace {

constexpr const char* kLogProject = "re_vivuzodo_zid";

// Room a set's block takes for the data bytes of each length-prefixed
// value it holds: most are short (GUIDs, numbers, short text). A value that
// does not fit takes a vector of its own.
constexpr uint64_t kDataBytesGuess = 48;

size_t dataRoom(const PropertyReadContext& ctx, uint64_t dataValues) {
    // The data cannot hold more than the bytes that remain.
    return static_cast<size_t>(std::min(ctx.remaining(), dataValues * kDataBytesGuess));
}

// Room a set's block takes for the identifiers of its ID arrays, given the
// property types it holds (bit n for type n). Only the outermost set read
// takes any: its ID arrays cannot hold more identifiers than its streams
// have left, so the room never exceeds what the streams hold. Nested sets
// share those streams; their arrays take vectors.
size_t idRoom(const PropertyReadContext& ctx, uint32_t types) {
    if (ctx.slots || !ctx.oids || !ctx.osids || !ctx.contextIds) return 0;
    auto left = [](const ObjectSpaceObjectStreamReader& r) -> size_t {
        const uint32_t count = r.GetCount(), current = r.GetCurrent();
        return count > current ? count - current : 0;
    };
    size_t room = 0;
    if (types & (1u << PropertyType_ArrayOfObjectIDs)) room += left(*ctx.oids);
    if (types & (1u << PropertyType_ArrayOfObjectSpaceIDs)) room += left(*ctx.osids);
    if (types & (1u << PropertyType_ArrayOfContextIDs)) room += left(*ctx.contextIds);
    return room;
}

uint32_t readWord(Stream& stream) {
    if (InPlaceBytes* in = stream.inPlace())
        return ByteCursor(*in).u32("Property data runs past the end of the stream");
    std::vector<unsigned char> bytes;
    if (stream.Read(bytes, 0, 4) != 4 || bytes.size() != 4)
        throw std::runtime_error("Property data runs past the end of the stream");
    return BitConverter::ToUInt32(&bytes, 0);
}

uint32_t headerWord(const PropertyID& p) {
    return (p.GetBoolValue() ? 0x80000000u : 0u) | p.GetValue();
}

// Fewest data bytes one value of the type occupies; 0 for types that carry
// none (and for unknown types, which read nothing).
uint32_t minimumDataSize(uint32_t type) {
    switch (type) {
        case PropertyType_OneByteOfData:
            return 1;
        case PropertyType_TwoBytesOfData:
        case PropertyType_PropertySet:
            return 2;
        case PropertyType_FourBytesOfData:
        case PropertyType_FourBytesOfLengthFollowedByData:
        case PropertyType_ArrayOfObjectIDs:
        case PropertyType_ArrayOfObjectSpaceIDs:
        case PropertyType_ArrayOfContextIDs:
        case PropertyType_ArrayOfPropertyValues:
            return 4;
        case PropertyType_EightBytesOfData:
            return 8;
        default:
            return 0;
    }
}

// An array's count is held against what its elements need at least, so that
// a damaged count never allocates more elements than the file can hold.
void checkArrayCount(const PropertyReadContext& ctx, uint32_t count, uint32_t elementType) {
    const uint32_t min = minimumDataSize(elementType);
    if (min == 0) {
        if (count > Limits::MAX_DATALESS_ARRAY_ELEMENTS)
            throw std::runtime_error("Property array count exceeds the bytes that remain");
    } else if (uint64_t{count} * min > ctx.remaining()) {
        throw std::runtime_error("Property array count exceeds the bytes that remain");
    }
}

const char* typeName(uint32_t type) {
    switch (type) {
        case PropertyType_ArrayOfObjectIDs:
            return "PropertyType_ArrayOfObjectIDs";
        case PropertyType_ArrayOfObjectSpaceIDs:
            return "PropertyType_ArrayOfObjectSpaceIDs";
        case PropertyType_ArrayOfContextIDs:
            return "PropertyType_ArrayOfContextIDs";
        case PropertyType_ObjectSpaceID:
            return "PropertyType_ObjectSpaceID";
        default:
            return "PropertyType_ContextID";
    }
}

uint32_t toUInt32(uint64_t size) {
    if (size > std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("PropertySet size and file seek mismatch");
    return static_cast<uint32_t>(size);
}

}  // namespace

// ---- PropertyID -----------------------------------------------------------

template <class T>
const T* PropertyID::valueAs() const {
    return data_ ? std::get_if<T>(&data_->v) : nullptr;
}

template <class T>
T* PropertyID::valueAs() {
    return data_ ? std::get_if<T>(&data_->v) : nullptr;
}

namespace {

// Whether a property of the type keeps a value object when read.
bool readsIntoValue(uint32_t type) {
    switch (type) {
        case PropertyType_FourBytesOfLengthFollowedByData:
        case PropertyType_ArrayOfObjectIDs:
        case PropertyType_ArrayOfObjectSpaceIDs:
        case PropertyType_ArrayOfContextIDs:
        case PropertyType_PropertySet:
            return true;
        default:
            return false;
    }
}

// Gives the set being read a block for its `count` values and a guess of
// their data bytes for the time it is read, and hands the outer set's back
// afterwards. Each set keeps its own bytes: a nested set borrowing its
// holder's would keep the holder alive from inside it.
class SlotScope {
public:
    SlotScope(PropertyReadContext& ctx, size_t count, size_t ids, size_t dataBytes)
        : ctx_(ctx), outer_(ctx.slots) {
        slots_.block = ValueBlock::make(count, ids, dataBytes);
        if (ids > 0 || dataBytes > 0) slots_.bytes = slots_.block.get();
        ctx_.slots = &slots_;
    }
    ~SlotScope() { ctx_.slots = outer_; }
    SlotScope(const SlotScope&) = delete;
    SlotScope& operator=(const SlotScope&) = delete;

private:
    PropertyReadContext& ctx_;
    PropertyReadContext::ValueSlots* outer_;
    PropertyReadContext::ValueSlots slots_;
};

// A place for a value read from a file, in the set being read (made from
// the arguments).
template <class... Args>
std::shared_ptr<PropertyID::Value> takeValue(PropertyReadContext& ctx, Args&&... args) {
    return ctx.slots ? ctx.slots->take(std::forward<Args>(args)...)
                     : std::make_shared<PropertyID::Value>(std::forward<Args>(args)...);
}

// A value read from a file, in its place in the set being read.
template <class T>
std::shared_ptr<PropertyID::Value> readValue(PropertyReadContext& ctx, T&& value) {
    return takeValue(ctx, std::in_place_type<std::decay_t<T>>, std::forward<T>(value));
}

}  // namespace

template <class T>
void PropertyID::store(T&& value) {
    auto v = std::make_shared<Value>();
    v->v.template emplace<std::decay_t<T>>(std::forward<T>(value));
    data_ = std::move(v);
    smallId_ = 0;
    hasInlineId_ = false;
}

namespace {

// A number no other value held inside a property has had. Each thread takes
// the numbers in blocks, so that a value costs no shared counter step.
uint64_t nextInlineValueId() {
    constexpr uint64_t kBlock = 4096;
    static std::atomic<uint64_t> lastBlock{0};
    thread_local uint64_t next = 0, end = 0;
    if (next == end) {
        // Relaxed is enough: the numbers only need to differ.
        next = lastBlock.fetch_add(kBlock, std::memory_order_relaxed) + 1;
        end = next + kBlock;
    }
    return next++;
}

}  // namespace

void PropertyID::storeSmall(const unsigned char* bytes, uint8_t size) {
    data_.reset();
    hasInlineId_ = false;
    storeFreshSmall(bytes, size);
}

void PropertyID::storeId(const UUIDex& id) {
    data_.reset();
    hasInlineId_ = true;
    smallSize_ = 0;
    static_assert(std::is_trivially_copyable_v<UUIDex>);
    std::memcpy(small_, &id, sizeof id);
    smallId_ = nextInlineValueId();
}

bool PropertyID::idValue(UUIDex& out) const {
    if (!hasInlineId_ || smallId_ == 0) return false;
    std::memcpy(&out, small_, sizeof out);
    return true;
}

PropertyID::PropertyID(uint32_t v) {
    SetValue(v);
}

PropertyID::PropertyID(Stream& stream) {
    ReadHeader(stream);
}

PropertyID::PropertyID(const PropertyID& other)
    : type_(other.type_),
      value_(other.value_),
      smallId_(other.smallId_),
      boolValue_(other.boolValue_),
      hasInlineId_(other.hasInlineId_),
      smallSize_(other.smallSize_),
      data_(other.data_) {
    std::memcpy(small_, other.small_, sizeof small_);
    if (other.array_) array_ = std::make_unique<PrtArrayOfPropertyValues>(*other.array_);
}

PropertyID& PropertyID::operator=(const PropertyID& other) {
    if (this == &other) return *this;
    type_ = other.type_;
    boolValue_ = other.boolValue_;
    value_ = other.value_;
    data_ = other.data_;
    array_ = other.array_ ? std::make_unique<PrtArrayOfPropertyValues>(*other.array_) : nullptr;
    smallId_ = other.smallId_;
    smallSize_ = other.smallSize_;
    hasInlineId_ = other.hasInlineId_;
    std::memcpy(small_, other.small_, sizeof small_);
    return *this;
}

PropertyID::PropertyID(PropertyID&& other) noexcept = default;
PropertyID& PropertyID::operator=(PropertyID&& other) noexcept = default;

PropertyID::Ptr PropertyID::Create() {
    return std::make_shared<PropertyID>();
}
PropertyID::Ptr PropertyID::Create(uint32_t v) {
    return std::make_shared<PropertyID>(v);
}
PropertyID::Ptr PropertyID::Create(Stream& stream) {
    return std::make_shared<PropertyID>(stream);
}
PropertyID::Ptr PropertyID::Create(const PropertyID& other) {
    return std::make_shared<PropertyID>(other);
}

void PropertyID::ReadHeader(Stream& stream) {
    setHeaderWord(readWord(stream));
}

void PropertyID::WriteHeader(Stream& stream) const {
    writeUInt32LE(stream, headerWord(*this));
}

bool PropertyID::ReadData(Stream& stream, ObjectSpaceObjectStreamReader& oids,
                          ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds) {
    PropertyReadContext ctx(stream, oids, osids, contextIds);
    return readData(ctx);
}

bool PropertyID::ReadSize(Stream& stream, uint32_t& size) {
    PropertyReadContext ctx(stream);
    uint64_t s = 0;
    const bool known = readSize(ctx, s);
    size = toUInt32(s);
    return known;
}

bool PropertyID::readData(PropertyReadContext& ctx) {
    switch (type_) {
        case PropertyType_NoData:
        case PropertyType_Bool:
            clearData();
            return true;
        case PropertyType_OneByteOfData: {
            clearData();
            const uint8_t byte = ctx.readU8();
            storeSmall(&byte, 1);
            return true;
        }
        case PropertyType_TwoBytesOfData:
        case PropertyType_FourBytesOfData:
        case PropertyType_EightBytesOfData: {
            clearData();
            const auto size = static_cast<uint8_t>(minimumDataSize(type_));
            storeSmall(ctx.view(size), size);
            return true;
        }
        case PropertyType_FourBytesOfLengthFollowedByData: {
            clearData();
            // Read in its place, so that its bytes may stay in the block.
            auto v = takeValue(ctx, std::in_place_type<PrtFourBytesOfLengthFollowedByData>, value_);
            prt_four_bytes_read(ctx, *std::get_if<PrtFourBytesOfLengthFollowedByData>(&v->v));
            data_ = std::move(v);
            return true;
        }
        case PropertyType_ObjectID: {
            clearData();
            // A used-up OIDs stream leaves the property without a reference.
            UUIDex id;
            if (ctx.oids->ReadNextExtendedGuid(id)) storeId(id);
            return true;
        }
        case PropertyType_ObjectSpaceID:
        case PropertyType_ContextID: {
            clearData();
            ObjectSpaceObjectStreamReader& r =
                type_ == PropertyType_ObjectSpaceID ? *ctx.osids : *ctx.contextIds;
            if (r.GetCurrent() >= r.GetCount()) {
                KLOG(kLogProject, 1) << "Broken " << typeName(type_) << ". Skipping this property."
                                     << Korvanth::EndL;
                return true;
            }
            UUIDex id;
            r.ReadNextExtendedGuid(id);
            storeId(id);
            return true;
        }
        case PropertyType_ArrayOfObjectIDs:
        case PropertyType_ArrayOfObjectSpaceIDs:
        case PropertyType_ArrayOfContextIDs: {
            clearData();
            uint32_t count = ctx.readU32();
            ObjectSpaceObjectStreamReader& r = type_ == PropertyType_ArrayOfObjectIDs ? *ctx.oids
                                               : type_ == PropertyType_ArrayOfObjectSpaceIDs
                                                   ? *ctx.osids
                                                   : *ctx.contextIds;
            const uint32_t total = r.GetCount();
            if (total == 0 && count != 0) {
                KLOG(kLogProject, 1) << "Broken " << typeName(type_) << ". Skipping this property."
                                     << Korvanth::EndL;
                count = 0;
            } else {
                const uint32_t current = r.GetCurrent();
                const uint32_t left = total > current ? total - current : 0;
                if (count > left) {
                    KLOG(kLogProject, 1) << "Broken " << typeName(type_)
                                         << ". Incorrect count read from file." << Korvanth::EndL;
                    count = left;
                }
            }
            // Made in its place, each identifier read where it goes: in the
            // set's block when it has room (taken after the value, which may
            // find the block full and leave the set without room).
            auto v = takeValue(ctx);
            if (UUIDex* room = count > 0 ? takeIds(ctx, count) : nullptr) {
                for (uint32_t i = 0; i < count; ++i) r.ReadNextExtendedGuid(room[i]);
                v->v.emplace<ExtendedGuidList>(ExtendedGuidList::Borrowed{}, room, count);
            } else {
                std::vector<UUIDex> ids(count);
                for (UUIDex& id : ids) r.ReadNextExtendedGuid(id);
                v->v.emplace<ExtendedGuidList>(std::move(ids));
            }
            data_ = std::move(v);
            return true;
        }
        case PropertyType_ArrayOfPropertyValues: {
            auto array = std::make_unique<PrtArrayOfPropertyValues>();
            array->read(ctx);
            array_ = std::move(array);
            return true;
        }
        case PropertyType_PropertySet: {
            clearData();
            auto set = std::make_unique<PropertySet>();
            set->read(ctx);
            data_ = readValue(ctx, std::move(set));
            return true;
        }
        default:
            return false;
    }
}

bool PropertyID::readSize(PropertyReadContext& ctx, uint64_t& size) const {
    switch (type_) {
        case PropertyType_NoData:
        case PropertyType_Bool:
        case PropertyType_ObjectID:
        case PropertyType_ObjectSpaceID:
        case PropertyType_ContextID:
            size = 0;
            return true;
        case PropertyType_OneByteOfData:
        case PropertyType_TwoBytesOfData:
        case PropertyType_FourBytesOfData:
        case PropertyType_EightBytesOfData:
        case PropertyType_ArrayOfObjectIDs:
        case PropertyType_ArrayOfObjectSpaceIDs:
        case PropertyType_ArrayOfContextIDs:
            size = minimumDataSize(type_);
            ctx.skip(static_cast<uint32_t>(size));
            return true;
        case PropertyType_FourBytesOfLengthFollowedByData:
            size = prt_four_bytes_read_size(ctx, value_);
            return true;
        case PropertyType_ArrayOfPropertyValues:
            size = PrtArrayOfPropertyValues::readSize(ctx);
            return true;
        case PropertyType_PropertySet:
            size = PropertySet::readSize(ctx);
            return true;
        default:
            return false;
    }
}

void PropertyID::WriteData(Stream& stream) const {
    switch (type_) {
        case PropertyType_OneByteOfData: {
            stream.WriteByte(GetAsByte());
            break;
        }
        case PropertyType_TwoBytesOfData:
        case PropertyType_FourBytesOfData:
        case PropertyType_EightBytesOfData: {
            std::vector<unsigned char> bytes;
            GetBytesFromPropData(minimumDataSize(type_), bytes);
            stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
            break;
        }
        case PropertyType_FourBytesOfLengthFollowedByData: {
            const auto* data = valueAs<PrtFourBytesOfLengthFollowedByData>();
            if (!data) {
                KLOG(kLogProject, 1) << "Attempt to write empty data to PrtFourBytesOfLengthFollowedByData"
                                     << Korvanth::EndL;
                PrtFourBytesOfLengthFollowedByData(value_).Write(stream);
            } else if (data->GetValueNumber() != value_) {
                // Readers size the data by the holding property's value
                // number, so it is written by the same.
                PrtFourBytesOfLengthFollowedByData fitted(*data);
                fitted.SetValueNumber(value_);
                fitted.Write(stream);
            } else {
                data->Write(stream);
            }
            break;
        }
        case PropertyType_ArrayOfObjectIDs:
        case PropertyType_ArrayOfObjectSpaceIDs:
        case PropertyType_ArrayOfContextIDs: {
            const auto* ids = valueAs<ExtendedGuidList>();
            writeUInt32LE(stream, ids ? static_cast<uint32_t>(ids->size()) : 0u);
            break;
        }
        case PropertyType_ArrayOfPropertyValues:
            // Without an array the count 0 keeps the set readable.
            if (array_)
                array_->Write(stream);
            else
                writeUInt32LE(stream, 0);
            break;
        case PropertyType_PropertySet: {
            const auto* set = valueAs<std::unique_ptr<PropertySet>>();
            // Without a set an empty one keeps the outer set readable.
            if (set && *set)
                (*set)->Write(stream);
            else
                writeUInt16LE(stream, 0);
            break;
        }
        default:
            break;
    }
}

void PropertyID::GetIDs(std::shared_ptr<GlobalIdentificationTable> table, ObjectSpaceObjectStream* oids,
                        ObjectSpaceObjectStream* osids, ObjectSpaceObjectStream* contextIds) const {
    auto addOne = [&](ObjectSpaceObjectStream* target) {
        // A property left without its reference by a damaged file still
        // takes one place in the stream, so that the properties after it
        // keep their own identifiers when read back.
        UUIDex id;
        if (target) target->Add(table, idValue(id) ? id : UUIDex::Empty());
    };
    auto addList = [&](ObjectSpaceObjectStream* target) {
        const auto* ids = valueAs<ExtendedGuidList>();
        if (!target || !ids) return;
        for (const UUIDex& id : *ids) target->Add(table, id);
    };
    switch (type_) {
        case PropertyType_ObjectID:
            addOne(oids);
            break;
        case PropertyType_ArrayOfObjectIDs:
            addList(oids);
            break;
        case PropertyType_ObjectSpaceID:
            addOne(osids);
            break;
        case PropertyType_ArrayOfObjectSpaceIDs:
            addList(osids);
            break;
        case PropertyType_ContextID:
            addOne(contextIds);
            break;
        case PropertyType_ArrayOfContextIDs:
            addList(contextIds);
            break;
        case PropertyType_ArrayOfPropertyValues:
            if (array_)
                property_id_list_get_compact_ids(array_->GetProperties(), table, oids, osids, contextIds);
            break;
        case PropertyType_PropertySet: {
            const auto* set = valueAs<std::unique_ptr<PropertySet>>();
            if (set && *set)
                property_id_list_get_compact_ids((*set)->GetProperties(), table, oids, osids, contextIds);
            break;
        }
        default:
            break;
    }
}

void PropertyID::DeleteData() {
    clearData();
    array_.reset();
}

bool PropertyID::operator==(const PropertyID& other) const {
    return boolValue_ == other.boolValue_ && type_ == other.type_ && value_ == other.value_ &&
           data_.get() == other.data_.get() && smallId_ == other.smallId_;
}

void PropertyID::GetBytesFromPropData(uint32_t n, std::vector<unsigned char>& out) const {
    // A one-byte value is no byte string (GetAsByte reads it).
    if (smallId_ != 0 && smallSize_ > 1) {
        out.assign(n, 0);
        std::copy_n(small_, std::min<size_t>(n, smallSize_), out.begin());
        return;
    }
    const auto* bytes = valueAs<std::vector<unsigned char>>();
    if (bytes && bytes->size() == n) {
        out = *bytes;
        return;
    }
    out.assign(n, 0);
    if (bytes) std::copy_n(bytes->begin(), std::min<size_t>(n, bytes->size()), out.begin());
}

namespace {

// GetBytesFromPropData into n (at most 8) bytes of the caller's: the small
// value held in the property (when it has one of two bytes or more), else
// the byte vector, overlaid on zeros.
void fixedBytes(uint32_t n, unsigned char* out, bool small, const unsigned char* smallBytes, size_t smallSize,
                const std::vector<unsigned char>* bytes) {
    std::memset(out, 0, n);
    if (small) {
        std::memcpy(out, smallBytes, std::min<size_t>(n, smallSize));
        return;
    }
    if (bytes) std::memcpy(out, bytes->data(), std::min<size_t>(n, bytes->size()));
}

}  // namespace

uint8_t PropertyID::GetAsByte() const {
    return smallId_ != 0 && smallSize_ == 1 ? small_[0] : 0;
}

void PropertyID::SetAsByte(uint8_t v) {
    storeSmall(&v, 1);
}

uint16_t PropertyID::GetAsUInt16() const {
    unsigned char bytes[2];
    fixedBytes(2, bytes, smallId_ != 0 && smallSize_ > 1, small_, smallSize_,
               valueAs<std::vector<unsigned char>>());
    return loadU16(bytes);
}

void PropertyID::SetAsUInt16(uint16_t v) {
    std::vector<unsigned char> bytes;
    BitConverter::GetBytes(&bytes, static_cast<unsigned short>(v));
    store(std::move(bytes));
}

uint32_t PropertyID::GetAsUInt32() const {
    unsigned char bytes[4];
    fixedBytes(4, bytes, smallId_ != 0 && smallSize_ > 1, small_, smallSize_,
               valueAs<std::vector<unsigned char>>());
    return loadU32(bytes);
}

void PropertyID::SetAsUInt32(uint32_t v) {
    std::vector<unsigned char> bytes;
    BitConverter::GetBytes(&bytes, static_cast<unsigned int>(v));
    store(std::move(bytes));
}

float PropertyID::GetAsFloat() const {
    unsigned char bytes[4];
    fixedBytes(4, bytes, smallId_ != 0 && smallSize_ > 1, small_, smallSize_,
               valueAs<std::vector<unsigned char>>());
    const uint32_t word = loadU32(bytes);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void PropertyID::SetAsFloat(float v) {
    std::vector<unsigned char> bytes;
    BitConverter::GetBytes(&bytes, v);
    store(std::move(bytes));
}

DateTime PropertyID::GetAsTime32() const {
    return DateTime::FromTime32(GetAsUInt32());
}

void PropertyID::SetAsTime32(DateTime t) {
    SetAsUInt32(t.ToTime32());
}

DateTime PropertyID::GetAsFileTime() const {
    unsigned char bytes[8];
    fixedBytes(8, bytes, smallId_ != 0 && smallSize_ > 1, small_, smallSize_,
               valueAs<std::vector<unsigned char>>());
    return DateTime::FromFileTime(loadU64(bytes));
}

void PropertyID::SetAsFileTime(const DateTime& t) {
    std::vector<unsigned char> bytes;
    BitConverter::GetBytes(&bytes, static_cast<unsigned long long>(t.ToFileTime()));
    store(std::move(bytes));
}

namespace {

PrtFourBytesOfLengthFollowedByData dataOf(uint32_t valueNumber, std::vector<unsigned char> bytes) {
    PrtFourBytesOfLengthFollowedByData data(valueNumber);
    data.SetData(std::move(bytes));
    return data;
}

}  // namespace

UUID PropertyID::GetAsGuid() const {
    const auto* data = valueAs<PrtFourBytesOfLengthFollowedByData>();
    if (!data || data->View().size() != 16) return UUID::Empty();
    return UUID(Buffer(data->View().data(), size_t{16}));
}

void PropertyID::SetAsGuid(UUID guid) {
    store(dataOf(value_, guid.toBuffer().asVector()));
}

std::list<UUID> PropertyID::GetAsGuidsList() const {
    std::list<UUID> guids;
    const auto* data = valueAs<PrtFourBytesOfLengthFollowedByData>();
    if (!data) return guids;
    const PropertyDataView bytes = data->View();
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16)
        guids.push_back(UUID(Buffer(reinterpret_cast<const char*>(bytes.data()) + at, 16)));
    return guids;
}

void PropertyID::SetAsGuidsList(std::list<UUID> guids) {
    std::vector<unsigned char> bytes;
    bytes.reserve(guids.size() * 16);
    for (const UUID& guid : guids) {
        const Buffer stored = guid.toBuffer();
        bytes.insert(bytes.end(), stored.bytes(), stored.bytes() + stored.size());
    }
    store(dataOf(value_, std::move(bytes)));
}

String PropertyID::GetAsUnicodeString() const {
    const auto* data = valueAs<PrtFourBytesOfLengthFollowedByData>();
    if (!data) return String();
    const PropertyDataView bytes = data->View();
    String text{CharBuffer<Encoding::UTF16LE>(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
    return text.trimRight(String(L"\0", 1));
}

void PropertyID::SetAsUnicodeString(String s) {
    if (!s.empty() && s.back() != L'\0') s.push_back(L'\0');
    std::vector<unsigned char> bytes = s.toUTFMS();
    if (s.empty()) bytes.assign(2, 0);
    store(dataOf(value_, std::move(bytes)));
}

String PropertyID::GetAsASCIIString() const {
    const auto* data = valueAs<PrtFourBytesOfLengthFollowedByData>();
    if (!data) return String();
    const PropertyDataView bytes = data->View();
    return String(CharBuffer<Encoding::ASCII>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void PropertyID::SetAsASCIIString(String s) {
    std::vector<unsigned char> bytes = s.toASCIIMS();
    if (!s.empty() && bytes.empty()) {
        // Text beyond ASCII keeps its single-byte UTF-8 characters.
        const CharBuffer<Encoding::UTF8> utf8 = s.toUTF8();
        for (unsigned char c : std::string(utf8))
            if (c < 0xC2) bytes.push_back(c);
    }
    store(dataOf(value_, std::move(bytes)));
}

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> PropertyID::GetAsDataContainer() const {
    const auto* data = valueAs<PrtFourBytesOfLengthFollowedByData>();
    return data ? std::make_shared<PrtFourBytesOfLengthFollowedByData>(*data) : nullptr;
}

const PrtFourBytesOfLengthFollowedByData* PropertyID::GetAsDataView() const {
    return valueAs<PrtFourBytesOfLengthFollowedByData>();
}

void PropertyID::SetAsDataContainer(const PrtFourBytesOfLengthFollowedByData* data) {
    if (data)
        store(PrtFourBytesOfLengthFollowedByData(*data));
    else
        clearData();
}

void PropertyID::SetAsDataContainer(std::shared_ptr<PrtFourBytesOfLengthFollowedByData> data) {
    SetAsDataContainer(data.get());
}

UUIDex PropertyID::GetAsExtendedGuid() const {
    UUIDex id;
    return idValue(id) ? id : UUIDex::Empty();
}

void PropertyID::SetAsExtendedGuid(UUIDex id) {
    storeId(id);
}

const ExtendedGuidList* PropertyID::GetAsExtendedGuidsList() const {
    return valueAs<ExtendedGuidList>();
}

ExtendedGuidList* PropertyID::GetAsExtendedGuidsList() {
    return valueAs<ExtendedGuidList>();
}

void PropertyID::SetAsExtendedGuidsList(const ExtendedGuidList* ids) {
    store(ExtendedGuidList(ids ? ids->ToVector() : std::vector<UUIDex>()));
}

void PropertyID::SetAsExtendedGuidsList(const std::vector<UUIDex>* ids) {
    store(ExtendedGuidList(ids ? std::vector<UUIDex>(*ids) : std::vector<UUIDex>()));
}

void PropertyID::SetAsExtendedGuidsList(const std::list<UUIDex>* ids) {
    store(ExtendedGuidList(ids ? std::vector<UUIDex>(ids->begin(), ids->end()) : std::vector<UUIDex>()));
}

UUIDex PropertyID::GetAsFirstIDInList() const {
    const auto* ids = valueAs<ExtendedGuidList>();
    return ids && ids->size() == 1 ? ids->front() : UUIDex();
}

void PropertyID::SetAsFirstIDInList(UUIDex id) {
    store(ExtendedGuidList(std::vector<UUIDex>{id}));
}

const PropertySet* PropertyID::GetAsPropertySet() const {
    const auto* set = valueAs<std::unique_ptr<PropertySet>>();
    return set ? set->get() : nullptr;
}

PropertySet* PropertyID::GetAsPropertySet() {
    auto* set = valueAs<std::unique_ptr<PropertySet>>();
    return set ? set->get() : nullptr;
}

void PropertyID::SetAsPropertySet(PropertySet* set) {
    store(std::unique_ptr<PropertySet>(set));
}

PrtArrayOfPropertyValues* PropertyID::GetAsPropSetContainer() const {
    return array_.get();
}

void PropertyID::SetAsPropSetContainer(PrtArrayOfPropertyValues* array) {
    array_.reset(array);
}

String PropertyID::getTextASCII() const {
    return type_ == PropertyType_FourBytesOfLengthFollowedByData ? GetAsASCIIString() : String();
}

String PropertyID::getTextUnicode() const {
    return type_ == PropertyType_FourBytesOfLengthFollowedByData ? GetAsUnicodeString() : String();
}

std::string PropertyID::getHEXProprtyValue() const {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value_));
    return text;
}

std::string PropertyID::GetPropertyTypeName() const {
    return MSONE::PropertyTypeName(static_cast<int32_t>(value_));
}

// A new property's small value: nothing to release first, and the sizes
// read from files copied as fixed sizes.
inline void PropertyID::storeFreshSmall(const unsigned char* bytes, uint8_t size) {
    switch (size) {
        case 1:
            small_[0] = bytes[0];
            break;
        case 2:
            std::memcpy(small_, bytes, 2);
            break;
        case 4:
            std::memcpy(small_, bytes, 4);
            break;
        case 8:
            std::memcpy(small_, bytes, 8);
            break;
        default:
            std::memcpy(small_, bytes, size);
            break;
    }
    smallSize_ = size;
    smallId_ = nextInlineValueId();
}

inline bool PropertyID::readFresh(PropertyReadContext& ctx) {
    switch (type_) {
        case PropertyType_NoData:
        case PropertyType_Bool:
            return true;
        case PropertyType_OneByteOfData:
            storeFreshSmall(ctx.view(1), 1);
            return true;
        case PropertyType_TwoBytesOfData:
            storeFreshSmall(ctx.view(2), 2);
            return true;
        case PropertyType_FourBytesOfData:
            storeFreshSmall(ctx.view(4), 4);
            return true;
        case PropertyType_EightBytesOfData:
            storeFreshSmall(ctx.view(8), 8);
            return true;
        case PropertyType_ObjectID: {
            // A used-up OIDs stream leaves the property without a reference.
            UUIDex id;
            if (ctx.oids->ReadNextExtendedGuid(id)) {
                std::memcpy(small_, &id, sizeof id);
                hasInlineId_ = true;
                smallId_ = nextInlineValueId();
            }
            return true;
        }
        default:
            return readData(ctx);
    }
}

// ---- PropertySet ----------------------------------------------------------

PropertySet::PropertySet() = default;
PropertySet::PropertySet(const PropertySet& other) = default;
PropertySet& PropertySet::operator=(const PropertySet& other) = default;
PropertySet::PropertySet(const PropertyList& properties)
    : cProperties_(static_cast<uint16_t>(properties.size())), properties_(properties) {}
PropertySet::PropertySet(PropertyList&& properties)
    : cProperties_(static_cast<uint16_t>(properties.size())), properties_(std::move(properties)) {}
PropertySet::~PropertySet() = default;

void PropertySet::Read(Stream& stream, ObjectSpaceObjectStreamReader& oids,
                       ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds) {
    PropertyReadContext ctx(stream, oids, osids, contextIds);
    read(ctx);
}

void PropertySet::Read(InPlaceBytes& bytes, ObjectSpaceObjectStreamReader& oids,
                       ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds) {
    PropertyReadContext ctx(bytes, oids, osids, contextIds);
    read(ctx);
}

void PropertySet::ReadList(PropertyList& properties, InPlaceBytes& bytes, ObjectSpaceObjectStreamReader& oids,
                           ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds) {
    PropertyReadContext ctx(bytes, oids, osids, contextIds);
    uint16_t count = 0;
    readList(ctx, properties, count);
}

void PropertySet::read(PropertyReadContext& ctx) {
    readList(ctx, properties_, cProperties_);
}

void PropertySet::readList(PropertyReadContext& ctx, PropertyList& properties, uint16_t& count) {
    PropertyReadContext::Nesting nesting(ctx);
    const uint16_t n = ctx.readU16();
    count = n;
    if (n == 0) return;
    const unsigned char* words = ctx.view(uint32_t{n} * 4);
    // The properties go into the list before their data is read, so that
    // those after an unknown type keep their headers. The words are read
    // before any data, since the view lasts only until the next read.
    const size_t first = properties.size();
    // Made empty in one pass, then given their headers.
    properties.resize(first + n);
    size_t values = 0, dataValues = 0;
    uint32_t types = 0;
    PropertyID* const made = properties.data() + first;
    for (uint32_t i = 0; i < n; ++i) {
        PropertyID& p = made[i];
        p.setHeaderWord(loadU32(words + 4 * size_t{i}));
        values += readsIntoValue(p.type_);
        dataValues += p.type_ == PropertyType_FourBytesOfLengthFollowedByData;
        types |= 1u << p.type_;
    }
    SlotScope slots(ctx, values, idRoom(ctx, types), dataRoom(ctx, dataValues));
    // Reading a property never changes this list (nested sets have their
    // own), so its range is taken once.
    for (PropertyID *p = properties.data() + first, *end = properties.data() + properties.size(); p != end;
         ++p)
        if (!p->readFresh(ctx)) break;
}

uint32_t PropertySet::ReadSize(Stream& stream) {
    PropertyReadContext ctx(stream);
    const uint32_t size = toUInt32(readSize(ctx));
    if (stream.Position() != ctx.pos) throw std::runtime_error("PropertySet size and file seek mismatch");
    return size;
}

uint64_t PropertySet::readSize(PropertyReadContext& ctx) {
    PropertyReadContext::Nesting nesting(ctx);
    const int64_t start = ctx.pos;
    const uint16_t count = ctx.readU16();
    std::vector<unsigned char> words;
    ctx.readBytes(words, uint32_t{count} * 4);
    uint64_t size = 2 + uint64_t{count} * 4;
    PropertyID header;
    for (uint32_t i = 0; i < count; ++i) {
        header.setHeaderWord(BitConverter::ToUInt32(&words, static_cast<int>(i * 4)));
        uint64_t s = 0;
        if (!header.readSize(ctx, s)) break;
        size += s;
    }
    if (static_cast<uint64_t>(ctx.pos - start) != size)
        throw std::runtime_error("PropertySet size and file seek mismatch");
    return size;
}

void PropertySet::Write(Stream& stream) const {
    // The count is 16-bit: a longer list cannot be stored as one set.
    if (properties_.size() > 0xFFFF)
        throw std::runtime_error("A property set holds at most 65535 properties");
    writeUInt16LE(stream, static_cast<uint16_t>(properties_.size()));
    for (const auto& p : properties_) p.WriteHeader(stream);
    for (const auto& p : properties_) p.WriteData(stream);
}

// ---- PrtArrayOfPropertyValues ---------------------------------------------

PrtArrayOfPropertyValues::PrtArrayOfPropertyValues() = default;

PrtArrayOfPropertyValues::PrtArrayOfPropertyValues(const PrtArrayOfPropertyValues& other)
    : cProperties_(other.cProperties_), prid_(other.prid_), properties_(other.properties_) {}

PrtArrayOfPropertyValues::~PrtArrayOfPropertyValues() = default;

void PrtArrayOfPropertyValues::CopyDataFrom(const PrtArrayOfPropertyValues* other) {
    if (!other || other == this) return;
    cProperties_ = other->cProperties_;
    prid_ = other->prid_;
    properties_ = other->properties_;
}

bool PrtArrayOfPropertyValues::operator==(const PrtArrayOfPropertyValues& other) const {
    return cProperties_ == other.cProperties_ && prid_.get() == other.prid_.get() &&
           properties_ == other.properties_;
}

void PrtArrayOfPropertyValues::Read(Stream& stream, ObjectSpaceObjectStreamReader& oids,
                                    ObjectSpaceObjectStreamReader& osids,
                                    ObjectSpaceObjectStreamReader& contextIds) {
    PropertyReadContext ctx(stream, oids, osids, contextIds);
    read(ctx);
}

void PrtArrayOfPropertyValues::read(PropertyReadContext& ctx) {
    PropertyReadContext::Nesting nesting(ctx);
    cProperties_ = ctx.readU32();
    properties_.clear();
    if (cProperties_ == 0) return;
    auto prid = std::make_shared<PropertyID>();
    prid->setHeaderWord(ctx.readU32());
    prid_ = prid;
    checkArrayCount(ctx, cProperties_, prid->GetType());
    properties_.reserve(cProperties_);
    const uint32_t type = prid->GetType();
    const uint32_t word = headerWord(*prid);
    SlotScope slots(ctx, readsIntoValue(type) ? cProperties_ : 0, 0,
                    type == PropertyType_FourBytesOfLengthFollowedByData ? dataRoom(ctx, cProperties_) : 0);
    for (uint32_t i = 0; i < cProperties_; ++i) {
        properties_.emplace_back(PropertyID::FromWord{}, word).readFresh(ctx);
    }
}

uint32_t PrtArrayOfPropertyValues::ReadSize(Stream& stream) {
    PropertyReadContext ctx(stream);
    return toUInt32(readSize(ctx));
}

uint64_t PrtArrayOfPropertyValues::readSize(PropertyReadContext& ctx) {
    PropertyReadContext::Nesting nesting(ctx);
    const uint32_t count = ctx.readU32();
    if (count == 0) return 4;
    PropertyID element;
    element.setHeaderWord(ctx.readU32());
    checkArrayCount(ctx, count, element.GetType());
    uint64_t size = 8;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t s = 0;
        if (!element.readSize(ctx, s)) break;
        size += s;
    }
    return size;
}

void PrtArrayOfPropertyValues::Write(Stream& stream) const {
    writeUInt32LE(stream, static_cast<uint32_t>(properties_.size()));
    if (properties_.empty()) return;
    writeUInt32LE(stream, headerWord(prid_ ? *prid_ : properties_.front()));
    for (const auto& p : properties_) p.WriteData(stream);
}

// ---- free functions -------------------------------------------------------

void property_id_list_get_compact_ids(const PropertyList& properties,
                                      std::shared_ptr<GlobalIdentificationTable> table,
                                      ObjectSpaceObjectStream* oids, ObjectSpaceObjectStream* osids,
                                      ObjectSpaceObjectStream* contextIds) {
    for (const auto& p : properties) p.GetIDs(table, oids, osids, contextIds);
}

void property_id_list_get_ids(const PropertyList& properties, std::vector<UUIDex>& oids,
                              std::vector<UUIDex>& osids, std::vector<UUIDex>& contextIds) {
    auto table = std::make_shared<GlobalIdentificationTable>();
    ObjectSpaceObjectStream o, os, c;
    property_id_list_get_compact_ids(properties, table, &o, &os, &c);
    oids = object_space_object_stream_get_ids(o);
    osids = object_space_object_stream_get_ids(os);
    contextIds = object_space_object_stream_get_ids(c);
}

const PropertyID* property_id_find_first_with_value(const PropertyList& properties, uint32_t value) {
    for (const auto& p : properties)
        if (p.GetValue() == value) return &p;
    return nullptr;
}

PropertyID* property_id_find_first_with_value(PropertyList& properties, uint32_t value) {
    for (auto& p : properties)
        if (p.GetValue() == value) return &p;
    return nullptr;
}

PropertyList sort(const PropertyList& properties) {
    PropertyList sorted = properties;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PropertyID& a, const PropertyID& b) { return a.GetValue() < b.GetValue(); });
    return sorted;
}

std::vector<unsigned char> serialize(PropertySet& set) {
    MSUTILS::MemoryStream stream;
    set.Write(stream);
    std::vector<unsigned char> bytes;
    stream.ToArray(bytes);
    return bytes;
}

std::vector<unsigned char> serialize(const PropertyList& properties) {
    PropertySet set(properties);
    return serialize(set);
}

}  // namespace Korvanth::MSONESTORE
