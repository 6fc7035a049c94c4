#pragma once
// Korvanth::MSONE::SearchTextExtractor: one walk over a page's tree that
// collects what the search index needs, with an order value that sorts the
// pieces from the top of the page to the bottom.

#include <vector>

#include "shared/MS/ONE/Utils/PageObjectsForSearch.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONE {

class FormatObject;

class SearchTextExtractor {
public:
    PageObjectsForSearch ExtractPageObjectsForSearch(FormatObject* root);

private:
    void _extractObjectsRecursive(PageObjectsForSearch& result, FormatObject* node);
    void _extractNode(PageObjectsForSearch& result, FormatObject* node);
    int _placedOrder(FormatObject& node, float offset);

    int order_ = 0;
};

// The text without hyperlink field codes; the link's shown text stays.
String remove_hyperlinks(const String& text);
// The snippets' texts joined with `separator`.
String page_text_all(const std::vector<PageTextSnippet>& snippets, const String& separator);

}  // namespace Korvanth::MSONE
