#pragma once
// [MS-ONESTORE] JCID: the type of an object (a 16-bit index) and five flags
// saying what kind of data the object holds.

#include <cstdint>
#include <string>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class JCID {
public:
    // Empty: index 0, no flag, and marked as not set.
    JCID() = default;

    static JCID CreateEmpty() { return JCID(); }
    static JCID CreateWithValue(unsigned value);
    // The index with IsPropertySet and no other flag.
    static JCID CreateWithIndex(unsigned short index);

    // Decodes a 32-bit value; bits 21-31 are dropped.
    void SetValue(unsigned value);
    unsigned GetValue() const;
    static unsigned short GetIndexOnly(unsigned value) { return static_cast<unsigned short>(value & 0xFFFF); }

    bool Empty() const { return empty_; }
    unsigned short GetIndex() const { return index_; }
    void SetIndex(unsigned short index) {
        index_ = index;
        empty_ = false;
    }

    bool GetIsPropertySet() const { return isPropertySet_; }
    bool GetIsReadonly() const { return isReadOnly_; }
    bool GetIsFileData() const { return isFileData_; }
    void SetIsPropertySet(bool value);
    void SetIsReadonly(bool value);
    void SetIsFileData(bool value);

    // Lower-case hexadecimal, no prefix, no padding.
    std::string getHEXValue() const;

    void Read(Stream& stream);
    void Write(Stream& stream) const;

    friend bool operator==(const JCID& a, const JCID& b) {
        return a.GetValue() == b.GetValue() && a.empty_ == b.empty_;
    }

private:
    bool empty_ = true;
    unsigned short index_ = 0;
    bool isBinary_ = false;
    bool isPropertySet_ = false;
    bool isGraphNode_ = false;
    bool isFileData_ = false;
    bool isReadOnly_ = false;
};

}  // namespace Korvanth::MSONESTORE
