// The web reply commands run as method lines against a web server stand-in
// that records what they leave with it: which fields each command sets,
// when, and what it leaves alone outside a web process.
#include "language/commands/WebReplyCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::MakeData;
using language::test::MakeLongint;
using language::test::MakeText;
using language::test::MakeTextArray;
using language::test::NewTextHandle;
using language::test::TextOf;

// Copies the bytes by the handle's size, so a zero byte inside the text survives, then disposes
// the handle, which must not be used afterwards. Null and an empty handle both give an empty
// string, so a caller that has to tell them apart tests for null first.
std::string Taken(Handle h) {
  if (h == nullptr) return std::string();
  std::string text(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return text;
}

// What the stand-in web server was left.
struct WebRecord {
  // The defaults describe a non-contextual request being answered inside a web process, so a test
  // changes only the flags in which its case differs.
  bool webProcess = true;
  // Counts only while webProcess is set: the installed hasRequestContext needs both, so clearing
  // webProcess alone takes the request away too.
  bool requestContext = true;
  bool nonContextual = true;
  std::vector<std::string> files;  // below the web folder

  std::optional<std::string> page;  // nullopt: none
  // Tells a page that was cleared by a null handle from one that was not touched, since both leave
  // `page` at nullopt.
  SInt32 pageCalls = 0;
  // No value means that setEndAfterSend was not called, which is a different result from a call
  // with false.
  std::optional<bool> endAfterSend;
  bool pageChosen = false;
  std::optional<std::string> data;
  std::string contentType;
  std::optional<std::string> redirect;
  SInt32 redirectCalls = 0;
  std::string parsedHead;
  std::vector<std::pair<std::string, std::string>> fields;
  // The bytes of each raw send with its chunked flag, in the order sent.
  std::vector<std::pair<std::string, bool>> raw;
  std::optional<std::string> script, program;
  SInt32 cgiCalls = 0;
  std::string rewritten;  // the page handed to the rewriter
  std::optional<std::string> defaultHome;
  // The five arguments of the last setPaging call in their order, with the two flags stored as 0
  // or 1.
  std::vector<SInt32> paging;
  std::vector<std::string> opened;
};
// A global because the service lambdas below capture nothing. The fixture replaces it with a fresh
// record before and after each test.
WebRecord gWeb;

// The web server's URL encoding: the characters it escapes, the colon on
// request.
Handle FakeUrlEncode(Handle text, bool encodeColon) {
  std::string out;
  for (size_t i = 0; i < size_t(GetHandleSize(text)); ++i) {
    // Made unsigned before the comparisons: as a signed char a byte such as 0x82 would be
    // negative, would miss the `c >= 127` test, and would not print as two hex digits.
    const UInt8 c = UInt8((*text)[i]);
    if (c == ' ' || c == '"' || c == '%' || c == '&' || c == '<' || c == '=' || c == '>' ||
        c >= 127 || (encodeColon && c == ':')) {
      // Room for the percent sign, two hex digits and the ending zero: a blank becomes "%20".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  // The result is a new handle and the input is left undisposed, so the code that calls urlEncode
  // still owns the text it passed.
  return NewTextHandle(out);
}

// Overwrites the services in the one object that WebServices() returns by reference. Because SetUp
// runs this for each test, a test that swaps in its own service, as the cut contextual page does
// with the rewriter, has no effect on the next one.
void InstallFakeWeb() {
  WebCommandServices& s = WebServices();
  s.isWebProcess = [] { return gWeb.webProcess; };
  s.hasRequestContext = [] { return gWeb.webProcess && gWeb.requestContext; };
  s.isNonContextual = [] { return gWeb.nonContextual; };
  // Compares the path exactly with the listed files and ignores the second argument.
  s.webFileExists = [](const std::string& path, bool) {
    for (const std::string& f : gWeb.files)
      if (f == path) return true;
    return false;
  };
  // Takes the page handle over and disposes it, so a command must pass a handle that it owns. Null
  // records that there is no page.
  s.setPageToSend = [](Handle page) {
    ++gWeb.pageCalls;
    gWeb.page = page != nullptr ? std::optional<std::string>(Taken(page)) : std::nullopt;
  };
  s.setEndAfterSend = [](bool end) { gWeb.endAfterSend = end; };
  s.markPageChosen = [] { gWeb.pageChosen = true; };
  // The handle is disposed here. A command that passed a variable's own handle would therefore
  // destroy the variable's bytes, which is why the data replies have to pass a copy.
  s.setReplyData = [](Handle data, const std::string& type) {
    gWeb.data = Taken(data);
    gWeb.contentType = type;
  };
  s.lookUpMimeType = [](const std::string& name) -> std::string {
    // The size test comes first because size() - 4 would wrap around for a shorter name and make
    // compare throw.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".gif") == 0) return "image/gif";
    return "application/octet-stream";
  };
  s.setRedirect = [](Handle url) {
    ++gWeb.redirectCalls;
    gWeb.redirect = url != nullptr ? std::optional<std::string>(Taken(url)) : std::nullopt;
  };
  s.urlEncode = &FakeUrlEncode;
  s.parseReplyHead = [](const void* bytes, SInt32 length) {
    gWeb.parsedHead.assign(static_cast<const char*>(bytes), size_t(length));
  };
  s.setReplyField = [](const std::string& name, const std::string& value) {
    gWeb.fields.emplace_back(name, value);
  };
  // Copies the bytes during the call and takes no ownership. The noErr result is what lets the raw
  // data tests expect OK 1.
  s.sendRawData = [](const void* bytes, SInt32 length, bool chunked) -> OSErr {
    gWeb.raw.emplace_back(std::string(static_cast<const char*>(bytes), size_t(length)), chunked);
    return noErr;
  };
  // Keeps null apart from an empty handle: a parameter left out is recorded as nullopt, while an
  // empty text is recorded as "".
  s.setCgiPaths = [](Handle script, Handle program) {
    ++gWeb.cgiCalls;
    gWeb.script = script != nullptr ? std::optional<std::string>(Taken(script)) : std::nullopt;
    gWeb.program = program != nullptr ? std::optional<std::string>(Taken(program)) : std::nullopt;
  };
  // Reads the page without disposing it and returns a new handle. The fixed link in front shows
  // that the variable received the rewritten page and not the source text.
  s.rewritePageForSession = [](Handle page) -> Handle {
    gWeb.rewritten.assign(*page, size_t(GetHandleSize(page)));
    return NewTextHandle("<a href=\"/Q7file/x\">" + gWeb.rewritten);
  };
  s.setDefaultHomePage = [](const std::string& page) { gWeb.defaultHome = page; };
  s.setPaging = [](SInt32 records, bool setLinks, SInt32 links, bool setPicture, SInt16 picture) {
    gWeb.paging = {records, setLinks, links, setPicture, picture};
  };
  // Reports a failure although the URL is recorded. The OPEN URL test still finds OK at 7, which
  // shows that this result does not reach OK.
  s.openUrlInBrowser = [](const std::string& url) -> OSErr {
    gWeb.opened.push_back(url);
    return -1;
  };
}

class WebReplyCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    // The record is renewed before the services go in, so a test starts with the default flags and
    // no recorded calls.
    gWeb = WebRecord{};
    InstallFakeWeb();
  }
  void TearDown() override {
    gWeb = WebRecord{};
    // Undoes the system version that the file URL test sets. Otherwise later tests would turn file
    // URLs into paths and the row for systems before 10.3 would fail.
    platform::sim::ResetGestalt();
    PackCommandFixture::TearDown();
  }

  // Runs the line, which must succeed, with OK set to 7 first; answers OK.
  SInt32 RunForOK(const std::string& line) {
    // 7 is a value that none of these tests expects a command to store, so reading 7 back means OK
    // was left alone. The process value and the OK variable are both primed, as some tests read
    // the variable as well.
    ProcessOKValue() = 7;
    Put("OK", MakeLongint(7));
    EXPECT_EQ(Run(line), 0) << line;
    return ProcessOKValue();
  }
};

// Outside a web process the reply commands set nothing; the three that
// report leave OK 0, the others leave it as it was.
TEST_F(WebReplyCommandsTest, OutsideAWebProcessNothingIsSet) {
  gWeb.webProcess = false;
  Put("b", MakeData(kBlobType, "data"));
  Put("names", MakeTextArray({"X-A"}));
  Put("values", MakeTextArray({"1"}));
  const struct {
    const char* line;
    SInt32 ok;
  } cases[] = {
      {"SEND HTML FILE(\"index.html\")", 0}, {"SEND HTML BLOB(b;\"text/plain\")", 0},
      {"SEND HTML TEXT(\"<p>\")", 0},        {"SEND HTTP REDIRECT(\"http://h/x\")", 7},
      {"SET HTTP HEADER(names;values)", 7},  {"SET HTTP HEADER(\"X-A: 1\")", 7},
      {"SET CGI EXECUTABLE(\"s.cgi\")", 7},  {"SEND HTTP RAW DATA(b)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RunForOK(c.line), c.ok);
  }
  // Counts the calls instead of looking at the page, because a call with a null handle would also
  // leave no page.
  EXPECT_EQ(gWeb.pageCalls, 0);
  EXPECT_FALSE(gWeb.data.has_value());
  EXPECT_EQ(gWeb.redirectCalls, 0);
  EXPECT_TRUE(gWeb.fields.empty());
  EXPECT_TRUE(gWeb.parsedHead.empty());
  EXPECT_EQ(gWeb.cgiCalls, 0);
  EXPECT_TRUE(gWeb.raw.empty());
}

TEST_F(WebReplyCommandsTest, SendHtmlFileChoosesThePageAndSaysWhetherItExists) {
  gWeb.files = {"index.html"};
  struct Case {
    const char* what;
    bool nonContextual;
    const char* line;
    SInt32 ok;
    std::optional<std::string> page;
    bool end;
    bool chosen;
  } cases[] = {
      {"an existing page", true, "SEND HTML FILE(\"index.html\")", 1, "index.html", true, true},
      {"a missing page is stored all the same", true, "SEND HTML FILE(\"gone.html\")", 0,
       "gone.html", true, true},
      {"an empty path clears the page", true, "SEND HTML FILE(\"\")", 1, std::nullopt, true, false},
      {"non-contextual: the end flag is always set", true, "SEND HTML FILE(\"index.html\";False)",
       1, "index.html", true, true},
      {"in a session: the end flag of parameter 2", false, "SEND HTML FILE(\"index.html\";True)", 1,
       "index.html", true, true},
      {"in a session without parameter 2", false, "SEND HTML FILE(\"index.html\")", 1, "index.html",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gWeb.nonContextual = c.nonContextual;
    // An earlier page is put in place so that the empty path row proves the page is really
    // cleared: without a call, "earlier.html" would remain.
    gWeb.page = "earlier.html";
    gWeb.pageChosen = false;
    gWeb.endAfterSend.reset();
    EXPECT_EQ(RunForOK(c.line), c.ok);
    // OK is kept in two places, the process value that RunForOK returns and the language variable,
    // and the two must agree.
    EXPECT_EQ(Get("OK").longint, c.ok);
    EXPECT_EQ(gWeb.page, c.page);
    EXPECT_EQ(gWeb.endAfterSend, std::optional<bool>(c.end));
    EXPECT_EQ(gWeb.pageChosen, c.chosen);
  }
  // Without a request context the page is chosen but nothing is marked.
  gWeb.requestContext = false;
  gWeb.pageChosen = false;
  EXPECT_EQ(RunForOK("SEND HTML FILE(\"index.html\")"), 1);
  EXPECT_EQ(gWeb.page, std::optional<std::string>("index.html"));
  EXPECT_FALSE(gWeb.pageChosen);
}

TEST_F(WebReplyCommandsTest, DataRepliesCarryTheirTypeAndCopyOfTheData) {
  Put("b", MakeData(kBlobType, "GIF89a"));
  Put("empty", MakeData(kBlobType, ""));
  // Holds no dot, so it is used as a type as it stands and not looked up: of its 70 characters the
  // first 63 remain.
  const std::string seventy(70, 't');
  struct Case {
    const char* what;
    std::string line;
    std::string data;
    std::string type;
  } cases[] = {
      {"a type with a dot is looked up", "SEND HTML BLOB(b;\"logo.gif\")", "GIF89a", "image/gif"},
      {"an unknown extension gets the default type", "SEND HTML BLOB(b;\"x.zzz\")", "GIF89a",
       "application/octet-stream"},
      {"a type without a dot is used as it is", "SEND HTML BLOB(b;\"image/png\")", "GIF89a",
       "image/png"},
      {"a long type is cut to 63", "SEND HTML BLOB(b;\"" + seventy + "\")", "GIF89a",
       seventy.substr(0, 63)},
      {"no type: none", "SEND HTML BLOB(b)", "GIF89a", ""},
      {"an empty BLOB sends an empty body", "SEND HTML BLOB(empty;\"text/plain\")", "",
       "text/plain"},
      {"a text goes as text/html", "SEND HTML TEXT(\"<p>hi</p>\")", "<p>hi</p>", "text/html"},
      {"an empty text sends an empty body", "SEND HTML TEXT(\"\")", "", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, or a command that set nothing could pass on the result of the row
    // before.
    gWeb.data.reset();
    gWeb.page.reset();
    EXPECT_EQ(RunForOK(c.line), 1);
    EXPECT_EQ(gWeb.data, std::optional<std::string>(c.data));
    EXPECT_EQ(gWeb.contentType, c.type);
    // A data reply also sets a page, under the placeholder name, so the page and the data have to
    // be expected together.
    EXPECT_EQ(gWeb.page, std::optional<std::string>("BLOB"));
  }
  // The variable keeps its own bytes: the web server got a copy.
  EXPECT_EQ(std::string(*Get("b").handle, 6), "GIF89a");
}

TEST_F(WebReplyCommandsTest, EndSessionCountsOnlyWithTheExactParameterCount) {
  // The rows must run as a session: in a non-contextual request SEND HTML FILE sets the end flag
  // whatever its parameter says, which would hide the values tested here.
  gWeb.nonContextual = false;
  Put("b", MakeData(kBlobType, "x"));
  // The flag is the third parameter of SEND HTML BLOB but the second of SEND HTML TEXT. When it is
  // missing, the flag is still set, to false.
  const struct {
    const char* line;
    bool end;
  } cases[] = {
      {"SEND HTML BLOB(b;\"text/plain\";True)", true},
      {"SEND HTML BLOB(b;\"text/plain\";False)", false},
      {"SEND HTML BLOB(b;\"text/plain\")", false},
      {"SEND HTML TEXT(\"x\";True)", true},
      {"SEND HTML TEXT(\"x\")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared so that a row in which the flag is not set at all shows as nullopt, and not as the
    // previous row's value.
    gWeb.endAfterSend.reset();
    EXPECT_EQ(RunForOK(c.line), 1);
    EXPECT_EQ(gWeb.endAfterSend, std::optional<bool>(c.end));
  }
}

TEST_F(WebReplyCommandsTest, ACopyThatCannotBeMadeLeavesOKZeroAndNothingSent) {
  // Allocated before the budget is set, so its 1,048,576 bytes already count among the live ones.
  Handle big = NewHandle(1 << 20);
  ASSERT_NE(big, nullptr);
  // Leaves 65,536 bytes free: enough for small blocks, but far too little for a second copy of the
  // 1,048,576 byte handle, so the copy is what fails.
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 64 * 1024);
  // A Pascal string: the first byte, 0x0A, is the length 10 of "text/plain". The hex escape ends
  // there because "t" is not a hex digit.
  static const unsigned char kType[] = "\x0Atext/plain";
  SendWebData(big, kType, 0);
  // Lifted before the checks, so that neither they nor later tests run short of memory.
  platform::sim::SetMemoryBudget(-1);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_FALSE(gWeb.data.has_value());
  EXPECT_EQ(gWeb.pageCalls, 0);
  // The caller's handle is still the caller's.
  EXPECT_EQ(GetHandleSize(big), 1 << 20);
  DisposeHandle(big);
  // The error is kept outside this test, so it is cleared here and does not show up in a later
  // one.
  LastFileError() = noErr;
}

std::string Prepared(const std::string& url, bool asGiven, UInt8 mode) {
  Handle h = PrepareWebUrl(url.empty() ? NewHandle(0) : NewTextHandle(url), asGiven, mode);
  if (h == nullptr) return "<none>";
  return Taken(h);
}

TEST_F(WebReplyCommandsTest, PreparingAUrl) {
  // The expected texts add '\0' separately because a literal converted to std::string stops at its
  // first zero, while the prepared handle counts its ending byte. In the first row the text up to
  // the "/" after h.example is kept, and "a b:c?q=1" becomes "a%20b%3Ac?q%3D1". In the file URL
  // row the "/" directly after "://" ends an empty host, so all of "Startup:a b" is encoded.
  const struct {
    const char* what;
    std::string url;
    bool asGiven;
    UInt8 mode;
    std::string prepared;
  } cases[] = {
      {"the path escaped, scheme and host kept", "http://h.example/a b:c?q=1", false, 1,
       std::string("http://h.example/a%20b%3Ac?q%3D1") + '\0'},
      {"mode 0 keeps the colon", "http://h/a b:c", false, 0,
       std::string("http://h/a%20b:c") + '\0'},
      {"a host with no path", "http://h.example", false, 1, std::string("http://h.example") + '\0'},
      {"as given: unchanged", "http://h/a b", true, 1, std::string("http://h/a b") + '\0'},
      {"no scheme: unchanged", "a b:c", false, 1, std::string("a b:c") + '\0'},
      {"an empty text: none", "", false, 1, "<none>"},
      {"before 10.3 a file URL is a URL like any", "file:///Startup:a b", false, 1,
       std::string("file:///Startup%3Aa%20b") + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Prepared(c.url, c.asGiven, c.mode), c.prepared);
  }
  EXPECT_EQ(PrepareWebUrl(nullptr, false, 1), nullptr);
}

TEST_F(WebReplyCommandsTest, FileUrlsBecomePathsFromTenThree) {
  const std::string dir = platform::test::MakeTempFolder("q7fileurl.");
  ASSERT_FALSE(dir.empty());
  // The stream is a temporary, so the file is written and closed by the end of this statement and
  // exists when the URL is prepared.
  std::ofstream(dir + "/page.html") << "x";
  const std::string colon = platform::ColonPathFromPosix(dir + "/page.html");
  // Exactly the first version for which file URLs become paths, so this tests the limit itself.
  platform::sim::SetGestalt('sysv', kFileUrlSystemVersion);
  // An existing file: its POSIX path, the doubled slash dropped, even as
  // given.
  for (bool asGiven : {false, true}) {
    SCOPED_TRACE(asGiven);
    EXPECT_EQ(Prepared("file:///" + colon, asGiven, 2), "file://" + dir + "/page.html" + '\0');
  }
  // A missing one: escaped when it holds a colon, else as it is.
  EXPECT_EQ(Prepared("file:///Nowhere:x y", false, 2),
            std::string("file:///Nowhere%3Ax%20y") + '\0');
  // With no colon in the path even the blank stays unescaped, unlike in an ordinary URL.
  EXPECT_EQ(Prepared("file:///nowhere x", false, 2), std::string("file:///nowhere x") + '\0');
  platform::test::RemoveTempFolder(dir);
}

TEST_F(WebReplyCommandsTest, RedirectionsStoreThePreparedUrl) {
  struct Case {
    const char* what;
    const char* line;
    std::optional<std::string> redirect;
  } cases[] = {
      {"escaped after the host", "SEND HTTP REDIRECT(\"http://h/a b:c\")", "http://h/a%20b%3Ac"},
      {"as given with *", "SEND HTTP REDIRECT(\"http://h/a b:c\";*)", "http://h/a b:c"},
      {"no scheme: unchanged", "SEND HTTP REDIRECT(\"/local page\")", "/local page"},
      {"an empty URL leaves none", "SEND HTTP REDIRECT(\"\")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A redirection left from before shows that an empty URL removes it: setRedirect must be
    // called with null, as no call would leave this one standing.
    gWeb.redirect = "http://earlier/";
    EXPECT_EQ(RunForOK(c.line), 7);
    // The zero byte that ends a prepared URL is not part of the field.
    EXPECT_EQ(gWeb.redirect, c.redirect);
  }
}

TEST_F(WebReplyCommandsTest, HeaderFieldsFromTwoArrays) {
  // The row with three names and four values expects no field at all, not the three pairs that
  // could be formed. In the row with gaps, an empty name or value drops its own pair and the third
  // pair is still set.
  struct Case {
    const char* what;
    LangValue names, values;
    std::vector<std::pair<std::string, std::string>> fields;
  } cases[] = {
      {"pairwise, in order",
       MakeTextArray({"X-A", "X-B"}),
       MakeTextArray({"1", "2"}),
       {{"X-A", "1"}, {"X-B", "2"}}},
      {"counts that differ set nothing",
       MakeTextArray({"X-A", "X-B", "X-C"}),
       MakeTextArray({"1", "2", "3", "4"}),
       {}},
      {"an empty name or value is skipped",
       MakeTextArray({"", "X-B", "X-C"}),
       MakeTextArray({"1", "", "3"}),
       {{"X-C", "3"}}},
      {"a name given twice is set twice (the head keeps the last)",
       MakeTextArray({"X-A", "X-A"}),
       MakeTextArray({"1", "2"}),
       {{"X-A", "1"}, {"X-A", "2"}}},
      {"names are cut to 80",
       MakeTextArray({std::string(90, 'N')}),
       MakeTextArray({"v"}),
       {{std::string(80, 'N'), "v"}}},
      {"not text arrays: nothing", MakeTextArray({"X-A"}), MakeLongint(1), {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // setReplyField appends to the list, so without this the rows would add up.
    gWeb.fields.clear();
    Put("names", c.names);
    Put("values", c.values);
    EXPECT_EQ(RunForOK("SET HTTP HEADER(names;values)"), 7);
    EXPECT_EQ(gWeb.fields, c.fields);
  }
}

// A method may copy names and values from the request: none that would
// end a field or the head early reaches the reply, and the log says which.
TEST_F(WebReplyCommandsTest, HeaderFieldsThatWouldSmuggleAFieldAreRefusedAndLogged) {
  // The sink writes into this local by reference, so it has to be removed before the test returns.
  // That is done right after the line has run.
  std::string log;
  platform::SetLogSink(
      [&log](platform::LogLevel, std::string_view line) { log += std::string(line) + "\n"; });
  // The first four names are refused for a line feed, a carriage return, a colon and a blank; the
  // next two pairs are refused for line breaks in their values. The good pair comes last to show
  // that a refusal drops one pair and does not end the loop.
  Put("names", MakeTextArray({"X-Evil\nSet-Cookie", "X-Cr\rY", "X-Colon:Y", "X Blank", "X-Value",
                              "X-Value2", "X-Good"}));
  Put("values", MakeTextArray({"1", "2", "3", "4", "a\r\nSet-Cookie: s=1", "b\nc", "ok"}));
  EXPECT_EQ(RunForOK("SET HTTP HEADER(names;values)"), 7);
  platform::SetLogSink(nullptr);
  EXPECT_EQ(gWeb.fields, (std::vector<std::pair<std::string, std::string>>{{"X-Good", "ok"}}));
  // The log is expected to show a line break as a backslash and a letter, so a name cannot start a
  // log line of its own. The quotes in the search keep "X-Value" from matching "X-Value2".
  for (const char* refused :
       {"X-Evil\\nSet-Cookie", "X-Cr\\rY", "X-Colon:Y", "X Blank", "X-Value", "X-Value2"})
    EXPECT_NE(log.find(std::string("\"") + refused + "\""), std::string::npos) << refused << log;
}

TEST_F(WebReplyCommandsTest, HeaderTextGoesToTheParserOnlyInANonContextualRequest) {
  Put("head", MakeText("HTTP/1.1 201 Created\r\nX-A: 1\r\n"));
  EXPECT_EQ(RunForOK("SET HTTP HEADER(head)"), 7);
  EXPECT_EQ(gWeb.parsedHead, "HTTP/1.1 201 Created\r\nX-A: 1\r\n");
  gWeb.parsedHead.clear();
  EXPECT_EQ(RunForOK("SET HTTP HEADER(\"X-B: 2\")"), 7);
  EXPECT_EQ(gWeb.parsedHead, "X-B: 2");
  gWeb.parsedHead.clear();
  // From here on the request is in a session, where both forms of the command, the text and the
  // two arrays, must set nothing and still leave OK at 7.
  gWeb.nonContextual = false;
  EXPECT_EQ(RunForOK("SET HTTP HEADER(head)"), 7);
  Put("names", MakeTextArray({"X-A"}));
  Put("values", MakeTextArray({"1"}));
  EXPECT_EQ(RunForOK("SET HTTP HEADER(names;values)"), 7);
  EXPECT_TRUE(gWeb.parsedHead.empty());
  EXPECT_TRUE(gWeb.fields.empty());
}

TEST_F(WebReplyCommandsTest, RawDataGoesOutAtOnce) {
  Put("b", MakeData(kBlobType, "HTTP/1.1 200 OK\r\n\r\nbody"));
  EXPECT_EQ(RunForOK("SEND HTTP RAW DATA(b)"), 1);
  // The star is what sets the chunked flag; the bytes themselves are handed over without any
  // framing.
  EXPECT_EQ(RunForOK("SEND HTTP RAW DATA(\"chunk\";*)"), 1);
  EXPECT_EQ(Get("OK").longint, 1);
  EXPECT_EQ(gWeb.raw, (std::vector<std::pair<std::string, bool>>{
                          {"HTTP/1.1 200 OK\r\n\r\nbody", false}, {"chunk", true}}));
  // Without a request context nothing goes and OK is 0.
  gWeb.requestContext = false;
  EXPECT_EQ(RunForOK("SEND HTTP RAW DATA(b)"), 0);
  EXPECT_EQ(Get("OK").longint, 0);
  EXPECT_EQ(gWeb.raw.size(), 2u);
}

TEST_F(WebReplyCommandsTest, CgiPathsAreStoredWithTheRequest) {
  struct Case {
    const char* what;
    const char* line;
    std::optional<std::string> script, program;
  } cases[] = {
      {"both", "SET CGI EXECUTABLE(\"tool.pl\";\"/usr/bin/perl\")", "tool.pl", "/usr/bin/perl"},
      {"no program", "SET CGI EXECUTABLE(\"tool.sh\")", "tool.sh", std::nullopt},
      {"empty texts give empty paths", "SET CGI EXECUTABLE(\"\";\"\")", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunForOK(c.line), 7);
    EXPECT_EQ(gWeb.script, c.script);
    EXPECT_EQ(gWeb.program, c.program);
  }
  // A parameter of another kind is no path.
  test::CaseSlots slots;
  // Calls the routine directly with a longint as the script. That parameter arrives as null while
  // the valid program beside it is still stored, so each is judged on its own.
  EXPECT_EQ(
      test::CallRoutine(Command813, 813, {slots(MakeLongint(12)), slots(MakeText("p"))}, &frame_),
      0);
  EXPECT_EQ(gWeb.script, std::nullopt);
  EXPECT_EQ(gWeb.program, std::optional<std::string>("p"));
  gWeb.requestContext = false;
  // The earlier rows have already raised the count, so the check is that it does not change, not
  // that it is 0.
  const SInt32 calls = gWeb.cgiCalls;
  EXPECT_EQ(RunForOK("SET CGI EXECUTABLE(\"x\")"), 7);
  EXPECT_EQ(gWeb.cgiCalls, calls);
}

TEST_F(WebReplyCommandsTest, ContextualUrlsGoIntoATextOrABlob) {
  Put("t", MakeText("old"));
  // The second parameter receives the page, and its present type decides the form: a text variable
  // stays a text, a BLOB stays a BLOB, and the old content is replaced.
  EXPECT_EQ(RunForOK("CONVERT URLS TO CONTEXTUAL(\"<p>\";t)"), 1);
  EXPECT_EQ(gWeb.rewritten, "<p>");
  EXPECT_EQ(TextOf(Get("t")), "<a href=\"/Q7file/x\"><p>");
  Put("b", MakeData(kBlobType, "old"));
  EXPECT_EQ(RunForOK("CONVERT URLS TO CONTEXTUAL(\"<i>\";b)"), 1);
  const LangValue blob = Get("b");
  ASSERT_EQ(blob.type, kBlobType);
  EXPECT_EQ(std::string(*blob.handle, size_t(GetHandleSize(blob.handle))),
            "<a href=\"/Q7file/x\"><i>");
  // Another kind receives nothing; OK is still 1.
  Put("n", MakeLongint(4));
  EXPECT_EQ(RunForOK("CONVERT URLS TO CONTEXTUAL(\"<i>\";n)"), 1);
  EXPECT_EQ(Get("n").longint, 4);
}

TEST_F(WebReplyCommandsTest, AContextualPageIsCutToWholeCharacters) {
  // The line is read before the double-byte script is on.
  Handle code = language::test::TokenizePackLine("CONVERT URLS TO CONTEXTUAL(\"<p>\";t)", nullptr);
  // Stays on until the end of the test, so the cut is made by double-byte rules.
  const language::test::DoubleByteScriptScope script;
  // The rewritten page grows past the limit: 31,999 single bytes, then a
  // double-byte character across it.
  WebServices().rewritePageForSession = [](Handle) {
    // This is 31,999 + 2 + 4 = 32,005 bytes. A plain cut at 32,000 would keep the first byte of
    // the double-byte character without its second, so the cut has to step back to 31,999.
    return NewTextHandle(std::string(31999, 'a') + "\x82\xA0" + "tail");
  };
  Put("t", MakeText(""));
  EXPECT_EQ(RunCode(code), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  const std::string kept = TextOf(Get("t"));
  EXPECT_EQ(kept.size(), 31999u);
  // Makes sure that no half of the double-byte character is left in the text.
  EXPECT_EQ(kept.find_first_not_of('a'), std::string::npos);
}

TEST_F(WebReplyCommandsTest, OpenUrlOnlyOutsideWebProcesses) {
  gWeb.webProcess = false;
  EXPECT_EQ(RunForOK("OPEN URL(\"http://h/a b\")"), 7);
  EXPECT_EQ(RunForOK("OPEN URL(\"http://h/a b\";*)"), 7);
  // The strings are compared without an ending zero, so the byte that closes a prepared URL must
  // not reach the browser call. The star again keeps the blank as it was given.
  EXPECT_EQ(gWeb.opened, (std::vector<std::string>{"http://h/a%20b", "http://h/a b"}));
  gWeb.webProcess = true;
  EXPECT_EQ(RunForOK("OPEN URL(\"http://h/c\")"), 7);
  EXPECT_EQ(gWeb.opened.size(), 2u);
}

TEST_F(WebReplyCommandsTest, HomePageOfTheProcessOrTheDefault) {
  // Longer than a Pascal string can hold: the length byte ends at 255, so 45 of the 300 characters
  // are dropped.
  const std::string long_page(300, 'p');
  Put("home", MakeText(long_page));
  EXPECT_EQ(RunForOK("SET HOME PAGE(home)"), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(process_.webHomePage + 1), process_.webHomePage[0]),
            long_page.substr(0, 255));
  EXPECT_FALSE(gWeb.defaultHome.has_value());
  EXPECT_EQ(RunForOK("SET HOME PAGE(\"\")"), 7);
  EXPECT_EQ(process_.webHomePage[0], 0);
  gWeb.webProcess = false;
  EXPECT_EQ(RunForOK("SET HOME PAGE(\"start.html\")"), 7);
  EXPECT_EQ(gWeb.defaultHome, std::optional<std::string>("start.html"));
  // The process's own page is still empty from the line before, so outside a web process the
  // default alone was changed.
  EXPECT_EQ(process_.webHomePage[0], 0);
}

TEST_F(WebReplyCommandsTest, PagingSetsOnlyWhatIsGiven) {
  // The flags tell a parameter that was given from one left out: "20;5;0" sets the picture flag
  // with picture 0, while "20;5" leaves the flag at 0.
  const struct {
    const char* line;
    std::vector<SInt32> paging;
  } cases[] = {
      {"SET HTML PAGING(20)", {20, 0, 0, 0, 0}},
      {"SET HTML PAGING(20;5)", {20, 1, 5, 0, 0}},
      {"SET HTML PAGING(20;5;0)", {20, 1, 5, 1, 0}},
      {"SET HTML PAGING(20;5;130)", {20, 1, 5, 1, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RunForOK(c.line), 7);
    EXPECT_EQ(gWeb.paging, c.paging);
  }
}

}  // namespace
}  // namespace language::commands
