// An import through the real q7server saves its records a group at a time,
// each group one commit: once the method that imported them has ended, a
// kill of the server loses none of them, and the same files served again
// hold every record with its values and its index entries (the groups'
// commits carry the index pages too).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/MethodsServerForTests.h"

namespace {

// Not a multiple of the records per group: the last group is a short one.
constexpr int kImported = 1000;

class ImportGroupsServerTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7importgroups.");
    ASSERT_FALSE(dir_.empty());
    // Without saved settings the document's columns go to the fields in
    // order: ID (indexed), Name, Since, Credit, Active.
    std::filesystem::create_directories(dir_ + "/methods");
    std::ofstream(dir_ + "/methods/ImportCustomers.txt")
        << "SET DEFAULT TABLE([Customers])\nFLDdelimit:=44\nRECdelimit:=13\nvNone:=0\n"
        << "<>vBefore:=RECORDS IN TABLE([Customers])\n"
        << "IMPORT DATA(\"customers.txt\";vNone)\n<>vOK:=OK\n";
    std::ofstream(dir_ + "/methods/FindCustomer.txt")
        << "<>vCount:=RECORDS IN TABLE([Customers])\n"
        << "QUERY([Customers];[Customers]ID;=;5777)\n"
        << "<>vFound:=RECORDS IN SELECTION([Customers])\n<>vName:=[Customers]Name\n";
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(dir_ + "/methods", dir_));
    std::ofstream document(dir_ + "/customers.txt", std::ios::binary);
    for (int i = 1; i <= kImported; ++i)
      document << 5000 + i << ",Imported " << i << ",03/0" << 1 + i % 9 << "/2024," << i
               << ".25,True\r\n";
    ASSERT_TRUE(document.flush());
  }
};

TEST_F(ImportGroupsServerTest, AnEndedImportSurvivesAKillWithItsIndex) {
  ServeFolder();
  const apptest::CliOutcome imported = Cli({"run", "ImportCustomers"});
  ASSERT_EQ(imported.exit, 0) << imported.err << Log();
  ASSERT_EQ(Value("<>vOK"), "1\n");
  const long before = std::stol(Value("<>vBefore"));

  harness_->server().Signal(SIGKILL);
  harness_->server().Exit();
  ASSERT_TRUE(harness_->StartAgain());
  ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();

  const apptest::CliOutcome found = Cli({"run", "FindCustomer"});
  ASSERT_EQ(found.exit, 0) << found.err << Log();
  EXPECT_EQ(std::stol(Value("<>vCount")), before + kImported);
  EXPECT_EQ(Value("<>vFound"), "1\n") << "the index holds the imported key";
  EXPECT_NE(Value("<>vName").find("Imported 777"), std::string::npos);
}

}  // namespace
