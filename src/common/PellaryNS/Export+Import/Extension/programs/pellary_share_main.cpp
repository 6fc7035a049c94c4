// pellary-share FILE|URL...: shares files and web addresses into the
// application the way other programs' share menus do on macOS: one inbox
// package with the items, for the application to import. Prints the
// package's folder; a problem with an item is printed on standard error and
// ends the program with status 1 (the package keeps what could be shared).

#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>

#include "common/PellaryNS/Export+Import/Extension/PYShareExtension.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: pellary-share FILE|URL...\n";
        return 2;
    }
    PYExtensionItem item;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string lower = [&] {
            std::string text = argument.substr(0, 8);
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        }();
        if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) {
            item.attachments.push_back(PYItemProvider::withValue({PYShareType::kURL}, PYShareURL{argument}));
            continue;
        }
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argument, error);
        if (error || !std::filesystem::is_regular_file(path, error)) {
            std::cerr << "pellary-share: not a file: " << argument << "\n";
            return 2;
        }
        item.attachments.push_back(PYItemProvider::withValue(
            {PYShareType::kFileURL},
            PYShareURL{PYShareExtension::fileURLForPath(path.lexically_normal().string())}));
    }

    try {
        auto extension = PYShareExtension::create();
        std::promise<std::string> done;
        extension->processInputItem(item, [&done](const std::string& message) { done.set_value(message); });
        const std::string message = done.get_future().get();
        std::cout << extension->rootPath() << "\n";
        if (!message.empty()) {
            std::cerr << "pellary-share: " << message << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pellary-share: " << e.what() << "\n";
        return 1;
    }
}
