// A damaged file must never make the reader allocate without bound: in the
// sanitized build an allocation beyond this cap ends the test binary with a
// report instead of quietly succeeding in virtual memory.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}
