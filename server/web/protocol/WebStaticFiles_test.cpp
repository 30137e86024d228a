// Static files over a loopback browser stream on virtual time: the page
// cache's 60-second comparison with the file, the streaming threshold, and
// the URL of a record's picture.
#include "server/web/protocol/WebStaticFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/HandleBuffer.h"
#include "platform/TestTempFolder.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebStreamTestSupport.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/AppFolders.h"

namespace server {
namespace {

std::string gStaticStructure;

class WebStaticFilesTest : public test::WebStreamFixture {
 protected:
  void SetUp() override {
    WebStreamFixture::SetUp();
    top_ = platform::test::MakeTempFolder("q7static");
    ASSERT_FALSE(top_.empty());
    std::filesystem::create_directories(top_ + "/Site");
    std::ofstream(top_ + "/Base.Q7S") << "structure";
    gStaticStructure = top_ + "/Base.Q7S";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gStaticStructure};
      return true;
    };
    ResetWebFolders();
    WebFolders().settings.webPath = "Site";
    ASSERT_EQ(PrepareWebRoot(true), noErr);
    WebPageCache() = WebPageCacheState();
    WebPageCache().settings.enabled = true;
    ResetWebCache();
    PrepareWebContext(web_);
  }
  void TearDown() override {
    ReleaseContext();
    ResetWebFolders();
    (void)PurgeWebCache();
    WebPageCache() = WebPageCacheState();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks();
    platform::test::RemoveTempFolder(top_);
    WebStreamFixture::TearDown();
  }
  void ReleaseContext() {
    delete web_.context;
    web_.context = nullptr;
  }
  // A fresh request context (a new reply head) before each send.
  SInt16 Send(const std::string& path) {
    web_.context->Reset();
    web_.replySent = 0;
    web_.lastWebError = 0;
    return SendStaticFile(web_, path);
  }
  std::string Body() {
    const std::string out = TakeLoopbackStreamOutput(stream_);
    const size_t end = out.find("\r\n\r\n");
    return end == std::string::npos ? "" : out.substr(end + 4);
  }
  SInt32 CachedPages() {
    SInt32 count = 0, percent = 0;
    GetWebCacheStats(&count, &percent);
    return count;
  }

  std::string top_;
};

TEST_F(WebStaticFilesTest, ACachedPageIsComparedWithItsFileOnlyAfterSixtySeconds) {
  const std::string file = top_ + "/Site/page.html";
  std::ofstream(file) << "<p>one</p>";
  ASSERT_EQ(Send("/page.html"), 0);
  EXPECT_EQ(Body(), "<p>one</p>");
  EXPECT_EQ(CachedPages(), 1);

  // Gone from the disk: the copy still answers within the minute...
  std::filesystem::remove(file);
  clock_.AdvanceTicks(59 * 60);
  ASSERT_EQ(Send("/page.html"), 0);
  EXPECT_EQ(Body(), "<p>one</p>");
  // ... and after it, the file is looked for again: not found.
  clock_.AdvanceTicks(2 * 60);
  EXPECT_EQ(Send("/page.html"), -43);
}

TEST_F(WebStaticFilesTest, FilesAboveThirtyTwoThousandBytesAreStreamedAndNeverKept) {
  struct Case {
    const char* name;
    size_t length;
    SInt32 cached;
  } cases[] = {{"/whole.gif", 32000, 1}, {"/streamed.gif", 32001, 0}, {"/large.gif", 100000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWebCache();
    std::string bytes(c.length, '\0');
    for (size_t i = 0; i < c.length; ++i) bytes[i] = char(i * 7 + i / 251);
    std::ofstream(top_ + "/Site" + c.name, std::ios::binary) << bytes;
    ASSERT_EQ(Send(c.name), 0);
    EXPECT_TRUE(Body() == bytes);
    EXPECT_EQ(CachedPages(), c.cached);
  }
}

// A file's head is kept for the second of its Date: the same bytes again
// while nothing it says changes, a new head once the second, the file's
// length or its date moves, and never the kept one over a head that
// already held a field of its own.
TEST_F(WebStaticFilesTest, AKeptHeadIsOnlyReusedWhileEverythingItSaysStays) {
  const std::string file = top_ + "/Site/kept.css";  // not cached: read each time
  std::ofstream(file) << "p{}";
  const auto head = [&](const std::string& path, const char* ownField = nullptr) {
    web_.context->Reset();
    web_.replySent = 0;
    web_.lastWebError = 0;
    if (ownField != nullptr) web_.context->ReplyHead().SetField(ownField, "1", true);
    EXPECT_EQ(SendStaticFile(web_, path), 0);
    const std::string out = TakeLoopbackStreamOutput(stream_);
    return out.substr(0, out.find("\r\n\r\n") + 4);
  };
  const std::string first = head("/kept.css");
  ASSERT_NE(first.find("Content-Length: 3\r\n"), std::string::npos) << first;
  EXPECT_EQ(head("/kept.css"), first);
  const std::string own = head("/kept.css", "X-Own");
  EXPECT_NE(own.find("\r\nX-Own: 1\r\n"), std::string::npos) << own;
  EXPECT_EQ(head("/kept.css"), first);

  clock_.AdvanceTicks(60);
  const std::string later = head("/kept.css");
  Str255 date;
  MakeHttpDate(date, 0);
  EXPECT_NE(later, first);
  EXPECT_NE(
      later.find("Date: " + std::string(reinterpret_cast<const char*>(date + 1), date[0]) + "\r\n"),
      std::string::npos)
      << later;

  std::ofstream(file, std::ios::trunc) << "p{} a{}";
  const std::string longer = head("/kept.css");
  EXPECT_NE(longer.find("Content-Length: 7\r\n"), std::string::npos) << longer;
  // The same bytes as the head written afresh field by field.
  web_.context->Reset();
  VHTTPHeader& fresh = web_.context->ReplyHead();
  std::string lastModified;
  {
    const size_t at = longer.find("Last-Modified: ") + 15;
    lastModified = longer.substr(at, longer.find("\r\n", at) - at);
  }
  fresh.SetField("Content-Type", "text/css", true);
  fresh.SetContentLength(7);
  fresh.SetField("Last-Modified", lastModified, true);
  fresh.SetField("Connection", KeepConnectionAlive(web_) ? "Keep-Alive" : "close", true);
  HandleBuffer written;
  ASSERT_EQ(InitHandleBuffer(&written, 0, 0), noErr);
  ASSERT_EQ(fresh.WriteReplyHead(&written), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(LockBufferData(&written)),
                        size_t(GetBufferLength(&written))),
            longer);
  DisposeHandleBuffer(&written);
}

// What each send hands the network layer, in order (the test's network
// layer: every send is taken whole).
std::vector<std::string> gSends;

OSErr RecordSend(SInt32, const void* data, SInt32 length) {
  gSends.emplace_back(static_cast<const char*>(data), size_t(length));
  return noErr;
}

// A reply leaves in as few sends as its size allows: the head always with
// the body (or its first 64 KB block), a cached page from the cache, and a
// larger file in 64 KB blocks read into the same buffer; the bytes are the
// file's whatever the path.
TEST_F(WebStaticFilesTest, AReplyLeavesWithItsHeadInOneSendPerSixtyFourKilobytes) {
  struct Case {
    const char* name;
    size_t length;
    size_t sends;        // the first reply's
    size_t cachedSends;  // the second's: the cache answers small pages and images
  } cases[] = {
      {"/page.html", 1024, 1, 1},  {"/whole.gif", 32000, 1, 1},
      {"/style.css", 2000, 1, 1},  {"/image.gif", 65536, 1, 1},
      {"/large.gif", 65537, 2, 2}, {"/larger.gif", 3 * 65536 + 10, 4, 4},
  };
  CurrentWebRequestHooks().send = RecordSend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWebCache();
    std::string bytes(c.length, '\0');
    for (size_t i = 0; i < c.length; ++i) bytes[i] = char(i * 13 + i / 241);
    std::ofstream(top_ + "/Site" + c.name, std::ios::binary) << bytes;
    for (const size_t expected : {c.sends, c.cachedSends}) {
      gSends.clear();
      ASSERT_EQ(Send(c.name), 0);
      ASSERT_EQ(gSends.size(), expected);
      std::string all;
      for (const std::string& one : gSends) all += one;
      const size_t end = all.find("\r\n\r\n");
      ASSERT_NE(end, std::string::npos);
      EXPECT_NE(all.find("Content-Length: " + std::to_string(c.length) + "\r\n"),
                std::string::npos);
      EXPECT_LT(end + 4, gSends[0].size()) << "the body starts in the head's send";
      EXPECT_TRUE(all.substr(end + 4) == bytes);
    }
  }
  gSends.clear();
}

TEST(WebFieldPictureUrl, TheThreeNumbersNeedTheirSeparators) {
  struct Case {
    const char* url;
    bool parsed;
    SInt16 table, field;
    SInt32 record;
  } cases[] = {
      {"/Q7ImgField/3.2.15-photo.jpg", true, 3, 2, 15}, {"/Q7ImgField/3.2.15-", true, 3, 2, 15},
      {"/Q7ImgField/3.2.15", false, 0, 0, 0},           {"/Q7ImgField/3.2", false, 0, 0, 0},
      {"/Q7ImgField/x.2.15-a", false, 0, 0, 0},         {"/Q7ImgField/3..15-a", false, 0, 0, 0},
      {"/Q7ImgField/99999.2.15-a", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SInt16 table = 0, field = 0;
    SInt32 record = 0;
    EXPECT_EQ(ParseFieldPictureUrl(c.url, &table, &field, &record), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(table, c.table);
      EXPECT_EQ(field, c.field);
      EXPECT_EQ(record, c.record);
    }
  }
}

}  // namespace
}  // namespace server
