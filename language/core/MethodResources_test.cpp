/*
 * Checks how stored method code becomes a list of line handles and goes back to bytes, and how
 * string references turn into list items. The cases build resource bytes by hand or with the token
 * appender, run them through parsing, loading and saving, and compare bytes, counts and live
 * handles. The sign of the count matters throughout: its absolute value is the number of lines,
 * and a negative count stands for a text method, whose code is registered when it is loaded. The
 * loading cases create a pseudo resource file first. Hooks are reached through a global accessor,
 * so what a case installs is seen by the code under test without being passed in.
 */
#include "language/core/MethodResources.h"

#include <cstring>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

using pseudorestest::PseudoResTest;

// A stored method: the 8-byte header, N, then (length, bytes) entries.
std::vector<UInt8> StoredMethod(SInt16 n, const std::vector<std::vector<UInt8>>& lines) {
  // The count is written as given and not checked against lines, so a case can announce 3 lines
  // and supply 2. Both words go high byte first: a count of -2 is stored as 0xFF 0xFE.
  std::vector<UInt8> out = {1, 2, 3, 4, 5, 6, 7, 8, UInt8(UInt16(n) >> 8), UInt8(n)};
  for (const auto& line : lines) {
    out.push_back(UInt8(line.size() >> 8));
    out.push_back(UInt8(line.size()));
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// A line of header and one command token, as stored (L + 18 bytes).
std::vector<UInt8> StoredLine(UInt8 marker, SInt16 command) {
  // The 22 bytes are L = 4 plus 18: a 16-byte header with L in bytes 2 and 3, the 4 token bytes,
  // then 2 bytes left at zero.
  std::vector<UInt8> line(22, 0);
  line[1] = marker;
  line[3] = 4;  // L
  line[16] = kTokCommand;
  // The command number sits at offset 2 of the token, where the cases read it back with
  // TokenWord(tok.bytes, 2).
  line[18] = UInt8(command >> 8);
  line[19] = UInt8(command);
  return line;
}

std::vector<UInt8> Bytes(Handle h) {
  // Takes the whole block, so a comparison also catches a handle of the wrong size.
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

class MethodResourcesTest : public PseudoResTest {
 protected:
  void TearDown() override {
    // The language state is reset first, while what the base fixture set up is still in place.
    language::ResetForTests();
    PseudoResTest::TearDown();
  }
};

TEST_F(MethodResourcesTest, ParsingGivesAbsNLinesAndKeepsTheSignedCountAndTheHeader) {
  // The counts -2 and 2 both need two lines; 0 must still give a method handle, with no lines in
  // it.
  for (SInt16 n : {SInt16(-2), SInt16(2), SInt16(0)}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<UInt8>> lines;
    for (int i = 0; i < (n < 0 ? -n : n); ++i)
      lines.push_back(StoredLine(UInt8(i), SInt16(100 + i)));
    const std::vector<UInt8> data = StoredMethod(n, lines);
    // 99 and 1 are values the parser has to replace, so a result it leaves unwritten makes the
    // case fail.
    SInt16 count = 99;
    MethodHeader header;
    OSErr err = 1;
    Handle method = ParseMethodResource(data.data(), Size(data.size()), &count, &header, &err);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(count, n);
    EXPECT_EQ(MethodLineCount(method), SInt32(lines.size()));
    EXPECT_EQ(std::memcmp(header.bytes, data.data(), 8), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      Handle line = MethodLines(method)[i];
      EXPECT_EQ(Bytes(line), lines[i]);
      // Reading the first token back shows that the line works as code and is not just equal in
      // bytes: line index 1 must give command 101.
      SInt16 pos = 0;
      CodeToken tok;
      NextToken(line, &tok, &pos);
      EXPECT_EQ(TokenWord(tok.bytes, 2), 100 + SInt16(i));
    }
    DisposeMethodLines(method);
  }
}

TEST_F(MethodResourcesTest, ABadLineLengthOrAMemoryFailureGivesNoMethodAndFreesTheLinesMadeSoFar) {
  const std::vector<UInt8> good = StoredLine(0, 1);
  // The first two entries are good here and in the cases below, so line handles already exist when
  // the parser meets the faulty third entry and has to free them.
  std::vector<UInt8> zeroLength = StoredMethod(-3, {good, good});
  zeroLength.insert(zeroLength.end(), {0, 0});
  std::vector<UInt8> negativeLength = StoredMethod(-3, {good, good});
  // 0xFFFE is -2 as a signed word.
  negativeLength.insert(negativeLength.end(), {0xFF, 0xFE, 1, 2});
  std::vector<UInt8> pastTheEnd = StoredMethod(3, {good, good});
  // The entry claims 30 bytes where 3 remain.
  pastTheEnd.insert(pastTheEnd.end(), {0, 30, 1, 2, 3});
  std::vector<UInt8> missingEntry = StoredMethod(3, {good, good});
  struct Case {
    const char* what;
    std::vector<UInt8> data;
    // Handed to FailAllocationAfter; 0 leaves allocation working.
    SInt32 failAllocation;
    OSErr err;
  } cases[] = {
      {"length 0", zeroLength, 0, -1},
      {"negative length", negativeLength, 0, -1},
      {"length past the end", pastTheEnd, 0, -1},
      {"fewer entries than the count", missingEntry, 0, -1},
      {"memory for the third line", StoredMethod(3, {good, good, good}), 4, memFullErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the parse and compared after it: a list or line handle left behind would raise
    // the count.
    const SInt32 handles = platform::sim::LiveHandleCount();
    platform::sim::FailAllocationAfter(c.failAllocation);
    SInt16 count = 7;
    OSErr err = noErr;
    Handle method = ParseMethodResource(c.data.data(), Size(c.data.size()), &count, nullptr, &err);
    // Switched off right after the parse, so the checks and the next case run with working memory.
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(method, nullptr);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  }
}

TEST_F(MethodResourcesTest, SavedLinesLoadBackByteForByteUnderANewIdAndWhenRewritten) {
  const SInt16 ref = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
  ASSERT_NE(ref, 0);
  // Two lines built with the appender: a flow method linking 1 -> 2.
  Handle list = NewHandleClear(2 * sizeof(Handle));
  for (int i = 0; i < 2; ++i) {
    Handle line = NewTokenizedLine();
    CodeToken tok;
    MakeRealConstantToken(&tok, 0.1 * (i + 1));
    ASSERT_EQ(AppendToken(line, tok), noErr);
    MakeNameToken(&tok, kTokLocalVar,
                  reinterpret_cast<ConstStr255Param>("\x03"
                                                     "abc"));
    ASSERT_EQ(AppendToken(line, tok), noErr);
    platform::WriteBE16(*line, UInt16(i == 0 ? 2 : 0));
    // A recognisable value in another header word, to show that the header travels along with the
    // tokens.
    platform::WriteBE16(*line + 8, 0x1234);
    MethodLines(list)[i] = line;
  }
  MethodHeader header;
  for (int i = 0; i < 8; ++i) header.bytes[i] = UInt8(0xA0 + i);

  SInt16 id = 0;
  ASSERT_EQ(SaveMethodResource(&id, list, 2, &header), noErr);
  EXPECT_NE(id, 0);
  // The first length word is at offset 10 of the resource, after the 8 header bytes and the 2-byte
  // count.
  Handle stored = GetPseudoResource(kMethodCodeType, id, true);
  ASSERT_NE(stored, nullptr);
  // Each stored length is the line's length word + 18.
  EXPECT_EQ(platform::ReadBE16(*stored + 10), 20 + 18);

  std::vector<SInt16> registered;
  // The hook lambda captures nothing, so it reaches the local vector through this static pointer.
  static std::vector<SInt16>* sink = nullptr;
  sink = &registered;
  GetMethodResourceHooks().registerMethodCode = [](SInt16 methodId, Handle) {
    sink->push_back(methodId);
  };

  SInt16 count = 0;
  MethodHeader loadedHeader;
  Handle loaded = LoadMethodResource(id, &count, &loadedHeader);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::memcmp(loadedHeader.bytes, header.bytes, 8), 0);
  // A flow method keeps its links where a text method keeps its break
  // mark: it is never registered for marking.
  EXPECT_EQ(registered, std::vector<SInt16>{});
  for (int i = 0; i < 2; ++i) {
    Handle original = MethodLines(list)[i];
    Handle back = MethodLines(loaded)[i];
    // A loaded line holds the stored L + 18 bytes, 2 fewer than the line the appender built: 38
    // against 40 for L = 20.
    ASSERT_EQ(GetHandleSize(back), GetHandleSize(original) - 2);
    EXPECT_EQ(std::memcmp(*back, *original, size_t(GetHandleSize(back))), 0);
    SInt16 pos = 0;
    CodeToken tok;
    NextToken(back, &tok, &pos);
    EXPECT_EQ(TokenReal(tok.bytes), 0.1 * (i + 1));
  }
  DisposeMethodLines(loaded);

  // Rewriting under the same id, as a text method of one line.
  const SInt16 sameId = id;
  // The id is nonzero this time, so the same resource is written again, where the 0 above asked
  // for a new id. A count of -1 stores the first line alone, although the list holds two.
  ASSERT_EQ(SaveMethodResource(&id, list, -1, &header), noErr);
  EXPECT_EQ(id, sameId);
  static Handle unregistered = nullptr;
  GetMethodResourceHooks().unregisterMethodCode = [](Handle lines) { unregistered = lines; };
  loaded = LoadMethodResource(id, &count, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(MethodLineCount(loaded), 1);
  // The same id now has a negative count, so this load adds the one registration that the flow
  // method did not cause.
  EXPECT_EQ(registered, std::vector<SInt16>{id});
  // Disposed code is unregistered before it goes.
  DisposeMethodLines(loaded);
  // The handle is already disposed; its value is compared and not what it pointed to.
  EXPECT_EQ(unregistered, loaded);
  GetMethodResourceHooks().unregisterMethodCode = nullptr;
  DisposeMethodLines(list);
  sink = nullptr;
}

TEST_F(MethodResourcesTest, NoResourceOrAnInstalledCodeRunnerGivesNoLines) {
  const SInt16 ref = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
  ASSERT_NE(ref, 0);
  SInt16 count = 5;
  EXPECT_EQ(LoadMethodResource(42, &count, nullptr), nullptr);
  EXPECT_EQ(count, 0);
  GetMethodResourceHooks().codeRunnerInstalled = [] { return true; };
  EXPECT_EQ(LoadMethodResource(42, &count, nullptr), nullptr);
  // A count of 1 with no lines tells the caller that the code runner takes the method over;
  // without a runner the same call gave 0.
  EXPECT_EQ(count, 1);
}

TEST_F(MethodResourcesTest, ApplicationFormsModeReadsTheApplicationsCodeInstead) {
  const SInt16 ref = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
  ASSERT_NE(ref, 0);
  // Both files hold code under id 7, but with different counts and first commands (-2 and 11 here,
  // 1 and 21 in the application file), so the result shows which one was read.
  const std::vector<UInt8> structureCode = StoredMethod(-2, {StoredLine(0, 11), StoredLine(0, 12)});
  Handle data = NewHandle(Size(structureCode.size()));
  std::memcpy(*data, structureCode.data(), structureCode.size());
  AddPseudoResource(data, kMethodCodeType, 7);
  ASSERT_EQ(PseudoResError(), noErr);
  shell::test::ScratchFolder folder;
  const std::vector<UInt8> appCode = StoredMethod(1, {StoredLine(0, 21)});
  Handle appData = NewHandle(Size(appCode.size()));
  std::memcpy(*appData, appCode.data(), appCode.size());
  folder.WriteResourceFile("App.rsrc", {{kMethodCodeType, 7, appData}});
  const SInt16 appFile = platform::OpenResFileAtPath(folder.Path("App.rsrc"), fsRdPerm);
  ASSERT_GT(appFile, 0);

  // The mode is the running process's: a process record of the case's own.
  shell::taskuser process;
  platform::gProcessGlobals.processContext = &process;
  // The hook lambdas capture nothing and read these statics, which the loop sets before each load.
  static bool runner = false;
  static int registered = 0;
  MethodResourceHooks& hooks = GetMethodResourceHooks();
  hooks.codeRunnerInstalled = [] { return runner; };
  hooks.registerMethodCode = [](SInt16, Handle) { ++registered; };
  struct Case {
    const char* what;
    bool formsMode, runner;
    SInt16 count;  // 1 without lines: the code runner runs it
    // 0 stands for a case that expects no lines.
    SInt16 firstCommand;
    int registered;
  } cases[] = {
      {"the structure's code", false, false, -2, 11, 1},
      {"the application's code", true, false, 1, 21, 0},
      {"the code runner's", false, true, 1, 0, 0},
      {"forms mode before the code runner", true, true, 1, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    process.useApplicationForms = c.formsMode ? 1 : 0;
    runner = c.runner;
    registered = 0;
    SInt16 count = 0;
    Handle lines = LoadMethodResource(7, &count, nullptr);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(registered, c.registered);
    if (c.firstCommand == 0) {
      EXPECT_EQ(lines, nullptr);
      continue;
    }
    ASSERT_NE(lines, nullptr);
    SInt16 pos = 0;
    CodeToken tok;
    NextToken(MethodLines(lines)[0], &tok, &pos);
    EXPECT_EQ(TokenWord(tok.bytes, 2), c.firstCommand);
    DisposeMethodLines(lines);
  }
  // process is a local of this case, so the global pointer to it is cleared before the case
  // returns.
  platform::gProcessGlobals.processContext = nullptr;
  CloseResFile(appFile);
}

}  // namespace
}  // namespace language

namespace language {
namespace {

class StringRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // List 300 with its two items is the one valid target of the references below; the file stays
    // open for the length of the case.
    folder_.WriteResourceFile("Strings.rsrc",
                              {{'STR#', 300, shell::test::MakeStringList({"first", "second"})}});
    ref_ = platform::OpenResFileAtPath(folder_.Path("Strings.rsrc"), fsRdPerm);
    ASSERT_GT(ref_, 0);
  }
  void TearDown() override {
    CloseResFile(ref_);
    language::ResetForTests();
  }
  shell::test::ScratchFolder folder_;
  SInt16 ref_ = 0;
};

std::string Resolved(const std::string& text) {
  // ResolveStringRef works in place, so the text is copied into a Pascal string; it has to fit the
  // one-byte length, at most 255 characters.
  Str255 s;
  s[0] = UInt8(text.size());
  std::memcpy(s + 1, text.data(), text.size());
  ResolveStringRef(s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

TEST_F(StringRefTest, AListAndItemReferenceIsReplacedByTheItemAndAnythingElseStays) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {":300,2", "second"},
      {":300,1 and more", "first"},  // the item part is read as a number: digits only
      {":300,9", ":300,9"},          // no such item
      {":301,1", ":301,1"},          // no such list
      {":0,1", ":0,1"},
      {":300,0", ":300,0"},
      {":300", ":300"},  // no comma
      {"300,1", "300,1"},
      {":1234567890123456789012345678901234567890,1",
       ":1234567890123456789012345678901234567890,1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolved(c.text), c.expected) << c.text;
}

TEST_F(StringRefTest, PlainPartsAreNumbersCutTo16Bits) {
  // Characters that are not digits are skipped, so "a1b2" gives 12. 70000 does not fit 16 bits and
  // wraps to 70000 - 65536 = 4464.
  struct Case {
    const char* part;
    SInt16 expected;
  } cases[] = {{"12", 12}, {"-3", -3}, {"70000", 4464}, {"", 0}, {"a1b2", 12}};
  for (const Case& c : cases) {
    Str255 s;
    s[0] = UInt8(std::strlen(c.part));
    std::memcpy(s + 1, c.part, s[0]);
    EXPECT_EQ(StringRefPartToNumber(s), c.expected) << c.part;
  }
}

}  // namespace
}  // namespace language
