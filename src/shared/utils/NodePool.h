#pragma once
// An allocator for node-based containers (std::map, std::set, std::list)
// that many callers fill and empty in bursts: the object maps a reader builds
// for every walk of a store hold one node per object. Nodes given back are
// kept on a short list of this thread's and handed out again, so that a
// burst of hundreds of nodes of one size costs a pointer swap each, instead
// of the general allocator's slower paths once its own small per-size cache
// (a few entries) is full.
//
// The allocator holds no state: all instances are equal, so containers that
// use it move, swap and merge nodes freely, and a node may be given back on
// another thread than the one that made it (it joins that thread's list).
// Each thread keeps at most kKeptNodes nodes; the rest go back at once, and
// a thread's list goes back when the thread ends.
//
// Under AddressSanitizer a kept node is poisoned past the link that keeps it
// on the list, so that a node used after it was given back is still caught,
// while the leak checker still follows the list of a thread that outlives
// its check.

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KORVANTH_NODE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANTH_NODE_POOL_ASAN 1
#endif
#endif

#ifdef KORVANTH_NODE_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace Korvanth {

template <class T>
class NodePoolAllocator {
public:
    using value_type = T;
    // A few thousand nodes: the maps of a large section's walk come back
    // whole, at well under a megabyte per thread.
    static constexpr size_t kKeptNodes = 2048;

    NodePoolAllocator() noexcept = default;
    template <class U>
    NodePoolAllocator(const NodePoolAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        static_assert(sizeof(T) >= sizeof(void*) && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (n == 1 && kept_.head) {
            Free* node = kept_.head;
            reveal(node);
            kept_.head = node->next;
            --kept_.count;
            return reinterpret_cast<T*>(node);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, size_t n) noexcept {
        // Once the thread's list has gone (the thread ends, and containers
        // of its statics are destroyed after it), nodes go straight back.
        if (n == 1 && kept_.count < kKeptNodes && keeper_.live) {
            Free* node = ::new (static_cast<void*>(p)) Free{kept_.head};
            hide(node);
            kept_.head = node;
            ++kept_.count;
            return;
        }
        ::operator delete(static_cast<void*>(p));
    }

    // How many nodes of this type the calling thread keeps.
    static size_t Kept() noexcept { return kept_.count; }

    template <class U>
    bool operator==(const NodePoolAllocator<U>&) const noexcept {
        return true;
    }

private:
    struct Free {
        Free* next;
    };
    // Plain data, so that it can still be read while the thread's objects
    // are being destroyed.
    struct KeptList {
        Free* head;
        size_t count;
    };
    // Gives the thread's nodes back when the thread ends.
    struct Keeper {
        bool live = true;
        ~Keeper() {
            live = false;
            while (Free* node = kept_.head) {
                reveal(node);
                kept_.head = node->next;
                ::operator delete(static_cast<void*>(node));
            }
            kept_.count = 0;
        }
    };

    static void hide([[maybe_unused]] Free* node) noexcept {
#ifdef KORVANTH_NODE_POOL_ASAN
        ASAN_POISON_MEMORY_REGION(node + 1, sizeof(T) - sizeof(Free));
#endif
    }
    static void reveal([[maybe_unused]] Free* node) noexcept {
#ifdef KORVANTH_NODE_POOL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(node + 1, sizeof(T) - sizeof(Free));
#endif
    }

    static thread_local KeptList kept_;
    static thread_local Keeper keeper_;
};

template <class T>
thread_local typename NodePoolAllocator<T>::KeptList NodePoolAllocator<T>::kept_{nullptr, 0};
template <class T>
thread_local typename NodePoolAllocator<T>::Keeper NodePoolAllocator<T>::keeper_;

}  // namespace Korvanth
