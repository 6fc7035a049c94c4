#pragma once
// Names of the product container's files: its two extensions, in the same
// order as OneNote's (table of contents first), and the suffix of the folder
// that holds a section's large attachments.

#include <vector>

#include "shared/utils/String.h"

namespace Korvanth::Pellvoir {

extern const String pellary_toc_extension;      // ".pyltoc"
extern const String pellary_section_extension;  // ".pyldoc"
extern const String pellary_attachment_suffix;  // "__files"
extern const std::vector<String> pellary_extensions;

// By the path's ending, case as it stands.
bool is_pellary_toc(const String& path);
bool is_pellary_section(const String& path);
bool is_pellary_file(const String& path);

}  // namespace Korvanth::Pellvoir
