/*
 * Installs the hooks, removes them and checks one member from each block, the progress display's
 * and the waiting window's, for null.
 */
#include "reports/printing/ui/PrintingDisplays.h"

#include <gtest/gtest.h>

#include "reports/printing/PrintJob.h"

namespace reports {
namespace {

TEST(PrintingDisplaysTest, RemoveEmptiesEveryMember) {
  InstallPrintingDisplays();
  RemovePrintingDisplays();
  const PrintJobDisplayHooks& hooks = CurrentPrintJobDisplayHooks();
  EXPECT_EQ(hooks.openProgress, nullptr);
  EXPECT_EQ(hooks.openWaitingWindow, nullptr);
}

}  // namespace
}  // namespace reports
