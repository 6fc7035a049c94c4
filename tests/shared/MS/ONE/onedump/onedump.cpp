// onedump FILE...: prints the pages and paragraphs of sections and the
// entries of tables of contents, for tests and for looking into files.

#include "../support/OneDump.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: onedump FILE...\n";
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (argc > 2) std::cout << "== " << argv[i] << "\n";
        if (!OMTest::dumpFile(Korvanth::String(std::filesystem::path(argv[i]).wstring()), std::cout))
            status = 1;
    }
    return status;
}
