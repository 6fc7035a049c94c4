// onestore_walk FILE: opens a revision store, walks every object space's
// current revision and decodes its objects' properties, as a reader of a
// section's content does. Prints the peak memory the process reached above
// its own empty baseline (KiB), then the objects and properties walked. The
// start-up benchmark runs it and measures its CPU time.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/utils/String.h"
#include "walk/CurrentWalk.h"

namespace {

// The peak resident memory of this program so far, and the memory resident
// now, in KiB. The peak comes from the kernel's high-water mark of this
// program's own memory: getrusage's would carry over the peak of the process
// that started it.
long peakKiB() {
    long peak = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
        std::fclose(status);
    }
    return peak;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: onestore_walk FILE\n");
        return 2;
    }
    const long baseline = residentKiB();
    try {
        using namespace Korvanth;
        MSONESTORE::StreamOS stream;
        stream.Open(String(std::filesystem::path(argv[1]).wstring()), FileOpenModeRead | FileOpenModeBinary,
                    MSONESTORE::FileReadModeAll);
        const BenchWalk::Counts counts = BenchWalk::walkCurrent(stream);
        std::printf("%ld %zu %zu\n", peakKiB() - baseline, counts.objects, counts.properties);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "onestore_walk: %s\n", error.what());
        return 1;
    }
    return 0;
}
