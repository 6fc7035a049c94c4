#pragma once
// The page source over a section file handed over as a descriptor.

#include <memory>

#include "common/ToolsNS/OneStoreIndexer/PageSource.h"

namespace Indexora {

// The error of a page the section does not hold.
inline constexpr const char kPageNotFound[] = "INDEXORA: the section holds no such page";

// "ONENOTE" sections and "PELLARY" product-container sections.
enum class SectionFormat { OneNote, Pellary };

// Reads pages through the file facade; product-container sections through the
// container's store. The descriptor is read through pread only and stays
// open.
std::shared_ptr<ToolsNS::PageSource> makeFacadePageSource(int fd, SectionFormat format);

}  // namespace Indexora
