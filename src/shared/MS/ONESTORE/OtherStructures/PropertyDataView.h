#pragma once
// Read-only bytes of a length-prefixed property value: where they lie, with
// the reading side of a byte vector (size, indexing, iteration, comparison)
// and a copy into a vector when a caller needs one of its own.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace Korvanth::MSONESTORE {

class PropertyDataView {
public:
    using value_type = unsigned char;
    using size_type = size_t;
    using const_iterator = const unsigned char*;
    using iterator = const_iterator;

    PropertyDataView() = default;
    PropertyDataView(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    explicit PropertyDataView(const std::vector<unsigned char>& bytes)
        : data_(bytes.data()), size_(bytes.size()) {}

    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    unsigned char operator[](size_t i) const { return data_[i]; }
    unsigned char at(size_t i) const {
        if (i >= size_) throw std::out_of_range("Property data index out of range");
        return data_[i];
    }
    unsigned char front() const { return data_[0]; }
    unsigned char back() const { return data_[size_ - 1]; }

    std::vector<unsigned char> ToVector() const { return std::vector<unsigned char>(begin(), end()); }
    // NOLINTNEXTLINE(google-explicit-constructor): callers that keep the bytes take a copy.
    operator std::vector<unsigned char>() const { return ToVector(); }

    friend bool operator==(const PropertyDataView& a, const PropertyDataView& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::equal(a.begin(), a.end(), b.begin()));
    }
    friend bool operator==(const PropertyDataView& a, const std::vector<unsigned char>& b) {
        return a == PropertyDataView(b);
    }

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace Korvanth::MSONESTORE
