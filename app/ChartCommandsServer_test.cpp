// The chart module's area and document commands in the running q7server:
// methods of app/chart-commands-methods (built into the sample by
// q7sample --methods) run through q7cli as a user, their results and last
// errors read back with getvar, and a document stored in a record's
// picture field fetched from the web server's picture field URL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebServerForTests.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/ImageCodecs.h"

namespace {

class ChartCommandsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("chart-commands-methods", "q7chartcmds.", &dir_));
    web_ = std::make_unique<apptest::WebServerHarness>("", dir_);
    ASSERT_TRUE(web_->Start());
  }
  void TearDown() override {
    if (web_ != nullptr) {
      EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    }
    web_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // q7cli as the sample's Clerk, a user of no design rights, with its
  // published password.
  apptest::CliOutcome Cli(std::vector<std::string> rest) {
    const std::string password = dir_ + "/password-clerk";
    std::ofstream(password) << apptest::SampleUserPassword("Clerk") << "\n";
    chmod(password.c_str(), 0600);
    std::vector<std::string> args = {"--port",          std::to_string(web_->harness().port()),
                                     "--user",          "Clerk",
                                     "--password-file", password};
    args.insert(args.end(), rest.begin(), rest.end());
    if (rest[0] == "run") args.insert(args.end(), {"--wait", "600"});
    return apptest::RunQ7cliHereWhenAlone(args);
  }
  void RunToItsEnd(const std::string& method) {
    const apptest::CliOutcome run = Cli({"run", method});
    ASSERT_EQ(run.exit, 0) << run.err << Log();
    ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  std::string Value(const std::string& name) {
    const apptest::CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    const size_t at = got.out.find("value: ");
    if (at == std::string::npos) return got.out;
    return got.out.substr(at + 7, got.out.find('\n', at) - at - 7);
  }
  void ExpectValues(const std::vector<std::pair<std::string, std::string>>& expected) {
    for (const auto& [name, value] : expected) EXPECT_EQ(Value(name), value) << name << Log();
  }
  const std::string& Log() { return web_->server().output(); }

  std::string dir_;
  std::unique_ptr<apptest::WebServerHarness> web_;
};

// A hidden area made, set, pictured, stored into a customer's photo, copied
// and disposed; what the method stored is the photo the web server serves.
TEST_F(ChartCommandsServerTest, AHiddenAreaIsMadeStoredCopiedAndDisposed) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartHiddenArea"));
  EXPECT_NE(Value("<>vArea"), "0");
  ExpectValues({{"<>vNewError", "0"},
                {"<>vPreferences", "1 0 100 1"},
                {"<>vEmptyError", "16"},
                {"<>vEmptyText", "The document holds no objects."},
                {"<>vPictureError", "0"},
                {"<>vStoreError", "0"},
                {"<>vAlphaError", "54"},
                {"<>vCopyError", "0"},
                {"<>vCopiedPreferences", "1 0 100 1"},
                {"<>vDisposeError", "0"},
                {"<>vDisposed", "0"},
                {"<>vAgainError", "1"},
                {"<>vAgainText", "The chart area is not open."}});
  const std::string stored = Value("<>vStoredSize");
  EXPECT_NE(stored, "0");
  EXPECT_EQ(std::stoll(stored), std::stoll(Value("<>vPictureSize")));
  // The customer's photo, as the web server serves it: the picture the
  // method took, pixel for pixel its size.
  const apptest::ProgramOutcome photo =
      apptest::RunProgram({"curl", "-s", web_->url("/Q7ImgField/1.7.0-chart")});
  ASSERT_FALSE(photo.out.empty()) << Log();
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(photo.out.data()),
                                              SInt64(photo.out.size()), &image),
            noErr);
  EXPECT_EQ(std::to_string(image.width), Value("<>vPictureWidth"));
  EXPECT_EQ(std::to_string(image.height), Value("<>vPictureHeight"));
}

// An area made by one process and used by the next: the first process's
// end takes the area's private window with it, and the area gets a new one
// for the command that comes after.
TEST_F(ChartCommandsServerTest, AHiddenAreaOutlivesTheProcessThatMadeIt) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartKeepArea"));
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartUseKeptArea"));
  ExpectValues({{"<>vKeptPictureError", "0"}, {"<>vKeptDisposeError", "0"}, {"<>vKeptAfter", "0"}});
  EXPECT_NE(Value("<>vKeptPictureSize"), "0");
}

}  // namespace
