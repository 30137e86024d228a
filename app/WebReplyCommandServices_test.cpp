// The reply half of the web commands' services over the real web server
// pieces: the MIME table's answers, the web server's URL encoding as a
// prepared URL shows it, and which home page a web process serves.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "app/LanguageCommandServices.h"
#include "language/commands/WebCommandServices.h"
#include "language/commands/WebReplyCommands.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebSettings.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

class WebReplyCommandServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { FillWebReplyServices(services_); }
  void TearDown() override { server::ResetWebSettings(); }
  language::commands::WebCommandServices services_;
};

TEST_F(WebReplyCommandServicesTest, TypesComeFromTheMimeTableWithItsDefault) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"logo.gif", "image/gif"},
      {".html", "text/html"},
      {"LOGO.GIF", "image/gif"},
      {"archive.zzz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(services_.lookUpMimeType(c.name), c.type) << c.name;
}

// The prepared URL goes through the web server's own encoding: what it
// escapes after the host, the colon as the callers ask.
TEST_F(WebReplyCommandServicesTest, PreparedUrlsAreEncodedByTheWebServer) {
  // The character set as at start: an earlier case may have loaded tables.
  ResetWebCharacterSets();
  language::commands::WebServices() = services_;
  const std::string url = "http://h.example/a b:c\"<d>&e=f%\xA5";
  Handle text = NewHandle(Size(url.size()));
  ASSERT_NE(text, nullptr);
  std::memcpy(*text, url.data(), url.size());
  Handle prepared = language::commands::PrepareWebUrl(text, false, 1);
  ASSERT_NE(prepared, nullptr);
  const std::string got(*prepared, size_t(GetHandleSize(prepared)));
  DisposeHandle(prepared);
  language::commands::WebServices() = language::commands::WebCommandServices{};
  const std::string escaped = "http://h.example/a%20b%3Ac%22%3Cd%3E%26e%3Df%25";
  ASSERT_EQ(got.substr(0, escaped.size()), escaped) << got;
  // The last byte leaves as one escape of whatever the outgoing table makes
  // of it: the table is the resource file's when an earlier case opened it,
  // and the same byte otherwise.
  const std::string last = got.substr(escaped.size());
  ASSERT_EQ(last.size(), 4u) << got;
  EXPECT_EQ(last[0], '%') << got;
  EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(last[1])) &&
              std::isxdigit(static_cast<unsigned char>(last[2])))
      << got;
  EXPECT_GE(std::stoi(last.substr(1, 2), nullptr, 16), 0x80) << got;
  EXPECT_EQ(last[3], '\0');
}

TEST_F(WebReplyCommandServicesTest, AWebProcessServesItsOwnHomePageElseTheDefault) {
  services_.setDefaultHomePage("start.html");
  EXPECT_EQ(server::CurrentWebSettings().WebHomePage, "start.html");
  shell::taskuser process;
  EXPECT_EQ(server::ProcessHomePage(&process), "start.html");
  static const char kOwn[] = "own/page.html";
  process.webHomePage[0] = UInt8(std::strlen(kOwn));
  std::memcpy(process.webHomePage + 1, kOwn, std::strlen(kOwn));
  EXPECT_EQ(server::ProcessHomePage(&process), kOwn);
  EXPECT_EQ(server::ProcessHomePage(nullptr), "start.html");
}

// Outside every process (the main fiber) nothing counts as a web process
// and nothing is made for one.
TEST_F(WebReplyCommandServicesTest, OutsideProcessesThereIsNoWebProcess) {
  EXPECT_FALSE(services_.isWebProcess());
  EXPECT_FALSE(services_.hasRequestContext());
  EXPECT_TRUE(services_.isNonContextual());
  EXPECT_FALSE(services_.isSessionProcess());
  Handle page = NewHandle(4);
  services_.setPageToSend(page);  // taken and freed: LeakSanitizer says so otherwise
}

}  // namespace
}  // namespace app
