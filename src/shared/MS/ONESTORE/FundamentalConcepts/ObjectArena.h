#pragma once
// Memory for the many small things one read makes together (the objects of
// an object group with their property set references, the revisions of a
// revision list): taken in blocks and handed out in turn, so that each costs
// no allocation of its own and none is given back one by one. The blocks go
// when the last thing made from them goes: each shared state holds the arena
// through its allocator, by a count of the arena's own (cheaper to copy than
// a shared pointer).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace Korvanth::MSONESTORE {

class ObjectArena {
public:
    // `expected` bytes are taken in the first block; later blocks grow.
    explicit ObjectArena(size_t expected) : nextBlock_(std::max<size_t>(expected, 1024)) {}
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    static void hold(ObjectArena* arena) { arena->holders_.fetch_add(1, std::memory_order_relaxed); }
    static void drop(ObjectArena* arena) {
        if (arena->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete arena;
    }

    void* take(size_t size, size_t alignment) {
        size_t at = (used_ + alignment - 1) & ~(alignment - 1);
        if (blocks_.empty() || at + size > blockSize_) {
            blockSize_ = std::max(size, nextBlock_);
            nextBlock_ = std::min<size_t>(blockSize_ * 2, size_t{1} << 20);
            blocks_.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(
                (blockSize_ + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
            at = 0;
        }
        used_ = at + size;
        return reinterpret_cast<unsigned char*>(blocks_.back().get()) + at;
    }

private:
    std::atomic<size_t> holders_{0};
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
    size_t blockSize_ = 0;
    size_t nextBlock_;
    size_t used_ = 0;
};

// For std::allocate_shared: memory from the arena, never given back to it
// one by one.
template <class T>
class ObjectArenaAllocator {
public:
    using value_type = T;
    explicit ObjectArenaAllocator(ObjectArena* arena) : arena_(arena) { ObjectArena::hold(arena_); }
    ObjectArenaAllocator(const ObjectArenaAllocator& other) : arena_(other.arena_) {
        ObjectArena::hold(arena_);
    }
    template <class U>
    ObjectArenaAllocator(const ObjectArenaAllocator<U>& other) : arena_(other.arena()) {
        ObjectArena::hold(arena_);
    }
    ObjectArenaAllocator& operator=(const ObjectArenaAllocator&) = delete;
    ~ObjectArenaAllocator() { ObjectArena::drop(arena_); }

    T* allocate(size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T*>(arena_->take(count * sizeof(T), alignof(T)));
    }
    void deallocate(T*, size_t) noexcept {}
    ObjectArena* arena() const { return arena_; }
    template <class U>
    bool operator==(const ObjectArenaAllocator<U>& other) const {
        return arena_ == other.arena();
    }

private:
    ObjectArena* arena_;
};

}  // namespace Korvanth::MSONESTORE
