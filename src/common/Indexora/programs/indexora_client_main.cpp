// indexora-client: sends one page of a section file to the search-content
// service and prints its reply as JSON.
//
//   indexora-client [--socket PATH] [--format ONENOTE|PELLARY]
//                   [--skip-images ID,..] [--skip-inks ID,..] [--skip-files ID,..]
//                   FILE "PAGE-GUID, N"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Indexora/IndexoraClient.h"
#include "common/Indexora/SearchServer.h"

namespace {

std::vector<std::string> splitIds(const std::string& text) {
    std::vector<std::string> ids;
    std::stringstream in(text);
    for (std::string id; std::getline(in, id, ';');)
        if (!id.empty()) ids.push_back(id);
    return ids;
}

int usage() {
    std::cerr << "usage: indexora-client [--socket PATH] [--format ONENOTE|PELLARY]\n"
                 "                       [--skip-images ID;..] [--skip-inks ID;..] [--skip-files ID;..]\n"
                 "                       FILE \"PAGE-GUID, N\"\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    Indexora::SearchRequest request;
    request.format = "ONENOTE";
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--socket" || arg == "--format" || arg == "--skip-images" || arg == "--skip-inks" ||
            arg == "--skip-files") {
            auto v = value();
            if (!v) return usage();
            if (arg == "--socket")
                socketPath = *v;
            else if (arg == "--format")
                request.format = *v;
            else if (arg == "--skip-images")
                request.excludeImageIds = splitIds(*v);
            else if (arg == "--skip-inks")
                request.excludeInkIds = splitIds(*v);
            else
                request.excludeFileIds = splitIds(*v);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usage();
    try {
        request.page =
            Korvanth::UUIDex(Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(positional[1])));
        if (socketPath.empty()) socketPath = Indexora::defaultSocketPath();
        Indexora::UniqueFd file(::open(positional[0].c_str(), O_RDONLY | O_CLOEXEC));
        if (!file) {
            std::cerr << "indexora-client: cannot open " << positional[0] << '\n';
            return 1;
        }
        Indexora::IndexoraClient client(socketPath);
        auto reply = client.readPage(file.get(), request);
        std::cout << Indexora::encodeReply(reply) << '\n';
        return reply.data ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "indexora-client: " << e.what() << '\n';
        return 1;
    }
}
