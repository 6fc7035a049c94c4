#pragma once
// The page source over a section file handed over as a descriptor.

#include <memory>

#include "common/ToolsNS/OneStoreIndexer/PageSource.h"

namespace Korvanth::MSONE {
class Facade;
}

namespace Indexora {

// The error of a page the section does not hold.
inline constexpr const char kPageNotFound[] = "INDEXORA: the section holds no such page";

// "ONENOTE" sections and "PELLARY" product-container sections.
enum class SectionFormat { OneNote, Pellary };

// Reads pages through the file facade; product-container sections through the
// container's store. The descriptor is read through pread only and stays
// open.
std::shared_ptr<ToolsNS::PageSource> makeFacadePageSource(int fd, SectionFormat format);

// Reads pages through a section facade the caller already holds open (one
// unlocked with the section's key, say) and keeps alive while the source is
// in use.
std::shared_ptr<ToolsNS::PageSource> makeOpenFacadePageSource(Korvanth::MSONE::Facade& facade);

}  // namespace Indexora
