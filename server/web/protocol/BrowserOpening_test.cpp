// The browser opener with a recording "xdg-open" first on PATH.
#include "server/web/protocol/BrowserOpening.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/EnvironmentTestSupport.h"
#include "platform/TestTempFolder.h"

namespace server {
namespace {

using platform::test::ScopedEnv;

// Puts a small script under the opener's name first on PATH. It writes down its first argument, so
// the tests see what a browser would have been given.
class BrowserOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::test::MakeTempFolder("q7browser");
    ASSERT_FALSE(folder_.empty());
    const std::string opener = folder_ + "/xdg-open";
    // ">>" keeps the lines of earlier openings, and the quoted argument keeps a path with spaces
    // whole. The stream is a temporary, closed at the end of this statement, so the script is
    // complete before it is run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << folder_ << "/opened.txt'\n";
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const char* path = getenv("PATH");
    path_ = std::make_unique<ScopedEnv>("PATH", folder_ + ":" + (path ? path : "/usr/bin:/bin"));
  }
  void TearDown() override {
    // Waiting comes first: an opener still running would write into the folder being removed.
    WaitForBrowserOpeners();
    path_.reset();
    platform::test::RemoveTempFolder(folder_);
  }
  std::string Opened() {
    // The file is complete only once the openers have ended. If none ran it does not exist, and
    // the text is empty.
    WaitForBrowserOpeners();
    std::ifstream in(folder_ + "/opened.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string folder_;
  std::unique_ptr<ScopedEnv> path_;
};

TEST_F(BrowserOpeningTest, TheOpenerRunsOnlyWithADisplay) {
  struct Case {
    const char* name;
    const char* display;
    const char* wayland;
    OSErr answer;
  } cases[] = {
      {"X11", ":0", nullptr, noErr},
      {"Wayland", nullptr, "wayland-0", noErr},
      {"a daemon", nullptr, nullptr, kNoBrowserError},
  };
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland);
    // The "&" would cut the URL short if a shell parsed it on the way.
    const std::string url = std::string("http://127.0.0.1:8080/") + c.name + "?a=1&b=2";
    EXPECT_EQ(OpenUrlInBrowser(url), c.answer);
    if (c.answer == noErr) expected += url + "\n";
    EXPECT_EQ(Opened(), expected);
  }
  ScopedEnv display("DISPLAY", ":0");
  EXPECT_EQ(OpenInBrowser("", "/tmp/a document.html"), noErr);
  EXPECT_EQ(Opened(), expected + "/tmp/a document.html\n") << "a document by its path";
  EXPECT_EQ(OpenInBrowser("", ""), paramErr);
}

TEST_F(BrowserOpeningTest, WithoutAnOpenerOnPathNothingStarts) {
  ScopedEnv display("DISPLAY", ":0");
  // The whole PATH is replaced, which hides the recording script and an installed opener alike.
  ScopedEnv path("PATH", folder_ + "/nowhere");
  EXPECT_EQ(OpenUrlInBrowser("http://x/"), kNoBrowserError);
  EXPECT_EQ(Opened(), "");
}

}  // namespace
}  // namespace server
