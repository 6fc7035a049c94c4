#pragma once
// The page source over a section file handed over as a descriptor.

#include <memory>

#include "common/ToolsNS/OneStoreIndexer/PageSource.h"

namespace Indexora {

// "ONENOTE" sections and "PELLARY" product-container sections.
enum class SectionFormat { OneNote, Pellary };

// The file facade that builds a page's object tree is not part of this build
// yet; until it is, every page request over the file fails with the
// facade's error for a page tree it cannot build ("Format object factory is
// null"). The descriptor is read through pread only and stays open.
std::shared_ptr<ToolsNS::PageSource> makeFacadePageSource(int fd, SectionFormat format);

}  // namespace Indexora
