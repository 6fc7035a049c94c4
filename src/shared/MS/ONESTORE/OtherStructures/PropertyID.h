#pragma once
// [MS-ONESTORE] properties and property sets. A property is a PropertyID
// word (26-bit id, 5-bit type, one bool bit) with the value its type calls
// for; references to objects, object spaces and contexts are not stored in
// the values but taken, in property order, from the three ID streams of the
// property block (ObjectSpaceObjectStream.h).

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/OtherStructures/ExtendedGuidList.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth {
class Stream;
class DateTime;
struct InPlaceBytes;
}  // namespace Korvanth

namespace Korvanth::MSONESTORE {

class GlobalIdentificationTable;
class ObjectSpaceObjectStream;
class ObjectSpaceObjectStreamReader;
class PrtFourBytesOfLengthFollowedByData;
class PrtArrayOfPropertyValues;
class PropertySet;
class PropertyID;
struct PropertyReadContext;

// Properties are held by value, side by side: a list costs one allocation,
// and a copy of a property shares its value (see PropertyID's copy).
using PropertyList = std::vector<PropertyID>;

// Property types ([MS-ONESTORE] names); every other type is unknown and ends
// the reading of its property set.
enum PropertyType : uint32_t {
    PropertyType_NoData = 0x1,
    PropertyType_Bool = 0x2,
    PropertyType_OneByteOfData = 0x3,
    PropertyType_TwoBytesOfData = 0x4,
    PropertyType_FourBytesOfData = 0x5,
    PropertyType_EightBytesOfData = 0x6,
    PropertyType_FourBytesOfLengthFollowedByData = 0x7,
    PropertyType_ObjectID = 0x8,
    PropertyType_ArrayOfObjectIDs = 0x9,
    PropertyType_ObjectSpaceID = 0xA,
    PropertyType_ArrayOfObjectSpaceIDs = 0xB,
    PropertyType_ContextID = 0xC,
    PropertyType_ArrayOfContextIDs = 0xD,
    PropertyType_ArrayOfPropertyValues = 0x10,
    PropertyType_PropertySet = 0x11,
};

class PropertyID {
    // Only the readers can name the key of PropertyID(FromWord, word).
    struct FromWord {};

public:
    using Ptr = std::shared_ptr<PropertyID>;

    PropertyID() = default;
    // Value number v & 0x7FFFFFFF; boolValue stays false whatever bit 31 is.
    explicit PropertyID(uint32_t v);
    // Reads one PropertyID word; boolValue is bit 31.
    explicit PropertyID(Stream& stream);
    // Same header and boolValue, sharing the value. The array value of an
    // ArrayOfPropertyValues property is copied too (its elements shared), so
    // a copy never writes a property without its data.
    PropertyID(const PropertyID& other);
    PropertyID& operator=(const PropertyID& other);
    PropertyID(PropertyID&& other) noexcept;
    // A property made by the readers from a stored header word, holding no
    // value yet (its key is theirs).
    PropertyID(FromWord, uint32_t word)
        : type_((word >> 26) & 0x1F), value_(word & 0x7FFFFFFF), boolValue_((word >> 31) != 0) {}
    PropertyID& operator=(PropertyID&& other) noexcept;
    ~PropertyID();

    static Ptr Create();
    static Ptr Create(uint32_t v);
    static Ptr Create(Stream& stream);
    static Ptr Create(const PropertyID& other);

    uint32_t GetType() const { return type_; }
    uint32_t GetValue() const { return value_; }
    void SetValue(uint32_t v) {
        value_ = v & 0x7FFFFFFF;
        type_ = (v >> 26) & 0x1F;
    }
    bool GetBoolValue() const { return boolValue_; }
    void SetBoolValue(bool b) { boolValue_ = b; }

    void ReadHeader(Stream& stream);
    void WriteHeader(Stream& stream) const;

    // Reads the property's data at the stream's position and takes its
    // identifiers from the three readers; false (nothing read) for an unknown
    // type. Broken identifier references and lengths are repaired and logged;
    // data that would run past the end of the stream, counts that exceed what
    // remains and nesting deeper than the limit throw std::runtime_error.
    bool ReadData(Stream& stream, ObjectSpaceObjectStreamReader& oids, ObjectSpaceObjectStreamReader& osids,
                  ObjectSpaceObjectStreamReader& contextIds);
    // Moves over the property's data without building a value; false (nothing
    // moved) for an unknown type.
    bool ReadSize(Stream& stream, uint32_t& size);
    // Writes the data (not the header).
    void WriteData(Stream& stream) const;
    // Appends the property's identifiers, as CompactIDs of the table, to the
    // three streams (nested values depth-first).
    void GetIDs(std::shared_ptr<GlobalIdentificationTable> table, ObjectSpaceObjectStream* oids,
                ObjectSpaceObjectStream* osids, ObjectSpaceObjectStream* contextIds) const;
    void DeleteData();
    // Whether the property holds a value (or a nested array) at all.
    bool HasValue() const { return data_ != nullptr || array_ != nullptr || smallId_ != 0; }

    // Same header and boolValue and the very same value object (or none).
    bool operator==(const PropertyID& other) const;
    bool operator!=(const PropertyID& other) const { return !(*this == other); }

    // n bytes: the byte-vector value when it has exactly n bytes, else n zero
    // bytes overlaid with the first bytes of the value.
    void GetBytesFromPropData(uint32_t n, std::vector<unsigned char>& out) const;

    // Typed access. A getter on a property that holds no value, or a value of
    // another kind, gives the zero or empty result.
    uint8_t GetAsByte() const;
    void SetAsByte(uint8_t v);
    uint16_t GetAsUInt16() const;
    void SetAsUInt16(uint16_t v);
    uint32_t GetAsUInt32() const;
    void SetAsUInt32(uint32_t v);
    float GetAsFloat() const;
    void SetAsFloat(float v);
    // Unsigned seconds since 1980-01-01 00:00:00 UTC.
    DateTime GetAsTime32() const;
    void SetAsTime32(DateTime t);
    // FILETIME: 100-ns ticks since 1601-01-01 00:00:00 UTC.
    DateTime GetAsFileTime() const;
    void SetAsFileTime(const DateTime& t);
    // The 16-byte stored GUID; UUID::Empty when the data is not 16 bytes.
    UUID GetAsGuid() const;
    void SetAsGuid(UUID guid);
    // Whole 16-byte groups give GUIDs; a shorter remainder is ignored.
    std::list<UUID> GetAsGuidsList() const;
    void SetAsGuidsList(std::list<UUID> guids);
    // UTF-16LE with a terminating NUL; the getter drops trailing NULs.
    String GetAsUnicodeString() const;
    void SetAsUnicodeString(String s);
    String GetAsASCIIString() const;
    void SetAsASCIIString(String s);
    // A copy of the held data (null when there is none).
    std::shared_ptr<PrtFourBytesOfLengthFollowedByData> GetAsDataContainer() const;
    // The held data itself, for reading it without a copy (null when there
    // is none); valid while the property keeps this value.
    const PrtFourBytesOfLengthFollowedByData* GetAsDataView() const;
    void SetAsDataContainer(const PrtFourBytesOfLengthFollowedByData* data);
    void SetAsDataContainer(std::shared_ptr<PrtFourBytesOfLengthFollowedByData> data);
    // UUIDex::Empty when there is no value.
    UUIDex GetAsExtendedGuid() const;
    void SetAsExtendedGuid(UUIDex id);
    // The held identifiers (null when there are none); the setters store a
    // copy.
    const ExtendedGuidList* GetAsExtendedGuidsList() const;
    ExtendedGuidList* GetAsExtendedGuidsList();
    void SetAsExtendedGuidsList(const ExtendedGuidList* ids);
    void SetAsExtendedGuidsList(const std::vector<UUIDex>* ids);
    void SetAsExtendedGuidsList(const std::list<UUIDex>* ids);
    // The single element of a one-element list, else the zero UUIDex.
    UUIDex GetAsFirstIDInList() const;
    void SetAsFirstIDInList(UUIDex id);
    // The held set (null when there is none); the setter takes ownership.
    const PropertySet* GetAsPropertySet() const;
    PropertySet* GetAsPropertySet();
    void SetAsPropertySet(PropertySet* set);
    // The array value (null when there is none); the setter takes ownership
    // and replaces only the array value.
    PrtArrayOfPropertyValues* GetAsPropSetContainer() const;
    void SetAsPropSetContainer(PrtArrayOfPropertyValues* array);

    // GetAsASCIIString / GetAsUnicodeString for type 0x7, else empty.
    String getTextASCII() const;
    String getTextUnicode() const;
    // The value number in lower-case hex without prefix ("1c001c12").
    std::string getHEXProprtyValue() const;
    // The object model's name of the value number.
    std::string GetPropertyTypeName() const;

    struct Value;  // the held value, shared between a property and its copies

private:
    friend class PropertySet;
    friend class PrtArrayOfPropertyValues;

    void setHeaderWord(uint32_t word) {
        SetValue(word);
        boolValue_ = (word >> 31) != 0;
    }
    bool readData(PropertyReadContext& ctx);
    // readData for a property that holds no value yet, as a set's
    // properties are when read.
    bool readFresh(PropertyReadContext& ctx);
    void storeFreshSmall(const unsigned char* bytes, uint8_t size);
    bool readSize(PropertyReadContext& ctx, uint64_t& size) const;
    template <class T>
    const T* valueAs() const;
    template <class T>
    T* valueAs();
    template <class T>
    void store(T&& value);

    // The fields lie so that a property fills one cache line.
    uint32_t type_ = 0;
    uint32_t value_ = 0;
    // Values of one to eight bytes read from a file or set as a byte, and
    // single identifiers, live inside the property rather than in a value
    // object of their own. smallId_ names the stored value as the value
    // object's address does for the others (0 for none): copies keep it,
    // every new value gets another one.
    uint64_t smallId_ = 0;
    unsigned char small_[sizeof(UUIDex)] = {};
    bool boolValue_ = false;
    // What the inline storage above holds: nothing, one to eight bytes
    // (smallSize_ of them) or one identifier.
    bool hasInlineId_ = false;
    uint8_t smallSize_ = 0;
    std::shared_ptr<Value> data_;
    std::unique_ptr<PrtArrayOfPropertyValues> array_;

    void storeSmall(const unsigned char* bytes, uint8_t size);
    void storeId(const UUIDex& id);
    // The identifier held inside the property, when it holds one.
    bool idValue(UUIDex& out) const;
    void clearData() {
        data_.reset();
        smallId_ = 0;
        hasInlineId_ = false;
    }
};

class PropertySet {
public:
    using Ptr = std::shared_ptr<PropertySet>;

    PropertySet();
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet& other);
    // cProperties is the list size cut to 16 bits; the objects are shared.
    explicit PropertySet(const PropertyList& properties);
    explicit PropertySet(PropertyList&& properties);
    ~PropertySet();

    // Reads cProperties, the PropertyID words and each property's data,
    // stopping at the first property of an unknown type (it and those after
    // it keep their headers and hold no value). Appends to the list.
    void Read(Stream& stream, ObjectSpaceObjectStreamReader& oids, ObjectSpaceObjectStreamReader& osids,
              ObjectSpaceObjectStreamReader& contextIds);
    // The same over bytes in memory, from their position on (which moves).
    void Read(InPlaceBytes& bytes, ObjectSpaceObjectStreamReader& oids, ObjectSpaceObjectStreamReader& osids,
              ObjectSpaceObjectStreamReader& contextIds);
    // The same, appending the properties to a list of the caller's instead
    // of a set's own.
    static void ReadList(PropertyList& properties, InPlaceBytes& bytes, ObjectSpaceObjectStreamReader& oids,
                         ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds);
    // Moves over a stored set and returns its size; throws
    // std::runtime_error "PropertySet size and file seek mismatch" when the
    // stream did not move by that size.
    uint32_t ReadSize(Stream& stream);
    void Write(Stream& stream) const;

    uint16_t GetCount() const { return cProperties_; }
    const PropertyList& GetProperties() const { return properties_; }
    PropertyList& GetPropertiesMutable() { return properties_; }

private:
    friend class PropertyID;
    void read(PropertyReadContext& ctx);
    static void readList(PropertyReadContext& ctx, PropertyList& properties, uint16_t& count);
    static uint64_t readSize(PropertyReadContext& ctx);

    uint16_t cProperties_ = 0;
    PropertyList properties_;
};

// [MS-ONESTORE] prtArrayOfPropertyValues: a count, one PropertyID word that
// types every element (a PropertySet in files of the format), the elements.
class PrtArrayOfPropertyValues {
public:
    PrtArrayOfPropertyValues();
    // Copies cProperties, shares prid and copies the elements (which share
    // their values).
    PrtArrayOfPropertyValues(const PrtArrayOfPropertyValues& other);
    PrtArrayOfPropertyValues& operator=(const PrtArrayOfPropertyValues&) = delete;
    ~PrtArrayOfPropertyValues();

    void CopyDataFrom(const PrtArrayOfPropertyValues* other);
    // Same number of elements, equal elements (PropertyID's equality: the
    // same values) in order, the same prid object and equal cProperties.
    bool operator==(const PrtArrayOfPropertyValues& other) const;
    bool operator!=(const PrtArrayOfPropertyValues& other) const { return !(*this == other); }

    void Read(Stream& stream, ObjectSpaceObjectStreamReader& oids, ObjectSpaceObjectStreamReader& osids,
              ObjectSpaceObjectStreamReader& contextIds);
    uint32_t ReadSize(Stream& stream);
    void Write(Stream& stream) const;

    uint32_t GetCount() const { return cProperties_; }
    const std::shared_ptr<PropertyID>& GetPrid() const { return prid_; }
    void SetPrid(std::shared_ptr<PropertyID> prid) { prid_ = std::move(prid); }
    const PropertyList& GetProperties() const { return properties_; }
    PropertyList& GetPropertiesMutable() { return properties_; }

private:
    friend class PropertyID;
    void read(PropertyReadContext& ctx);
    static uint64_t readSize(PropertyReadContext& ctx);

    uint32_t cProperties_ = 0;
    std::shared_ptr<PropertyID> prid_;
    PropertyList properties_;
};

// Inline, so that clearing a list of properties that hold no value objects
// costs two checks each.
inline PropertyID::~PropertyID() = default;

// GetIDs of each property in list order.
void property_id_list_get_compact_ids(const PropertyList& properties,
                                      std::shared_ptr<GlobalIdentificationTable> table,
                                      ObjectSpaceObjectStream* oids, ObjectSpaceObjectStream* osids,
                                      ObjectSpaceObjectStream* contextIds);
// The three identifier lists in the order a writer stores them (made
// against a new, empty table and turned back into extended GUIDs); each
// output vector is replaced.
void property_id_list_get_ids(const PropertyList& properties, std::vector<UUIDex>& oids,
                              std::vector<UUIDex>& osids, std::vector<UUIDex>& contextIds);
// The first property with the value number, or null; the pointer is valid
// until the list changes.
const PropertyID* property_id_find_first_with_value(const PropertyList& properties, uint32_t value);
PropertyID* property_id_find_first_with_value(PropertyList& properties, uint32_t value);
// The same properties ordered by ascending value number; equal value numbers
// keep their order.
PropertyList sort(const PropertyList& properties);
// The bytes of PropertySet::Write.
std::vector<unsigned char> serialize(PropertySet& set);
std::vector<unsigned char> serialize(const PropertyList& properties);

}  // namespace Korvanth::MSONESTORE
