// Reading speed of the revision store on the native fixtures.
//
// OneStore/<fixture>: open the file and walk every object space's current
// revision: find it, gather the objects of its chain and decode each one's
// property set. Reports nanoseconds per object declaration the walk decoded
// and per current object; a counter is left out where its count is zero.
// OneStoreBytes/<fixture>: the same walk over the file's bytes in memory,
// read in place. OneStoreReader/<fixture>: the engine's file-level reader.
// OneStoreGrown/<fixture>: the walk on a copy of the fixture grown with the
// store's own writer to ten times its revisions (every revision copied nine
// times into the version history, so the current objects stay the same),
// with the original walked alternately: `x_original` is the grown file's
// time over the original's.
// OneStoreStartup/<fixture>: a fresh process (onestore_walk) that opens a
// small section and walks it: CPU milliseconds in all, and its peak memory
// above its own empty baseline next to the file's size.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/utils/String.h"
#include "walk/CurrentWalk.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

BenchWalk::Counts walkFile(const fs::path& path) {
    StreamOS stream;
    stream.Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
    return BenchWalk::walkCurrent(stream);
}

std::vector<unsigned char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Declarations of every revision of the file, read in full.
size_t declarationsInFile(const fs::path& path) {
    StreamOS stream;
    stream.Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
    size_t total = 0;
    for (const auto& osid : copy_osids(stream))
        if (auto list = read_rml_try(stream, osid))
            for (const auto& revision : list->GetRevisions()) total += revision->GetObjects().size();
    return total;
}

// Time per item as an inverted rate; nothing when there is no item.
void perItem(benchmark::State& state, const char* name, size_t count) {
    if (count == 0) return;
    state.counters[name] =
        benchmark::Counter(static_cast<double>(count) / 1e9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void report(benchmark::State& state, const BenchWalk::Counts& counts, size_t inFile) {
    perItem(state, "ns_per_declaration", counts.declarations);
    perItem(state, "ns_per_object", counts.objects);
    state.counters["declarations"] = static_cast<double>(counts.declarations);
    state.counters["declarations_in_file"] = static_cast<double>(inFile);
    state.counters["objects"] = static_cast<double>(counts.objects);
}

void readStore(benchmark::State& state, const fs::path& path) {
    BenchWalk::Counts counts;
    for (auto _ : state) {
        counts = walkFile(path);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
    report(state, counts, declarationsInFile(path));
}

// The engine's file-level reader (StoreReader) on the same file: every
// object space, its revisions and its current objects, failures reported.
void readWithStoreReader(benchmark::State& state, const fs::path& path) {
    size_t objects = 0;
    for (auto _ : state) {
        const auto contents = StoreReader().read(String(path.wstring()));
        if (!contents.intact()) {
            state.SkipWithError(contents.failures.front().message.c_str());
            break;
        }
        objects = 0;
        for (const auto& space : contents.spaces) objects += space.objects.size();
        benchmark::DoNotOptimize(objects);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
    perItem(state, "ns_per_object", objects);
    state.counters["objects"] = static_cast<double>(objects);
}

void readBytes(benchmark::State& state, const fs::path& path) {
    const auto bytes = fileBytes(path);
    BenchWalk::Counts counts;
    for (auto _ : state) {
        StreamOS stream;
        stream.OpenBytes(bytes.data(), bytes.size(), nullptr);
        counts = BenchWalk::walkCurrent(stream);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    report(state, counts, declarationsInFile(path));
}

// A copy of the fixture in a scratch folder with every revision of every
// object space written `factor - 1` more times by the store's writer, as
// version history (another context, so the default branch's current
// revision and its objects stay those of the original).
fs::path grow(const fs::path& source, int factor) {
    const fs::path dir = fs::temp_directory_path() / ("pellary-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / ("grown-" + source.filename().string());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    StreamOS stream;
    stream.Open(String(target.wstring()), FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary,
                FileReadModeAll);
    for (const auto& osid : copy_osids(stream)) {
        auto list = read_rml_try(stream, osid);
        if (!list) continue;
        const auto originals = list->GetRevisions();
        for (int copy = 1; copy < factor; ++copy) {
            for (const auto& revision : originals) {
                // A deep copy under a new identifier, on the same base, in the
                // version history's context only.
                auto grown = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
                grown->SetRoleAndContext(RoleAndContext::VersionHistory);
                grown->SetRidDependent(revision->GetRidDependent());
                grown->SetRevDependent(revision->GetRevDependent());
                grown->SetEncryptionData(revision->GetEncryptionData());
                for (const auto& reference : revision->GetRootObjectReferences())
                    grown->AddRootReference(reference);
                insert_copy(*grown, revision->GetObjectGroups());
                for (const auto& object : revision->GetObjects())
                    grown->AddObject(MSONESTORE::copy(object, nullptr));
                list->Insert(grown, false);
            }
        }
        TransactionLogger logger(stream);
        list->Write();
    }
    return target;
}

size_t revisionsInFile(const fs::path& path) {
    StreamOS stream;
    stream.Open(String(path.wstring()), FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
    size_t total = 0;
    for (const auto& osid : copy_osids(stream))
        if (auto list = read_rml_try(stream, osid)) total += list->GetRevisions().size();
    return total;
}

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void readGrown(benchmark::State& state, const fs::path& path) {
    fs::path grown;
    try {
        grown = grow(path, 10);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    double originalSeconds = 0, grownSeconds = 0;
    BenchWalk::Counts counts, originalCounts;
    // CPU time of this thread: on a busy machine the wall clock would
    // measure the other programs too.
    for (auto _ : state) {
        const double a = threadSeconds();
        originalCounts = walkFile(path);
        const double b = threadSeconds();
        counts = walkFile(grown);
        const double c = threadSeconds();
        originalSeconds += b - a;
        grownSeconds += c - b;
        state.SetIterationTime(c - b);
    }
    if (originalSeconds > 0) state.counters["x_original"] = grownSeconds / originalSeconds;
    state.counters["revisions_original"] = static_cast<double>(revisionsInFile(path));
    state.counters["revisions_grown"] = static_cast<double>(revisionsInFile(grown));
    state.counters["same_objects"] = counts.objects == originalCounts.objects ? 1 : 0;
    state.counters["declarations"] = static_cast<double>(counts.declarations);
    state.counters["declarations_in_file"] = static_cast<double>(declarationsInFile(grown));
    std::error_code ignored;
    fs::remove(grown, ignored);
}

// The walker next to this program.
fs::path walker() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "onestore_walk";
}

// Runs the walker on `path`; returns false when it did not end well. The
// walker prints its peak memory above its own baseline, in KiB.
bool runWalker(const fs::path& path, double& cpuSeconds, long& aboveBaselineKiB) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string program = walker().string();
    const std::string file = path.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
    ::close(pipeFds[0]);
    if (spawned != 0) return false;
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    aboveBaselineKiB = std::strtol(output.c_str(), nullptr, 10);
    return true;
}

void startup(benchmark::State& state, const fs::path& path) {
    long above = 0;
    double total = 0;
    for (auto _ : state) {
        double cpu = 0;
        if (!runWalker(path, cpu, above)) {
            state.SkipWithError("onestore_walk failed");
            return;
        }
        total += cpu;
        state.SetIterationTime(cpu);
    }
    state.counters["cpu_ms"] = state.iterations() ? total * 1e3 / static_cast<double>(state.iterations()) : 0;
    state.counters["rss_above_baseline_KiB"] = static_cast<double>(above);
    state.counters["file_KiB"] = static_cast<double>(fs::file_size(path)) / 1024.0;
}

// A native revision store carries the OneNote file format GUID at offset 48
// ({109ADD3F-911B-49F5-A5D0-1791EDC8AED8} in its stored byte order); the
// FSSHTTP-packaged files carry another one. Registration runs before main, so
// it looks at the bytes instead of calling into the library.
bool isNativeStore(const fs::path& path) {
    static const unsigned char kFormat[16] = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                              0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(path, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    return std::equal(std::begin(kFormat), std::end(kFormat), header + 48);
}

// Grown and start-up cases: sections with a history of several revisions,
// and small ones.
const char* const kGrown[] = {"apache-tika/testOneNote1.one",
                              "aspose-note-net/Loading-and-Saving/OneNote.one",
                              "interop-testsuites/history/cd1e1e01/OneWithFileData.one"};
const char* const kStartup[] = {"apache-tika/testOneNoteNonAscii.one", "apache-tika/testOneNote1.one"};

const bool registered = [] {
    const fs::path root = fs::path(PELLARY_FIXTURES_DIR) / "onenote";
    if (!fs::is_directory(root)) return false;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".one" || extension == ".onetoc2"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (!isNativeStore(file) || file.generic_string().find("/fuzzed/") != std::string::npos) continue;
        const std::string name = fs::relative(file, root).generic_string();
        benchmark::RegisterBenchmark(("OneStore/" + name).c_str(), [file](benchmark::State& state) {
            readStore(state, file);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("OneStoreBytes/" + name).c_str(), [file](benchmark::State& state) {
            readBytes(state, file);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("OneStoreReader/" + name).c_str(), [file](benchmark::State& state) {
            readWithStoreReader(state, file);
        })->Unit(benchmark::kMicrosecond);
    }
    for (const char* name : kGrown) {
        const fs::path file = root / name;
        if (!fs::exists(file)) continue;
        benchmark::RegisterBenchmark((std::string("OneStoreGrown/") + name).c_str(),
                                     [file](benchmark::State& state) { readGrown(state, file); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* name : kStartup) {
        const fs::path file = root / name;
        if (!fs::exists(file)) continue;
        benchmark::RegisterBenchmark((std::string("OneStoreStartup/") + name).c_str(),
                                     [file](benchmark::State& state) { startup(state, file); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    return true;
}();

}  // namespace
