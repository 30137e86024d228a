// Charts from data in the running server: a method served by q7server and
// run by q7cli makes a column chart from three language arrays in the
// chart module's default area and reads its number, its type and the last
// error back; a values array that does not hold categories times series
// makes nothing and leaves error 29, and a type asked of the undefined reference 11.
#include <gtest/gtest.h>

#include <string>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"

namespace {

class ChartFromDataServerTest : public apptest::MethodsServerFixture {};

TEST_F(ChartFromDataServerTest, AMethodMakesAColumnChartFromArraysAndReadsItBack) {
  ASSERT_TRUE(apptest::GenerateFromTestMethods("chart-from-data-methods", "q7fromdata.", &dir_));
  ASSERT_NO_FATAL_FAILURE(ServeFolder());
  const apptest::CliOutcome run = Cli({"run", "ChartFromArrays"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  // The first object of the area is number 1.
  EXPECT_EQ(Value("<>vChart"), "1\n");
  EXPECT_EQ(Value("<>vChartError"), "0\n");
  EXPECT_EQ(Value("<>vChartType"), "2\n");
  EXPECT_EQ(Value("<>vShort"), "-32000\n");
  EXPECT_EQ(Value("<>vShortError"), "29\n");
  EXPECT_EQ(Value("<>vShortType"), "-32000\n");
  EXPECT_EQ(Value("<>vNoChartError"), "11\n");
}

}  // namespace
