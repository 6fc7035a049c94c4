// A page whose stored objects reference one another in a circle is read, not
// followed forever: the object space comes back marked damaged, and gathering
// and recounting over it end.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/RefCounts.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace OMTest;
using MSONESTORE::JCID;
using MSONESTORE::ObjectSpaceObjectNewWithProps;
using MSONESTORE::PropertyID;
using MSONESTORE::RootReference;

namespace {

std::shared_ptr<MSONESTORE::ObjectSpaceObject> stored(const UUIDex& id, unsigned jcid, uint32_t property,
                                                      std::list<UUIDex> children) {
    MSONE::PropertyList properties;
    if (property) {
        PropertyID list(property);
        list.SetAsExtendedGuidsList(&children);
        properties.push_back(list);
    }
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        id, JCID::CreateWithValue(jcid), 1, properties, std::map<std::string, std::vector<unsigned char>>{});
}

}  // namespace

TEST(DamagedTree, CycleInTheStoredReferencesMarksThePageDamaged) {
    LogCapture log;
    // manifest -> page -> outline -> outline element -> outline group ->
    // outline element (again). (An outline itself cannot stand in an
    // element's child list: that reference is refused before any walk.)
    const UUIDex manifest = testId(1), page = testId(2), outline = testId(3), element = testId(4),
                 meta = testId(5), revision = testId(6), group = testId(7);
    auto factory = std::make_shared<FormatObjectFactory>(
        testId(900), nullptr,
        std::vector<RootReference>{RootReference(manifest, 1), RootReference(meta, 2),
                                   RootReference(revision, 4)});
    factory->AddObjectGroup({
        stored(manifest, 0x00060037, 0x24001C1F, {page}),
        stored(page, 0x0006000B, 0x24001C20, {outline}),
        stored(outline, 0x0006000C, 0x24001C20, {element}),
        stored(element, 0x0006000D, 0x24001C20, {group}),
        stored(group, 0x00060019, 0x24001C20, {element}),
        stored(meta, 0x00020030, 0, {}),
        stored(revision, 0x00020044, 0, {}),
    });
    MSONESTORE::StreamOS stream;  // says the space is read; never touched
    auto space = factory->ExtractPageObjectSpace(stream);
    ASSERT_TRUE(space);
    std::vector<FormatObject*> built;
    factory->ExtractFormatObjects(built);
    space->RegisterFormatObjects(&built);

    EXPECT_TRUE(space->IsDamaged());
    ASSERT_EQ(space->Damage().size(), 1u);
    EXPECT_NE(space->Damage().front().find("reference cycle"), std::string::npos);
    EXPECT_EQ(log.count("Damaged object space: reference cycle"), 1u);

    // The walks that follow end too.
    auto next = std::make_shared<MSONESTORE::RevisionManifestNew>(UUIDex::Generate());
    bool titleChanged = false;
    gather_changes(*space, next, titleChanged);
    EXPECT_FALSE(next->HasObjects());
    std::map<UUIDex, int> counts;
    ref_counts_calc(*space->PageManifestNode(), counts);
    EXPECT_EQ(counts.at(element), 2);  // from the outline and from the group
    auto check = factory->CheckPageObjectSpace(space.get());
    EXPECT_FALSE(check.Ok());  // the element is stored with one reference
}

TEST(DamagedTree, ReadPageKeepsItsRevisionChain) {
    auto oldest = std::make_shared<MSONESTORE::RevisionManifestNew>(testId(31));
    auto newest = std::make_shared<MSONESTORE::RevisionManifestNew>(testId(32));
    newest->SetRevDependent(oldest);
    auto factory = std::make_shared<FormatObjectFactory>(
        testId(900), newest, std::vector<RootReference>{RootReference(testId(1), 1)});
    factory->AddObjectGroup({stored(testId(1), 0x00060037, 0, {})});
    MSONESTORE::StreamOS stream;
    auto space = factory->InitPageObjectSpace(stream);
    ASSERT_TRUE(space);
    std::vector<FormatObject*> built;
    factory->ExtractFormatObjects(built);
    space->RegisterFormatObjects(&built);
    EXPECT_EQ(space->latestRevisionID(), testId(32));
    EXPECT_EQ(space->revisions(), (std::vector<UUIDex>{testId(32), testId(31)}));
    EXPECT_TRUE(space->PageManifestNode());
    EXPECT_FALSE(space->PageMetaData());
}
