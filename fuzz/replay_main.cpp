// Replays inputs through a fuzz target's entry point without libFuzzer, so
// the ordinary sanitized build checks every kept input and seed on each run:
//
//   <target>_replay PATH...
//
// A PATH that is a folder stands for every regular file below it (notes in
// *.md excepted), in name order. A missing PATH is an error, so a moved
// folder cannot make the run pass with nothing checked. The entry point
// decides what is a finding: a crash or sanitizer report ends the program;
// an exception that escapes it is reported with the input's name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The same allocation cap as the fuzzing runs: a damaged input must not make
// the reader allocate without bound.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}

namespace fs = std::filesystem;

namespace {

bool collect(const fs::path& path, std::vector<fs::path>& out) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        out.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, ec)) return false;
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().extension() != ".md") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FILE-OR-FOLDER...\n";
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], inputs)) {
            std::cerr << "no such file or folder: " << argv[i] << "\n";
            return 2;
        }
    }
    for (const auto& path : inputs) {
        std::cerr << "Running: " << path.string() << "\n";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << path.string() << "\n";
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        try {
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        } catch (const std::exception& e) {
            std::cerr << path.string() << ": uncaught exception: " << e.what() << "\n";
            return 1;
        } catch (...) {
            std::cerr << path.string() << ": uncaught exception of an unknown type\n";
            return 1;
        }
    }
    std::cout << "Replayed " << inputs.size() << " input(s) without a finding\n";
    return 0;
}
