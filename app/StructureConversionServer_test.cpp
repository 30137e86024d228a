// The running server opens a structure of the previous generation: it is
// converted in place at the first opening (the settings agreeing), its
// users log in with their passwords, and the next opening converts nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "engine/structure/ConversionCheck.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/OlderStructureTestSupport.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

constexpr const char* kConvertedLogText = "was converted to the current format";

size_t ConvCount(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An older structure `name`.Q7B with two tables, three users and a method,
// with its resource file, in `folder`; when `sound` is false, a second method
// has no code: a problem the conversion reports.
std::string MakeOlderDatabase(const std::string& folder, const std::string& name, bool sound) {
  namespace os = olderstructure;
  // Alphanumeric fields hold up to 20 characters; each table has its list
  // of forms, empty.
  const std::vector<os::OldTable> tables = {
      {.id = 128,
       .name = "Customers",
       .fields = {{"Name", 0, 20}, {"Number", 9}},
       .formListId = 528},
      {.id = 129,
       .name = "Invoices",
       .fields = {{"Customer", 9}, {"Total", 1}},
       .formListId = 529,
       .box = {40, 300, 140, 460}},
  };
  os::ResourceSet r;
  r[{'PRQ7', 0}] = os::FullOldPrefsRecord(os::TableIds(tables));
  for (const os::OldTable& t : tables) {
    r[{'FIQ7', t.id}] = os::OldTableStructure(t);
    r[{'TFQ7', t.formListId}] = os::OldFormList({});
  }
  r[{'WNQ7', 0}] = os::OldTableNames(os::TableNames(tables));
  r[{'PAQ7', 0}] = os::ScrambledWithOlderKey(
      os::OlderUsersStream({{"Designer", "plan"}, {"Administrator", "keys"}, {"Clerk", "desk"}}));
  r[{'PAQ7', 1}] = {};
  r[{'CCQ7', 300}] = os::OldMethod(
      {os::OlderLine({os::OldNameToken(9, "abc"), os::EndOfLineToken()})}, SInt16(-1));
  r[{'TPQ7', 0}] = sound ? os::OldProjectMethods({{"Tally", 300}})
                         : os::OldProjectMethods({{"Tally", 300}, {"Gone", 301}});
  r[{'LIBA', 0}] = {0, 0};
  os::WriteFile(folder + "/" + name + ".Q7B", os::FileImage(r, os::Situation::kOlderKind));
  EXPECT_EQ(platform::CreateResFileAtPath(folder + "/" + name + ".RSR"), noErr);
  return folder;
}

// "Base.Q7B" in a folder of its own.
std::string MakeOlderDatabaseFolder() {
  return MakeOlderDatabase(platform::test::MakeTempFolder("q7older."), "Base", true);
}

TEST(StructureConversionServer, AnOlderStructureIsConvertedAndItsUsersLogIn) {
  const std::string older = MakeOlderDatabaseFolder();
  ASSERT_TRUE(IsOlderKindStructure(older + "/Base.Q7B"));
  apptest::ServerHarness harness("convert-structure = yes\ncreate-data-file = yes\n");
  harness.ServeFixtureFolder(older);
  ASSERT_TRUE(harness.Start());
  EXPECT_EQ(ConvCount(harness.server().output(), kConvertedLogText), 1u)
      << harness.server().output();

  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  } cases[] = {{"Clerk", "desk", true}, {"Administrator", "keys", true}, {"Clerk", "keys", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    auto session = harness.Connect();
    ASSERT_TRUE(harness.lastConnectSucceeded()) << harness.server().output();
    q7client::HandshakeAnswer answer;
    ASSERT_TRUE(session->Handshake(true, &answer));
    SInt16 result = 1;
    EXPECT_EQ(session->Login(c.user, c.password, &result) && result == 0, c.accepted)
        << "result " << result;
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  EXPECT_FALSE(IsOlderKindStructure(harness.structure()));

  // The next opening of the converted file converts nothing and serves.
  apptest::ServerChild again({harness.structure()},
                             {{"Q7SERVER_CONF", harness.folder() + "/q7server.conf"}});
  std::string rest;
  ASSERT_TRUE(again.WaitForLine(apptest::kListeningLogText, &rest)) << again.output();
  again.Signal(SIGINT);
  EXPECT_EQ(again.Exit(), 0) << again.output();
  EXPECT_EQ(ConvCount(again.output(), kConvertedLogText), 0u) << again.output();
  EXPECT_EQ(ConvCount(again.output(), "ConvertDatabase"), 0u) << again.output();
  platform::test::RemoveTempFolder(older);
}

// Two structures with problems converted in one folder: one report file
// beside them holding both reports, each under its own header.
TEST(StructureConversionServer, ConversionsInOneFolderAppendToOneReport) {
  const std::string older =
      MakeOlderDatabase(platform::test::MakeTempFolder("q7older."), "Base", false);
  MakeOlderDatabase(older, "Other", false);
  apptest::ServerHarness harness("convert-structure = yes\ncreate-data-file = yes\n");
  harness.ServeFixtureFolder(older);
  ASSERT_TRUE(harness.Start());
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  apptest::ServerChild other({harness.folder() + "/Other.Q7B"},
                             {{"Q7SERVER_CONF", harness.folder() + "/q7server.conf"}});
  std::string rest;
  ASSERT_TRUE(other.WaitForLine(apptest::kListeningLogText, &rest)) << other.output();
  other.Signal(SIGINT);
  EXPECT_EQ(other.Exit(), 0) << other.output();
  EXPECT_EQ(ConvCount(other.output(), kConvertedLogText), 1u) << other.output();

  std::ifstream in(harness.folder() + "/Conversion report", std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(ConvCount(report, "  \r  \rProblems found while converting "), 2u) << report;
  EXPECT_EQ(ConvCount(report, "converting Base.Q7B, "), 1u) << report;
  EXPECT_EQ(ConvCount(report, "converting Other.Q7B, "), 1u) << report;
  EXPECT_EQ(report.find('\n'), std::string::npos) << "lines end with carriage returns";
  platform::test::RemoveTempFolder(older);
}

}  // namespace
