#pragma once
// The text of one attached file, so that attachments become searchable. The
// kind of file is judged by its extension: plain text (UTF-8), RTF (our own
// reader), HTML and XML (libxml2), PDF (Poppler).

#include <optional>
#include <string>

#include "common/ToolsNS/Deadline.h"

namespace ToolsNS {

class OneStoreAttachmentIndexer {
public:
    explicit OneStoreAttachmentIndexer(Deadline deadline = {}) : deadline_(deadline) {}

    // The file's text, or nullopt (with a log line for a missing file or an
    // unsupported kind). Text beyond the length cap is cut at a character
    // boundary. Throws LimitExceeded for a file above the size cap and when
    // the deadline passes.
    std::optional<std::string> indexFile(const std::string& filePath) const;

private:
    Deadline deadline_;
};

// The plain characters of an RTF document: control words and symbols, \uN
// with its fallback characters, \'hh in Windows-1252, and the destinations
// that hold no body text (font and colour tables, pictures, \* groups) left
// out. Throws std::runtime_error for a document nested too deeply.
std::string rtfPlainText(const std::string& rtf);

// The text of an HTML document as a browser would show it, without scripts
// and style sheets; nullopt when libxml2 cannot read it.
std::optional<std::string> htmlPlainText(const std::string& html);

}  // namespace ToolsNS
