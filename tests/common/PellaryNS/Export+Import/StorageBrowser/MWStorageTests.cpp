#include <gtest/gtest.h>

#include <set>

#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"

namespace {

std::set<std::string> sidsOf(const std::vector<MWStoragePtr>& storages) {
    std::set<std::string> sids;
    for (const auto& storage : storages) sids.insert(storage->sid());
    return sids;
}

// The formats name their storages by identifier; these must be the ones the
// registry's descriptors carry.
TEST(MWStorage, FormatsNameTheRegisteredStorages) {
    EXPECT_EQ(MWOneNote::Format()->supportedStorages(),
              sidsOf({MWAppleCloud::Storage(), MWWebDAV::Storage(), MWSkyDrive::Storage(),
                      MWSharePoint::Storage(), MWOffice365::Storage(), MWOnlineSP::Storage()}));
    EXPECT_EQ(MWPellary::Format()->supportedStorages(),
              sidsOf({MWAppleCloud::Storage(), MWWebDAV::Storage()}));
    EXPECT_EQ(sidsOf({MWAppleCloud::Storage(), MWDropBox::Storage(), MWBox::Storage(), MWSkyDrive::Storage(),
                      MWSharePoint::Storage(), MWOffice365::Storage(), MWOnlineSP::Storage(),
                      MWWebDAV::Storage(), MWFileSystem::Storage()})
                  .size(),
              9u);
}

}  // namespace
