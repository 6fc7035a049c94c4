#pragma once
// Thread names and identity. Linux keeps at most 15 bytes of a thread's
// name, while logs print names such as "<bundle identifier>.store" in full,
// so the full name is kept here and the kernel only gets its first bytes.

#include <string>

namespace Platform {

// Names the calling thread. An empty name clears it.
void setCurrentThreadName(const std::string& name);

// The calling thread's full name as set through setCurrentThreadName; empty
// when it was never named (the kernel's default name, the program's file
// name, is deliberately not reported).
std::string currentThreadName();

// Whether the calling thread is the process's initial thread.
bool isMainThread();

// A number that stays the same for the life of the calling thread and
// differs between live threads.
unsigned long currentThreadNumber();

}  // namespace Platform
