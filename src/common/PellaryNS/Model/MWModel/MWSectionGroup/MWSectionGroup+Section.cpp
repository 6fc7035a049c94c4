// Section operations of a section group: creating sections.

#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace fs = std::filesystem;

uint32_t MWSectionGroup::nextOrderingIdAfter(uint32_t last) {
    // Spaced by 20 so that a section can later be put between two others
    // without renumbering; the last value sticks rather than wrapping round.
    if (last == kNoOrder || last > kNoOrder - 20) return kNoOrder;
    return last + 20;
}

std::optional<KRError> MWSectionGroup::validateChildName(const std::string& name) const {
    return MWModelObjectBase::validateChildName(name, "Section");
}

std::shared_ptr<MWSection> MWSectionGroup::createSection(uint32_t color) {
    return createSectionWithName(_getNextTocItemName("New Section", sections()), color);
}

std::shared_ptr<MWSection> MWSectionGroup::createSectionWithName(const std::string& name, uint32_t color) {
    // The name becomes a file of the folder: the rules keep it a plain name.
    if (auto error = validateChildName(name)) throw KRException(error->domain());
    if (isReadonly()) throw KRException(readonlyReason());
    auto traits = formatTraits();
    if (!traits) throw KRException("No format traits!");
    const std::string file = (fs::path(path()) / traits->fileNameForSection(name)).string();
    if (fs::exists(file)) throw KRException("A section named \"" + name + "\" already exists.");

    auto section = MWSection::newWithParentAndPath(shared_from_this(), file);
    auto last = lastSection();
    section->setNotebookElementOrderingId(nextOrderingIdAfter(last ? last->notebookElementOrderingId() : 0));
    section->setFileIdentityGuid(KRUUID());
    section->setKRColor(color);
    section->setHasFile(false);

    bool ok = doExecAndDisplayError([&] {
        if (fileIdentityGuid().isZero() || !fs::exists(findTocInDir(path()))) write();
        MWCreateEmptySectionFile(*traits, *facadeWithPath(file), section->fileIdentityGuid(),
                                 fileIdentityGuid());
        section->setHasFile(true);
        section->readCPP();
        _sections_add(section);
        write();
    });
    if (auto cache = cacheManager())
        if (auto nb = notebook()) cache->updateNotebookLastModified(nb->path());
    if (!ok) throw KRException("Unable to create section.");
    return section;
}
