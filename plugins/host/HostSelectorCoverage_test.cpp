// The plug-in host's own families are in the table as soon as the entry
// point is used, before app/ adds the services that reach the screen models
// or the server: a registration lost from one of the shared lists shows here.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

TEST(HostSelectorCoverageTest, TheHostsOwnFamiliesAreServed) {
  struct Family {
    const char* what;
    std::vector<SInt32> selectors;
  };
  const Family families[] = {
      {"processes, print job, freeze", {85, 94, 104, 120, 135, 158, 177, 443, 444, 556, 557, 558}},
      {"plug-in table, hooks, environment, locations",
       {56, 64, 115, 137, 166, 169, 170, 171, 183, 532}},
      {"resources", {310, 311, 312, 313, 314, 317, 318, 319, 320, 321,
                     322, 323, 324, 325, 326, 334, 342, 392, 417, 439}},
      {"print selectors without printing", {105, 130, 563, 564, 581, 582, 583, 584}},
      {"words of the process and the call", {23, 403, 561}},
      {"system services", {153, 264, 427, 433, 434, 437, 441, 442, 505, 551, 565, 566}},
  };
  ResetHostSelectorsForTests();
  for (const Family& f : families) {
    SCOPED_TRACE(f.what);
    for (SInt32 s : f.selectors) EXPECT_TRUE(HostSelectorServed(s)) << s;
  }
  EXPECT_FALSE(HostSelectorServed(0));
  EXPECT_FALSE(HostSelectorServed(607));
}

}  // namespace
}  // namespace plugins
