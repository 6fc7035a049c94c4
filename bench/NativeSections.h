// The native OneNote sections among the fixtures, for the benchmarks that
// time work per section.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace PellaryBench {

// The native section header: the section file type in the first 16 bytes
// and the revision-store format GUID at offset 48.
inline bool isNativeSection(const std::filesystem::path& file) {
    static const unsigned char kType[] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                          0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
    static const unsigned char kFormat[] = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                            0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(file, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    return std::equal(std::begin(kType), std::end(kType), header) &&
           std::equal(std::begin(kFormat), std::end(kFormat), header + 48);
}

// Every native ".one" below root, fuzzed inputs left out, in name order.
inline std::vector<std::filesystem::path> nativeSections(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".one" &&
            entry.path().generic_string().find("/fuzzed/") == std::string::npos &&
            isNativeSection(entry.path()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace PellaryBench
