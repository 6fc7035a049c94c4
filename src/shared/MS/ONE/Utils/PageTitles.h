#pragma once
// The title of a page as the page shows it, for refreshing the title that the
// page's metadata caches.

#include "shared/utils/String.h"

namespace Korvanth::MSONE {

class IFormatObjectFactory;

// The page's actual title, found through the roots of `factory`.
// `fromContent` is set when it had to be taken from the page's content.
//
// Until the title and content nodes can give their text, this is the title
// the page node itself caches, or else the one the page metadata caches.
String page_title_get_actual(IFormatObjectFactory& factory, bool& fromContent);

}  // namespace Korvanth::MSONE
