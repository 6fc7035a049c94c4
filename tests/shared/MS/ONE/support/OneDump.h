#pragma once
// The text dump of a section or table of contents that the onedump program
// prints and the golden tests compare: each page's number, level and title
// followed by its paragraphs in document order, or each entry of a table of
// contents by file name. A page that fails to read is reported and the
// dump goes on with the next one.

#include <exception>
#include <list>
#include <ostream>
#include <set>
#include <string>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SearchTextExtractor.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"

namespace OMTest {

// One line: line breaks inside the paragraph become the two characters \n.
inline std::string dumpLine(const Korvanth::String& text) {
    std::string out;
    const std::string utf8 = text.utf8();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (c == '\n' || c == '\v') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

inline void dumpParagraphs(Korvanth::MSONE::FormatObject* node, std::ostream& out,
                           std::set<Korvanth::MSONE::FormatObject*>& seen) {
    using namespace Korvanth::MSONE;
    if (!node || !seen.insert(node).second) return;
    if (auto* rich = dynamic_cast<JcidRichTextOENode*>(node)) {
        Korvanth::String text = rich->GetRichEditTextUnicode();
        if (text.empty()) text = rich->GetTextExtendedAscii();
        text = remove_hyperlinks(text);
        if (!text.empty()) out << "  " << dumpLine(text) << "\n";
    }
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    for (FormatObject* child : children) dumpParagraphs(child, out, seen);
}

// False when the file did not open. Any facade will do (the product
// container's too).
inline bool dumpFacade(Korvanth::MSONE::Facade& facade, std::ostream& out) {
    using namespace Korvanth;
    using namespace Korvanth::MSONE;
    MSONESTORE::OneFileType type = MSONESTORE::OneFileTypeUnknown;
    try {
        facade.GetSectionInfo(&type, nullptr);
    } catch (const std::exception& e) {
        out << "error: " << e.what() << "\n";
        return false;
    }
    if (type == MSONESTORE::OneFileTypeToc) {
        std::shared_ptr<TocObjectSpace> toc;
        try {
            toc = facade.GetTocData();
        } catch (const std::exception& e) {
            out << "error: " << e.what() << "\n";
            return true;
        }
        if (!toc || !toc->PropertyContainerForTOC()) return true;
        int n = 0;
        for (auto* entry : *toc->PropertyContainerForTOC()->GetChildElements())
            out << "entry " << ++n << ": " << (entry ? entry->GetFolderChildFilename().utf8() : std::string())
                << "\n";
        return true;
    }
    std::vector<aPage> index;
    try {
        index = pages(*facade.fileStream(MSONESTORE::FileReadModeAll));
    } catch (const std::exception& e) {
        out << "error: " << e.what() << "\n";
        return true;
    }
    int n = 0;
    for (const auto& page : index) {
        ++n;
        try {
            auto space = facade.GetPageData(page.id);
            if (!space || !space->PageManifestNode() || !space->PageManifestNode()->GetPageNode()) {
                out << "page " << n << " error: the page has no current content\n";
                continue;
            }
            out << "page " << n << " level " << page.level << ": " << dumpLine(page.title) << "\n";
            std::set<FormatObject*> seen;
            dumpParagraphs(space->PageManifestNode()->GetPageNode(), out, seen);
        } catch (const std::exception& e) {
            out << "page " << n << " error: " << e.what() << "\n";
        }
    }
    return true;
}

inline bool dumpFile(const Korvanth::String& path, std::ostream& out) {
    Korvanth::MSONE::Facade facade(path, nullptr);
    return dumpFacade(facade, out);
}

}  // namespace OMTest
