#include "common/pellvoir/Constants.h"

namespace Korvanth::Pellvoir {

const String pellary_toc_extension(L".pyltoc");
const String pellary_section_extension(L".pyldoc");
const String pellary_attachment_suffix(L"__files");
const std::vector<String> pellary_extensions{String(L".pyltoc"), String(L".pyldoc")};

bool is_pellary_toc(const String& path) {
    return path.endsWith(pellary_toc_extension);
}

bool is_pellary_section(const String& path) {
    return path.endsWith(pellary_section_extension);
}

bool is_pellary_file(const String& path) {
    return is_pellary_section(path) || is_pellary_toc(path);
}

}  // namespace Korvanth::Pellvoir
