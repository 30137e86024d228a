/*
 * Runs RewritePageUrls from end to end on real files in a temporary web folder. The fixture builds
 * the folder, the cache and a made-up session, and installs hooks that answer from globals. A case
 * adjusts gInSession and gSession, writes its pages, and renders through RenderFile or RenderText,
 * which meet in RenderWith. SetUp puts the globals back, so cases do not depend on each other's
 * order.
 */
#include "server/web/pages/PageRendering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/system/AppResourcesFixture.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/web/pages/TemplateTags.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"
#include "shell/AppFolders.h"

namespace server {
namespace {

// Derived from the fixture just to reach its resource path; no test runs on it.
struct PageResourcePath : AppResourcesTest {
  static std::string Get() { return ResourceFilePath(); }
};

std::string gRenderingStructure;
// The renderer's hooks are plain function pointers and cannot carry state, so the session and the
// recorded folder live in globals.
PageSession gSession;
bool gInSession = false;
WebFolder gPageFolder;

// The session is filled in even when the answer is false. The renderer then treats the request as
// non-contextual, whatever gSession says.
bool TestSession(PageSession* out) {
  *out = gSession;
  return gInSession;
}
void RecordPageFolder(const WebFolder& folder) { gPageFolder = folder; }

// A web folder "Site" beside a structure, pages written by the cases, and a
// session whose numbers the suffix shows.
class PageRenderingTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    // The include case reads its expected message from this resource file, so it has to be open
    // before any case runs.
    resFile_ = platform::OpenResFileAtPath(PageResourcePath::Get(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    top_ = platform::test::MakeTempFolder("q7pages");
    ASSERT_FALSE(top_.empty());
    std::filesystem::create_directories(top_ + "/db/Site/sub");
    std::ofstream(top_ + "/db/Base.Q7S") << "structure";
    gRenderingStructure = top_ + "/db/Base.Q7S";
    // Has to be in place before PrepareWebRoot, because "Site" is a relative path that is found
    // beside the structure file.
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gRenderingStructure};
      return true;
    };
    ResetWebFolders();
    WebFolders().settings.webPath = "Site";
    ASSERT_EQ(PrepareWebRoot(true), noErr);
    // The cache starts empty for each case; the count of 1 kept page expected further down depends
    // on it.
    WebPageCache() = WebPageCacheState();
    WebPageCache().settings = {524288, true};
    ResetWebCache();
    ResetTemplateTags();
    ResetPageRendering();
    gSession = PageSession{};
    gSession.contextual = true;
    gSession.cookies = false;
    gSession.sessionKey = 123;
    gSession.pageCounter = 7;
    // The web root is known only once PrepareWebRoot has succeeded, so the session's folder is
    // taken after it.
    gSession.webFolder = CurrentWebRoot();
    gInSession = false;
    gPageFolder = WebFolder{};
    // Installed after ResetPageRendering, which would clear both hooks again.
    PageRendering().currentSession = &TestSession;
    PageRendering().setSessionPageFolder = &RecordPageFolder;
  }
  void TearDown() override {
    // Leaves no hook, cache entry or folder setting behind for other tests. The base class is torn
    // down last, as it was set up first.
    ResetPageRendering();
    ResetTemplateTags();
    PurgeWebCache();
    WebPageCache() = WebPageCacheState();
    ResetWebFolders();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks();
    platform::sim::ResetFileIDs();
    platform::test::RemoveTempFolder(top_);
    platform::CloseAllResFiles();
    ProcessLanguageFixture::TearDown();
  }

  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps line ends as written, so the comparisons hold byte for byte on each
    // platform.
    std::ofstream(top_ + "/db/Site/" + name, std::ios::binary) << text;
  }

  // The page rendered from its file (or a text), with the error answered.
  std::string RenderFile(const std::string& name, bool topLevel = true, OSErr* error = nullptr) {
    // The renderer does not dispose the path, so the handle is released here after the call.
    // RenderText does the same with its text.
    Handle path = NewHandle(Size(name.size()));
    std::memcpy(*path, name.data(), name.size());
    std::string out = RenderWith(path, nullptr, topLevel, error);
    DisposeHandle(path);
    return out;
  }
  std::string RenderText(const std::string& text) {
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    std::string out = RenderWith(nullptr, h, true, nullptr);
    DisposeHandle(h);
    return out;
  }
  std::string RenderWith(Handle path, Handle text, bool topLevel, OSErr* error) {
    HandleBuffer buffer;
    EXPECT_EQ(InitHandleBuffer(&buffer, 0, 1), noErr);
    const OSErr err = RewritePageUrls(&buffer, path, topLevel, text);
    if (error) *error = err;
    // The buffer is read even after an error, which lets a case check that a failed page wrote
    // nothing.
    std::string out(reinterpret_cast<char*>(LockBufferData(&buffer)),
                    size_t(GetBufferLength(&buffer)));
    DisposeHandleBuffer(&buffer);
    return out;
  }

  SInt16 resFile_ = -1;
  std::string top_;
};

TEST_F(PageRenderingTest, LinksOfASessionPageKeepTheBrowserInTheSession) {
  gInSession = true;
  // Key 123 and counter 7 from SetUp. Page links, frames and method links end in it because SetUp
  // also turns cookies off.
  const std::string suffix = "/%23%23123.7";
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"a page link", R"(<a href="other.html">)",
       R"(<a href="/Q7file/other.html)" + suffix + "\">"},
      {"an image: other files never get the suffix", R"(<IMG SRC="pic.gif">)",
       R"(<IMG SRC="/Q7Bin/pic.gif">)"},
      {"an absolute URL", R"(<a href="http://example.org/a.html">)",
       R"(<a href="http://example.org/a.html">)"},
      {"mail", R"(<a href="mailto:x@y">)", R"(<a href="mailto:x@y">)"},
      {"script", R"x(<a href="javascript:go()">)x", R"x(<a href="javascript:go()">)x"},
      {"the anchor follows the suffix", R"(<a href="other.html#top">)",
       R"(<a href="/Q7file/other.html)" + suffix + "#top\">"},
      {"a method link always gets the suffix", R"(<form action="/Q7METHOD/Save">)",
       R"(<form action="/Q7METHOD/Save)" + suffix + "\">"},
      {"CGI links never do", R"(<a href="/cgi-bin/run.sh">)", R"(<a href="/cgi-bin/run.sh">)"},
      {"a frame", R"(<FRAME SRC="f.html">)", R"(<FRAME SRC="/Q7frame/f.html)" + suffix + "\">"},
      {"no quote is left alone", "<a href=other.html>", "<a href=other.html>"},
      {"a path from the root", R"(<a href="/sub/p.html">)",
       R"(<a href="/Q7file/sub/p.html)" + suffix + "\">"},
  };
  // The extra line end comes from RewriteUrls, which adds it even when no link in the text was
  // changed.
  for (const Case& c : cases) EXPECT_EQ(RenderText(c.in), c.out + "\r\n") << c.name;

  // With cookies on, the link still gets its "/Q7file/" prefix but no suffix.
  gSession.cookies = true;
  EXPECT_EQ(RenderText(R"(<a href="other.html">)"), "<a href=\"/Q7file/other.html\">\r\n");
  // A plain page skips the rewriter altogether, so the line end is gone as well.
  gSession.plainPage = true;
  EXPECT_EQ(RenderText(R"(<a href="other.html">)"), R"(<a href="other.html">)");
}

TEST_F(PageRenderingTest, APageOutsideASessionGoesWholeWithItsTags) {
  // The link must stay untouched while the tag is still worked out, 6*7 giving 42: expanding tags
  // does not depend on a session.
  Write("page.shtml", "<a href=\"other.html\"><!--Q7VAR 6*7--></a>");
  EXPECT_EQ(RenderFile("page.shtml"), "<a href=\"other.html\">42</a>");
  OSErr err = noErr;
  EXPECT_EQ(RenderFile("missing.html", true, &err), "");
  EXPECT_EQ(err, fnfErr);
}

TEST_F(PageRenderingTest, IncludesGiveTheirBodyAndNeverRecurse) {
  Write("part.html",
        "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY bgcolor=\"white\">inner</BODY></HTML>");
  // A page that includes itself is refused at the first level already, which is why "a" and "b"
  // appear once in the result.
  Write("self.shtml", "a<!--Q7INCLUDE self.shtml-->b");
  Write("outer.shtml", "[<!--Q7INCLUDE part.html-->]");
  Write("nest.html", "<BODY>n<!--Q7INCLUDE part.html-->n</BODY>");
  // Two levels deep: nest.html is included, but its own include of part.html is refused and shown
  // as escaped text with the message.
  Write("twice.shtml", "<!--Q7INCLUDE nest.html-->");
  Str255 refused;
  // The wording comes from the resources, so the case does not break when the message is reworded.
  GetIndStringText(refused, 91, 56);
  const std::string message(reinterpret_cast<char*>(refused + 1), refused[0]);
  // The line end inside the brackets is the one WriteBody adds after the body's text.
  EXPECT_EQ(RenderFile("outer.shtml"), "[inner\r\n]");
  EXPECT_EQ(RenderFile("self.shtml"), "a&lt;!--Q7INCLUDE self.shtml--&gt; : " + message + "b");
  EXPECT_EQ(RenderFile("twice.shtml"), "n&lt;!--Q7INCLUDE part.html--&gt; : " + message + "n\r\n");
  EXPECT_EQ(RenderFile("outer.shtml").find("missing"), std::string::npos);
  Write("gone.shtml", "<!--Q7INCLUDE nothing.html-->");
  EXPECT_EQ(RenderFile("gone.shtml"), "&lt;!--Q7INCLUDE nothing.html--&gt; : " + message);

  // Inside a session an included file comes whole.
  gInSession = true;
  // Keeps the outer page from being rewritten, so the include's own form is all that differs from
  // the result above.
  gSession.plainPage = true;
  EXPECT_EQ(RenderFile("outer.shtml"),
            "[<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY bgcolor=\"white\">inner</BODY></HTML>]");
}

TEST_F(PageRenderingTest, AChangedFileIsReadAgainAndASessionPageSetsTheFolder) {
  Write("sub/c.html", "first");
  const auto file = top_ + "/db/Site/sub/c.html";
  // The dates are set by hand, two hours back and later one hour back. Two quick writes could
  // otherwise share a date, and the cache would take the old copy for current.
  std::filesystem::last_write_time(
      file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  EXPECT_EQ(RenderFile("sub/c.html"), "first");
  SInt32 count = 0, percent = 0;
  GetWebCacheStats(&count, &percent);
  EXPECT_EQ(count, 1);
  // The date is unchanged, so this page can come from the kept copy.
  EXPECT_EQ(RenderFile("sub/c.html"), "first");
  Write("sub/c.html", "second");
  std::filesystem::last_write_time(
      file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(RenderFile("sub/c.html"), "second");

  gInSession = true;
  gSession.plainPage = true;
  EXPECT_EQ(RenderFile("sub/c.html"), "second");
  // Only this last rendering was inside a session, so it is the one that recorded a folder. That
  // folder is "sub", hence not the web root.
  EXPECT_TRUE(gPageFolder.IsSet());
  EXPECT_NE(gPageFolder, CurrentWebRoot());
}

TEST_F(PageRenderingTest, TheHtmlReaderGivesWordsAndSingleCharacters) {
  const std::string text = " <a\thref = \"x\">";
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  // The caller keeps the position between calls; each call moves it past the token it gave, and an
  // empty token ends the loop.
  SInt32 position = 0;
  std::string seen;
  for (;;) {
    Str255 token;
    NextHtmlToken(h, token, &position);
    if (token[0] == 0) break;
    // The bars show where each token ends, so "A" and "HREF" cannot pass for one word.
    seen += std::string(reinterpret_cast<char*>(token + 1), token[0]) + "|";
  }
  DisposeHandle(h);
  EXPECT_EQ(seen, "<|A|HREF|=|\"|X|\"|>|");
}

}  // namespace
}  // namespace server
