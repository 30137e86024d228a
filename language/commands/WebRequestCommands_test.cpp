/*
 * Runs the web request commands as language lines against a fake request and compares the
 * variables they leave behind. Each test changes the global fake, which the installed functions
 * read at call time, so a change takes effect on the next run without installing anything again.
 * The fixture renews both the fake and the service table around each test. Most checks start from
 * variables with old contents, because the commands differ in whether they empty a variable or
 * leave it alone. Long texts probe the byte limits, with a double-byte character placed across the
 * cut.
 */
#include "language/commands/WebRequestCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LangArrays.h"
#include "platform/Memory.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::TextOf;

// The request the seams answer with: what a web process would be serving.
struct FakeWebRequest {
  // The defaults describe a pooled web process with a plain GET over HTTP 1.1, so a test sets only
  // what differs.
  bool webProcess = true;
  bool context = true;
  bool nonContextual = true;
  bool secure = false;
  SInt16 method = 1;
  std::string methodText;
  SInt16 version = 0x110;
  std::string url = "/a b/page?x=1";
  std::vector<std::pair<std::string, std::string>> fields;
  std::string whole;
  std::vector<std::pair<std::string, std::string>> form;
  std::string body;
  SInt32 cachePercent = 0;
  std::vector<std::pair<std::string, SInt32>> cache;
};
// Global because the service table holds plain function pointers: a lambda converts to one only
// when it captures nothing.
FakeWebRequest gWrRequest;

void InstallFakeWebRequest() {
  WebCommandServices& web = WebServices();
  // Starts from an empty table, so no function installed earlier remains.
  web = WebCommandServices{};
  web.isWebProcess = [] { return gWrRequest.webProcess; };
  web.isNonContextual = [] { return gWrRequest.nonContextual; };
  web.hasRequestContext = [] { return gWrRequest.context; };
  web.requestMethod = [] { return gWrRequest.method; };
  web.requestMethodText = [] { return gWrRequest.methodText; };
  web.requestVersion = [] { return gWrRequest.version; };
  web.fullUrl = [] { return gWrRequest.url; };
  web.countHeaderFields = [] { return SInt32(gWrRequest.fields.size()); };
  web.headerFieldAt = [](SInt32 i, std::string* name, std::string* value) {
    // Positions count from 1, as the commands ask for them, while the vector counts from 0.
    if (i < 1 || i > SInt32(gWrRequest.fields.size())) return false;
    *name = gWrRequest.fields[size_t(i - 1)].first;
    *value = gWrRequest.fields[size_t(i - 1)].second;
    return true;
  };
  web.wholeRequest = [] { return gWrRequest.whole; };
  web.forEachFormField = [](WebCommandServices::FormFieldSink sink, void* data) {
    // An empty form answers false without calling the sink.
    if (gWrRequest.form.empty()) return false;
    for (const auto& [name, value] : gWrRequest.form) sink(name, value, data);
    return true;
  };
  web.requestBody = [] { return gWrRequest.body; };
  web.isSecure = [] { return gWrRequest.secure; };
  web.pageCacheStats = [](SInt32* count, SInt32* percent) {
    *count = SInt32(gWrRequest.cache.size());
    *percent = gWrRequest.cachePercent;
  };
  web.pageCacheEntry = [](SInt32 n, StringPtr name, SInt32* hits) {
    if (n < 1 || n > SInt32(gWrRequest.cache.size())) return false;
    const auto& [text, count] = gWrRequest.cache[size_t(n - 1)];
    // A Pascal string keeps its length in one leading byte, so a longer name is clipped: 300
    // characters become 255.
    name[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::memcpy(name + 1, text.data(), name[0]);
    *hits = count;
    return true;
  };
}

// Every element of a text array, whole (not cut to 255 characters).
std::vector<std::string> WrTexts(const LangValue& array) {
  std::vector<std::string> texts;
  // One handle serves every element; its size is read again after each fetch.
  Handle h = NewHandle(0);
  for (SInt32 i = 1; i <= array.array.count; ++i) {
    GetTextArrayElementHandle(&array, i, h);
    texts.emplace_back(*h, size_t(GetHandleSize(h)));
  }
  DisposeHandle(h);
  return texts;
}

// Reads the elements as reals and converts them back, which is exact for the small whole counts
// used here.
std::vector<SInt32> WrNumbers(const LangValue& array) {
  std::vector<SInt32> numbers;
  for (SInt32 i = 1; i <= array.array.count; ++i)
    numbers.push_back(SInt32(GetArrayElementAsReal(&array, i)));
  return numbers;
}

// Shift-JIS text whose byte `at` (0-based) is the first byte of a
// double-byte character: single bytes before it, the pair, more after.
std::string SplitAt(SInt32 at, SInt32 length) {
  // SplitAt(31999, 40000) gives 31,999 single bytes, the pair at offsets 31,999 and 32,000, then
  // 7,999 more bytes. The length must be at least two more than the position, or the resize would
  // cut the pair itself.
  std::string text(size_t(at), 'a');
  text += "\x82\xA0";
  text.resize(size_t(length), 'b');
  return text;
}

class WebRequestCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    // The fake is reset before the table is installed, so each test begins with the default
    // request.
    gWrRequest = FakeWebRequest{};
    InstallFakeWebRequest();
  }
  void TearDown() override {
    // The table is shared by the whole program; emptying it keeps the fake from answering later
    // tests.
    WebServices() = WebCommandServices{};
    gWrRequest = FakeWebRequest{};
    PackCommandFixture::TearDown();
  }
  // Runs a line tokenized before the double-byte script is switched on
  // (the tokenizer reads names in the script in force).
  SInt16 RunDoubleByte(const std::string& line) {
    // The order matters: the line becomes code first, and only then does the scope object switch
    // the script, until this function returns.
    Handle code = language::test::TokenizePackLine(line, nullptr);
    language::test::DoubleByteScriptScope doubleByte;
    // Cleared before the run, so an error left by an earlier line is not taken for this one's.
    shell::LanguageErrorCode() = 0;
    return RunCode(code);
  }
  // Arrays that held elements before, so a command that empties them shows.
  void FillOldArrays(const std::vector<std::string>& names) {
    for (const std::string& name : names) Put(name, language::test::MakeTextArray({"old"}));
  }
};

// Two of the four fields lack a name or a value, so the arrays hold the three leading entries and
// two fields, five in all. The spaces in the URL must come through unchanged.
TEST_F(WebRequestCommandsTest, RequestHeadAsNamesAndValues) {
  gWrRequest.url = "/a b/page?q=x y";
  gWrRequest.fields = {{"Host", "localhost"}, {"Empty", ""}, {"", "nameless"}, {"Accept", "*/*"}};
  struct Case {
    const char* label;
    bool webProcess;
    bool nonContextual;
    SInt16 method;
    const char* methodText;
    SInt16 version;
    std::vector<std::string> names;
    std::vector<std::string> values;
  };
  // Shared by the cases that can read the head; the last two expect empty arrays.
  const std::vector<std::string> head = {"X-METHOD", "X-URL", "X-VERSION", "Host", "Accept"};
  const std::vector<Case> cases = {
      {"GET over 1.1",
       1,
       true,
       1,
       "",
       0x110,
       head,
       {"GET", "/a b/page?q=x y", "HTTP/1.1", "localhost", "*/*"}},
      {"POST over 1.0",
       1,
       true,
       2,
       "",
       0x100,
       head,
       {"POST", "/a b/page?q=x y", "HTTP/1.0", "localhost", "*/*"}},
      {"HEAD over 0.9",
       1,
       true,
       3,
       "",
       0x090,
       head,
       {"HEAD", "/a b/page?q=x y", "HTTP/0.9", "localhost", "*/*"}},
      {"its own method",
       1,
       true,
       4,
       "PROPFIND",
       0x110,
       head,
       {"PROPFIND", "/a b/page?q=x y", "HTTP/1.1", "localhost", "*/*"}},
      {"a contextual session", 1, false, 1, "", 0x110, {}, {}},
      {"outside web processes", 0, true, 1, "", 0x110, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gWrRequest.webProcess = c.webProcess;
    gWrRequest.nonContextual = c.nonContextual;
    gWrRequest.method = c.method;
    gWrRequest.methodText = c.methodText;
    gWrRequest.version = c.version;
    // Filled again for each case, since the previous one replaced the contents; the empty cases
    // would otherwise prove nothing.
    FillOldArrays({"names", "values"});
    ASSERT_EQ(Run("GET HTTP HEADER(names;values)"), 0);
    EXPECT_EQ(WrTexts(Get("names")), c.names);
    EXPECT_EQ(WrTexts(Get("values")), c.values);
  }
  // An undefined variable becomes a text array.
  ASSERT_EQ(Run("GET HTTP HEADER(fresh1;fresh2)"), 0);
  // The last case left the fake outside web processes, so the new arrays get their type but no
  // elements.
  EXPECT_EQ(Get("fresh1").type, kTextArrayType);
  EXPECT_EQ(WrTexts(Get("fresh2")).size(), 0u);
}

TEST_F(WebRequestCommandsTest, WholeRequestIntoOneVariable) {
  // Longer than the limit, so only the first 32,000 bytes may arrive.
  gWrRequest.whole = std::string(40000, 'r');
  ASSERT_EQ(Run("GET HTTP HEADER(t)"), 0);
  EXPECT_EQ(TextOf(Get("t")), std::string(32000, 'r'));

  // A cut never keeps the first byte of a double-byte character alone.
  gWrRequest.whole = SplitAt(31999, 40000);
  // A cut at 32,000 would end on the first byte of the pair at offset 31,999, so the text must
  // stop one byte earlier.
  ASSERT_EQ(RunDoubleByte("GET HTTP HEADER(t)"), 0);
  EXPECT_EQ(TextOf(Get("t")), std::string(31999, 'a'));

  // Outside a web process, in a session or without a request, the variable
  // is emptied and stays so.
  for (const auto& [webProcess, nonContextual, whole] :
       std::vector<std::tuple<bool, bool, std::string>>{{false, true, "GET / HTTP/1.0\r\n\r\n"},
                                                        {true, false, "GET / HTTP/1.0\r\n\r\n"},
                                                        {true, true, ""}}) {
    // The tens digit is the web process and the units digit the missing session: 1, 10 and 11 name
    // the three cases.
    SCOPED_TRACE(int(webProcess) * 10 + int(nonContextual));
    gWrRequest.webProcess = webProcess;
    gWrRequest.nonContextual = nonContextual;
    gWrRequest.whole = whole;
    Put("t", MakeText("before"));
    ASSERT_EQ(Run("GET HTTP HEADER(t)"), 0);
    EXPECT_EQ(TextOf(Get("t")), "");
  }
}

// The value of 50,000 bytes is cut to 31,999, one byte less than a request head allows. The field
// without a name must stay, as an empty element beside its value.
TEST_F(WebRequestCommandsTest, PostedFormFields) {
  gWrRequest.form = {{"q", "search"}, {"big", std::string(50000, 'v')}, {"", "no name"}};
  FillOldArrays({"names", "values"});
  ASSERT_EQ(Run("GET WEB FORM VARIABLES(names;values)"), 0);
  EXPECT_EQ(WrTexts(Get("names")), (std::vector<std::string>{"q", "big", ""}));
  EXPECT_EQ(WrTexts(Get("values")),
            (std::vector<std::string>{"search", std::string(31999, 'v'), "no name"}));

  // Here the pair starts at offset 31,998, because the form limit of 31,999 would keep just its
  // first byte; 31,998 bytes remain.
  gWrRequest.form = {{"jp", SplitAt(31998, 50000)}};
  ASSERT_EQ(RunDoubleByte("GET WEB FORM VARIABLES(names;values)"), 0);
  EXPECT_EQ(WrTexts(Get("values")), (std::vector<std::string>{std::string(31998, 'a')}));

  // Without a request (or outside web processes) both arrays are emptied.
  for (const auto& [webProcess, context] :
       std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}) {
    // Each case closes the same gate by a different condition: first no context in a web process,
    // then a context outside one.
    gWrRequest.webProcess = webProcess;
    gWrRequest.context = context;
    FillOldArrays({"names", "values"});
    ASSERT_EQ(Run("GET WEB FORM VARIABLES(names;values)"), 0);
    EXPECT_TRUE(WrTexts(Get("names")).empty());
    EXPECT_TRUE(WrTexts(Get("values")).empty());
  }
}

// The same body goes to a text and to a BLOB, which shows that the limit applies to the text
// alone.
TEST_F(WebRequestCommandsTest, BodyIntoTextOrBlob) {
  gWrRequest.body = std::string(40000, 'b');
  Put("t", MakeText(""));
  ASSERT_EQ(Run("GET HTTP BODY(t)"), 0);
  EXPECT_EQ(TextOf(Get("t")), std::string(32000, 'b'));

  // The variable must already be a BLOB, because the command chooses by the type it finds.
  Put("blob", language::test::MakeData(kBlobType, ""));
  ASSERT_EQ(Run("GET HTTP BODY(blob)"), 0);
  const LangValue blob = Get("blob");
  ASSERT_EQ(blob.type, kBlobType);
  // Asserted first, since the next check reads through the handle.
  ASSERT_NE(blob.handle, nullptr);
  EXPECT_EQ(std::string(*blob.handle, size_t(GetHandleSize(blob.handle))), gWrRequest.body);

  // The text cut works on a handle here and not on a buffer, so the split pair is checked again
  // for this command.
  gWrRequest.body = SplitAt(31999, 33000);
  ASSERT_EQ(RunDoubleByte("GET HTTP BODY(t)"), 0);
  EXPECT_EQ(TextOf(Get("t")), std::string(31999, 'a'));

  // Another kind of variable, or no request: left as it was.
  Put("n", MakeLongint(7));
  ASSERT_EQ(Run("GET HTTP BODY(n)"), 0);
  EXPECT_EQ(Get("n").longint, 7);
  // Only the context is taken away; the body is still set, so the kept text shows that the gate
  // stopped the command.
  gWrRequest.context = false;
  Put("t", MakeText("kept"));
  ASSERT_EQ(Run("GET HTTP BODY(t)"), 0);
  EXPECT_EQ(TextOf(Get("t")), "kept");
}

// Asks both questions of each state, since they depend on different facts: security needs a
// request context, the session question does not.
TEST_F(WebRequestCommandsTest, SecureAndContextualQuestions) {
  struct Case {
    // The first four members set up the fake; the last two are the expected answers.
    bool webProcess;
    bool context;
    bool nonContextual;
    bool secure;
    bool secured;
    bool contextual;
  };
  for (const Case& c :
       std::vector<Case>{{1, true, true, true, true, false},     // pooled process over TLS
                         {1, true, true, false, false, false},   // pooled process, plain
                         {1, true, false, false, false, true},   // a session's process
                         {0, true, false, true, false, false},   // outside web processes
                         {1, false, true, true, false, false}})  // no request context
  {
    // One digit for each input, in the order of the members: the first case traces as 1111 and the
    // one without a context as 1011.
    SCOPED_TRACE(int(c.webProcess) * 1000 + int(c.context) * 100 + int(c.nonContextual) * 10 +
                 int(c.secure));
    gWrRequest.webProcess = c.webProcess;
    gWrRequest.context = c.context;
    gWrRequest.nonContextual = c.nonContextual;
    gWrRequest.secure = c.secure;
    ASSERT_EQ(Run("b:=SECURED WEB CONNECTION"), 0);
    EXPECT_EQ(Get("b").boolean, c.secured ? 1 : 0);
    ASSERT_EQ(Run("b:=IN CONTEXTUAL SESSION"), 0);
    EXPECT_EQ(Get("b").boolean, c.contextual ? 1 : 0);
  }
}

TEST_F(WebRequestCommandsTest, CacheStatistics) {
  // An empty cache: empty arrays and ratio 0, old elements gone.
  FillOldArrays({"names"});
  // Any value but 0 serves, so that the 0 expected below must have been written by the command.
  Put("ratio", MakeLongint(99));
  ASSERT_EQ(Run("GET WEB CACHE STATISTICS(names;hits;ratio)"), 0);
  EXPECT_TRUE(WrTexts(Get("names")).empty());
  EXPECT_TRUE(WrNumbers(Get("hits")).empty());
  EXPECT_EQ(Get("ratio").longint, 0);

  // The second name is longer than a Pascal string can hold and must come back as its first 255
  // characters.
  gWrRequest.cache = {{"/index.html", 3}, {std::string(300, 'p'), 1}};
  gWrRequest.cachePercent = 42;
  ASSERT_EQ(Run("GET WEB CACHE STATISTICS(names;hits;ratio)"), 0);
  EXPECT_EQ(WrTexts(Get("names")),
            (std::vector<std::string>{"/index.html", std::string(255, 'p')}));
  // The hits follow the order of the names, so both arrays describe the same page at the same
  // index.
  EXPECT_EQ(WrNumbers(Get("hits")), (std::vector<SInt32>{3, 1}));
  EXPECT_EQ(Get("ratio").type, kLongintType);
  EXPECT_EQ(Get("ratio").longint, 42);

  // A variable that is already a real keeps its type, and the whole percentage 42 is stored as
  // 42.0.
  Put("ratio", MakeReal(0.5));
  ASSERT_EQ(Run("GET WEB CACHE STATISTICS(names;hits;ratio)"), 0);
  EXPECT_EQ(Get("ratio").type, kRealType);
  EXPECT_EQ(Get("ratio").real, 42.0);
}

}  // namespace
}  // namespace language::commands
