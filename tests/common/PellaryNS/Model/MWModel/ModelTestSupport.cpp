#include "ModelTestSupport.h"

#include "shared/UtilsNS/NS/KRString.h"

namespace ModelTest {

std::map<std::string, std::string> digestFolder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = TestSupport::readFile(entry.path());
        result[std::filesystem::relative(entry.path(), folder).string()] =
            UtilsNS::sha256Hex(std::string(bytes.begin(), bytes.end()));
    }
    return result;
}

std::string dumpTree(MWSectionGroup& group, int depth) {
    std::string out;
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    for (const auto& child : group.sectionGroups()) {
        out += indent + "[G] " + child->name() + "\n";
        out += dumpTree(*child, depth + 1);
    }
    for (const auto& section : group.sections()) {
        const uint32_t order = section->notebookElementOrderingId();
        out += indent + "[S] " + section->fileName() + " (" +
               (order == MWTocItem::kNoOrder ? std::string("-") : std::to_string(order)) + ")\n";
    }
    return out;
}

}  // namespace ModelTest
