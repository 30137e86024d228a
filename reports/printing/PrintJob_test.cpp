#include "reports/printing/PrintJob.h"

#include <gtest/gtest.h>

namespace reports {
namespace {

TEST(PrintJobStateTest, ResetLeavesNoJobAndNoPage) {
  PrintJob().printingProcess = 3;
  PrintJob().pageClosed = false;
  ResetPrintJob();
  EXPECT_EQ(PrintJob().printingProcess, 0);
  EXPECT_TRUE(PrintJob().pageClosed);
}

}  // namespace
}  // namespace reports
