/*
 * Checks the lookup against the real table, through the handle form, which in turn runs the text
 * form. One test feeds sample names, paths and types and compares flags and type, one covers the
 * null handle, and one walks the table itself to guard the buffer size and the row count.
 */
#include "server/web/pages/WebMimeTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Memory.h"

namespace {

struct MimeCase {
  std::string text;
  std::string type;
  SInt32 flags;
};

using MimeTypesTest = AppResourcesTest;

// The samples pin the match at the end, the indifference to letter case and the misses. The 208 of
// "style.xsl" is 16 + 64 + 128: page, XML family and parsed page.
TEST_F(MimeTypesTest, LooksUpTheFirstRowEndingTheText) {
  const std::vector<MimeCase> cases = {
      {"INDEX.HTM", "text/html", kMimeHtmlPage},
      {"page.html", "text/html", kMimeHtmlPage},
      {"news.shtml", "text/html", kMimeHtmlPage | kMimeParsedPage},
      {"feed.xml", "text/xml", kMimeHtmlPage | kMimeXmlFamily | kMimeParsedPage},
      {"style.xsl", "application/xml", 208},
      {"archive.tar.gz", "application/x-gzip", 0},
      {"page.html.bak", "", 0},  // the ".html" found first does not end the text
      {"image/gif", "image/gif", kMimeImage},
      {"/pics/Logo.JPEG", "image/jpeg", kMimeImage},
      {"index.php", "", kMimePhpScript},
      {"tool.exe", "application/octet-stream", kMimeExecutable},
      {"script.cgi", "", kMimeCgiScript},
      {"/cgi-bin/", "", 0},
      {"notes.txt", "text/plain", 0},
      {"readme", "", 0},
      {"text/css", "text/css", 0},
  };
  for (const MimeCase& c : cases) {
    Handle text = NewHandle(Size(c.text.size()));
    std::memcpy(*text, c.text.data(), c.text.size());
    // The filler shows that a miss really writes the empty type.
    char type[kMimeTypeBufferSize] = "unchanged";
    EXPECT_EQ(LookUpMimeType(text, type), c.flags) << c.text;
    EXPECT_STREQ(type, c.type.c_str()) << c.text;
    // A null buffer must leave the flags the same.
    EXPECT_EQ(LookUpMimeType(text, nullptr), c.flags) << c.text;
    DisposeHandle(text);
  }
}

TEST_F(MimeTypesTest, NoTextGivesTheEmptyType) {
  char type[kMimeTypeBufferSize] = "unchanged";
  EXPECT_EQ(LookUpMimeType(nullptr, type), 0);
  EXPECT_STREQ(type, "");
}

// The strict comparison leaves room for the terminating zero: 63 characters at most. The count
// leaves out the null row and must change with the table.
TEST_F(MimeTypesTest, EveryTypeFitsTheCallersBuffer) {
  SInt32 rows = 0;
  for (const MimeTypeRow* row = MimeTypeTable; row->extension != nullptr; ++row, ++rows)
    EXPECT_LT(std::strlen(row->mimeType), size_t(kMimeTypeBufferSize)) << row->extension;
  EXPECT_EQ(rows, 54);
}

}  // namespace
