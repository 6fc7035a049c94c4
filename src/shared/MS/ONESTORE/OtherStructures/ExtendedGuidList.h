#pragma once
// The identifiers an ID-array property holds, side by side. A list read
// from a file lies in the storage of the property set it was read with (no
// allocation of its own); one set by a caller owns its identifiers. It reads
// like a vector, and its identifiers may be replaced where they are.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class ExtendedGuidList {
public:
    using value_type = UUIDex;
    using size_type = size_t;
    using reference = UUIDex&;
    using const_reference = const UUIDex&;
    using iterator = UUIDex*;
    using const_iterator = const UUIDex*;

    ExtendedGuidList() = default;
    explicit ExtendedGuidList(std::vector<UUIDex> ids) : owned_(std::move(ids)) { pointAtOwned(); }
    // Identifiers held elsewhere, which the caller keeps alive and in place
    // for as long as this list lives.
    struct Borrowed {};
    ExtendedGuidList(Borrowed, UUIDex* ids, size_t count) : data_(ids), size_(count) {}

    // A copy, and a list moved from a borrowing one, own their identifiers.
    ExtendedGuidList(const ExtendedGuidList& other) : owned_(other.begin(), other.end()) { pointAtOwned(); }
    ExtendedGuidList& operator=(const ExtendedGuidList& other) {
        if (this != &other) {
            owned_.assign(other.begin(), other.end());
            pointAtOwned();
        }
        return *this;
    }
    ExtendedGuidList(ExtendedGuidList&& other) noexcept { take(other); }
    ExtendedGuidList& operator=(ExtendedGuidList&& other) noexcept {
        if (this != &other) take(other);
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    UUIDex* data() { return data_; }
    const UUIDex* data() const { return data_; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    UUIDex& operator[](size_t i) { return data_[i]; }
    const UUIDex& operator[](size_t i) const { return data_[i]; }
    const UUIDex& at(size_t i) const {
        if (i >= size_) throw std::out_of_range("Identifier list index out of range");
        return data_[i];
    }
    const UUIDex& front() const { return data_[0]; }
    const UUIDex& back() const { return data_[size_ - 1]; }

    std::vector<UUIDex> ToVector() const { return std::vector<UUIDex>(begin(), end()); }

    friend bool operator==(const ExtendedGuidList& a, const ExtendedGuidList& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const ExtendedGuidList& a, const std::vector<UUIDex>& b) {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void pointAtOwned() {
        data_ = owned_.data();
        size_ = owned_.size();
    }
    void take(ExtendedGuidList& other) {
        if (other.data_ != other.owned_.data())
            owned_.assign(other.begin(), other.end());
        else
            owned_ = std::move(other.owned_);
        pointAtOwned();
        other.owned_.clear();
        other.pointAtOwned();
    }

    std::vector<UUIDex> owned_;
    UUIDex* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace Korvanth::MSONESTORE
