#include "OperationsTestSupport.h"

#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace OpsTest {

std::vector<std::string> tocEntries(const fs::path& toc) {
    Korvanth::MSONE::Facade facade(UtilsNS::copyXX(toc.string()), nullptr);
    auto space = facade.GetTocData();
    std::vector<std::pair<uint32_t, std::string>> entries;
    if (space && space->PropertyContainerForTOC() && space->PropertyContainerForTOC()->GetChildElements())
        for (auto* entry : *space->PropertyContainerForTOC()->GetChildElements())
            entries.emplace_back(entry->GetNotebookElementOrderingId(),
                                 entry->GetFolderChildFilename().utf8());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.second);
    return out;
}

std::map<std::string, std::string> digestWithoutStage(const fs::path& folder) {
    auto all = ModelTest::digestFolder(folder);
    std::map<std::string, std::string> kept;
    for (const auto& [path, digest] : all)
        if (path.rfind(MWSectionGroup::kStageFolder, 0) != 0) kept[path] = digest;
    return kept;
}

std::shared_ptr<MWNotebook> makeBook(const std::shared_ptr<MWStore>& store, const fs::path& folder,
                                     const std::vector<std::string>& sections) {
    fs::create_directories(folder);
    auto notebook = store->openNotebookAtPath(folder.string());
    for (const auto& name : sections) notebook->createSectionWithName(name, 0);
    return notebook;
}

}  // namespace OpsTest
