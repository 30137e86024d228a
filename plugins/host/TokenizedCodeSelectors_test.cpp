/*
 * Checks the tokenized-code services mostly through HostEntryPoint, as a host caller would reach
 * them. The byte-order tests build code by hand from Line and External, swap it, and compare whole
 * handles byte for byte, so a stray change shows up too. The selector tests run on the language
 * fixture: Parse makes external code with selector 82, and Run passes a handle and a result place
 * to a chosen selector. Variables set by one run are read by later steps of the same test, so the
 * order of those steps matters.
 */
#include "plugins/host/TokenizedCodeSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwapTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ProcessTable.h"

namespace plugins {
namespace {

using Bytes = std::vector<UInt8>;

Handle NewCodeHandle(const Bytes& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}
// Takes a copy of the bytes, so the result can still be compared after the handle is changed or
// disposed.
Bytes CodeBytes(Handle h) {
  return Bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// One line of code as this program holds it (big-endian): the 16-byte
// header with the token length, the tokens, 4 bytes of slack.
Bytes Line(const Bytes& tokens) {
  Bytes line(16, 0);
  // The word at offset 2 counts the tokens alone. For the 14 bytes of kTokens it is 14, while the
  // whole line has 16 + 14 + 4 = 34 bytes.
  platform::WriteBE16(line.data() + 2, UInt16(tokens.size()));
  line.insert(line.end(), tokens.begin(), tokens.end());
  line.insert(line.end(), 4, 0);
  return line;
}
// The external header in front of a line.
Bytes External(const Bytes& line, UInt32 version = 0x0805) {
  // The version is a parameter so that a test can make code too old to be accepted. A 34-byte line
  // gives 66 bytes in all.
  Bytes out(32, 0);
  platform::WriteBE32(out.data(), 'TOKN');
  platform::WriteBE32(out.data() + 4, version);
  platform::WriteBE32(out.data() + 8, 'XTRN');
  out.insert(out.end(), line.begin(), line.end());
  return out;
}

// Command 1, the long constant 42 and the end of the line.
const Bytes kTokens = {1, 0, 0, 1, 2, 0, 9, 0, 0, 0, 0, 42, 8, 0};
// Offsets into a handle with a header: the line's length word is at 34 and the first token at 48.
// In kTokens the command takes offsets 0 to 3, the constant 4 to 11 and the end token 12 to 13.
constexpr size_t kLengthWord = 32 + 2;
constexpr size_t kFirstToken = 32 + 16;

class ExternalCodeByteOrderTest : public ::testing::Test {
 protected:
  // Runs before each test, so the templates are in place ahead of the first SwapExternalCode call.
  void SetUp() override { LoadShippedByteSwapTemplates(); }
};

// Swapping twice must give back the first bytes exactly. The checks in between read the swapped
// code little-endian, which shows that the header, the length word and the constant were each
// turned round by their own width.
TEST_F(ExternalCodeByteOrderTest, CodeOfTheOtherOrderComesBackReadingTOKN) {
  const Bytes ours = External(Line(kTokens));
  Handle h = NewCodeHandle(ours);
  ASSERT_EQ(SwapExternalCode(h), noErr);
  Bytes other = CodeBytes(h);
  EXPECT_EQ(platform::ReadBE32(other.data()), UInt32('NKOT'));
  EXPECT_EQ(platform::ReadLE32(other.data() + 4), 0x0805u);
  EXPECT_EQ(platform::ReadLE16(other.data() + kLengthWord), kTokens.size());
  EXPECT_EQ(platform::ReadLE32(other.data() + kFirstToken + 8), 42u);  // the constant's word

  HostParamBlock b;
  b.handleOrPtr = h;
  HostEntryPoint(162, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(CodeBytes(h), ours);
  DisposeHandle(h);

  // Bare code is taken to come from the other order.
  const Bytes line = Line(kTokens);
  // A bare line of the other order is made by swapping code with a header and cutting off the
  // first 32 bytes. Bare code has no tag to tell its order, so it can only be tested in this
  // direction.
  Handle bare = NewCodeHandle(External(line));
  ASSERT_EQ(SwapExternalCode(bare), noErr);
  const Bytes swapped = CodeBytes(bare);
  const Bytes swappedLine(swapped.begin() + 32, swapped.end());
  DisposeHandle(bare);
  bare = NewCodeHandle(swappedLine);
  ASSERT_EQ(SwapExternalCode(bare), noErr);
  EXPECT_EQ(CodeBytes(bare), line);
  DisposeHandle(bare);
}

// After each refusal the handle is compared with the bytes that went in, which proves that the
// conversion did not write back part of its work.
TEST_F(ExternalCodeByteOrderTest, EveryFaultAnswersMinus50AndLeavesTheCode) {
  // Valid code of the other order, then one fault put in each case.
  Handle h = NewCodeHandle(External(Line(kTokens)));
  ASSERT_EQ(SwapExternalCode(h), noErr);
  const Bytes other = CodeBytes(h);
  DisposeHandle(h);

  struct Case {
    const char* fault;
    size_t at;
    Bytes bytes;
  };
  // The patched bytes are in the other order, so {10, 0} is a length of 10. The tokens need 4 + 8
  // + 2 = 14: with 10 the constant runs past the end, with 15 one byte is left over, and 200 goes
  // beyond the 34-byte line.
  const Case cases[] = {
      {"a kind past the last", kFirstToken + 12, {37}},
      {"an unknown constant kind", kFirstToken + 6, {3}},
      {"a kind of no size", kFirstToken, {10}},
      {"a token past the length", kLengthWord, {10, 0}},
      {"a length not used up", kLengthWord, {15, 0}},
      {"a length past the handle", kLengthWord, {200, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Bytes code = other;
    std::copy(c.bytes.begin(), c.bytes.end(), code.begin() + ptrdiff_t(c.at));
    Handle faulty = NewCodeHandle(code);
    HostParamBlock b;
    b.handleOrPtr = faulty;
    HostEntryPoint(162, &b);
    EXPECT_EQ(b.error, -50);
    EXPECT_EQ(CodeBytes(faulty), code);
    DisposeHandle(faulty);
  }
  // Refused before any walk: an old version, no handle.
  Handle old = NewCodeHandle(External(Line(kTokens), 0x0649));
  // 0x0649 is one below the oldest accepted version, 0x0650, so this tests the exact limit.
  HostParamBlock b;
  b.handleOrPtr = old;
  HostEntryPoint(162, &b);
  EXPECT_EQ(b.error, -50);
  DisposeHandle(old);
  b.handleOrPtr = nullptr;
  HostEntryPoint(162, &b);
  EXPECT_EQ(b.error, -109);
}

// The 80-bit number lies in the value's storage from the real field on, so its bytes are copied
// out; reading the field as a double would give a wrong number.
double ResultExtendedOf(const LangValue& v) {
  extended80 x;
  std::memcpy(&x, &v.real, sizeof x);
  return platform::X80ToDouble(x);
}

// TearDown resets the host selectors before the base fixture is taken down, so registrations do
// not carry over to the next test.
class TokenizedCodeSelectorsTest : public language::commands::test::PackCommandFixture {
 protected:
  void TearDown() override {
    ResetHostSelectorsForTests();
    PackCommandFixture::TearDown();
  }

  // External code of a formula, made by selector 82.
  Handle Parse(const std::string& text) {
    Handle source = language::test::NewTextHandle(text);
    HostParamBlock b;
    // Selector 82 takes the text in handleOrPtr and answers in longAddresses[0]. The source is
    // disposed here, while the returned code belongs to the test.
    b.handleOrPtr = source;
    HostEntryPoint(82, &b);
    DisposeHandle(source);
    EXPECT_EQ(b.error, 0);
    return static_cast<Handle>(b.longAddresses[0]);
  }
  // Returns the whole block, so a test can read the error word. Without a result place,
  // longAddresses[0] is nil.
  HostParamBlock Run(SInt32 selector, Handle code, LangValue* result = nullptr) {
    HostParamBlock b;
    b.handleOrPtr = code;
    b.longAddresses[0] = result;
    HostEntryPoint(selector, &b);
    return b;
  }
};

// The second formula is left unfinished on purpose: it must still give code with a full header.
// The minimum of 48 bytes is the 32-byte external header plus the 16-byte line header.
TEST_F(TokenizedCodeSelectorsTest, ParsedFormulasCarryTheHeaderEvenWithASyntaxError) {
  for (const char* text : {"2+3", "2+("}) {
    SCOPED_TRACE(text);
    Handle code = Parse(text);
    ASSERT_NE(code, nullptr);
    const Bytes bytes = CodeBytes(code);
    ASSERT_GE(bytes.size(), 48u);
    EXPECT_EQ(platform::ReadBE32(bytes.data()), UInt32('TOKN'));
    EXPECT_EQ(platform::ReadBE32(bytes.data() + 4), 0x0805u);
    EXPECT_EQ(platform::ReadBE32(bytes.data() + 8), UInt32('XTRN'));
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 32), Bytes(20, 0));
    DisposeHandle(code);
  }
}

// The same sum handle is evaluated twice, which works because a run uses its own copy. Selector 84
// returns 5 as an 80-bit number, and the negative selector returns it as a plain real.
TEST_F(TokenizedCodeSelectorsTest, ExternalCodeEvaluatesAndRuns) {
  Handle sum = Parse("2+3");
  LangValue result;
  EXPECT_EQ(Run(84, sum, &result).error, 0);
  ASSERT_EQ(result.type, kRealType);
  EXPECT_EQ(ResultExtendedOf(result), 5);  // an outside caller's real comes back 80-bit
  EXPECT_EQ(Run(-84, sum, &result).error, 0);
  EXPECT_EQ(result.real, 5);
  DisposeHandle(sum);

  // Method text run as statements and evaluated.
  Handle statement = language::test::NewTextHandle("vPlugin:=6*7");
  // Set to 1 so that the check after the run can tell whether the flag was put back.
  process_.inFormDialog = 1;
  EXPECT_EQ(Run(30, statement).error, 0);
  EXPECT_EQ(process_.inFormDialog, 1);
  EXPECT_EQ(Get("vPlugin").real, 42);
  DisposeHandle(statement);
  Handle expression = language::test::NewTextHandle("vPlugin+1");
  EXPECT_EQ(Run(31, expression, &result).error, 0);
  EXPECT_EQ(ResultExtendedOf(result), 43);
  DisposeHandle(expression);

  // A run's language error reaches the error word and stays no longer.
  Handle failing = language::test::NewTextHandle("vPlugin:=vPlugin{5}");
  // Only a nonzero error is required, not a certain code. The second check makes sure the error
  // does not stay behind in the shared code.
  EXPECT_NE(Run(30, failing).error, 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  DisposeHandle(failing);
}

// The process's window updates are held while its code runs, also when the
// code is refused.
std::vector<std::string> gHolds;
// The hook is a plain function pointer and cannot carry a capture, so the log has to be a variable
// outside the test.
void RecordHold(SInt16 process, bool release) {
  gHolds.push_back(std::string(release ? "release " : "hold ") + std::to_string(process));
}

TEST_F(TokenizedCodeSelectorsTest, UpdatesAreHeldAroundEachRun) {
  CodeRunHooks().holdProcessUpdates = RecordHold;
  gHolds.clear();
  Handle statement = language::test::NewTextHandle("vHeld:=1");
  Run(30, statement);
  // Without a handle the run is refused, yet the hold and its release must still both be logged,
  // giving four entries for the two runs.
  Run(83, nullptr);
  const std::string process = std::to_string(shell::GetCurrentProcessNumber());
  EXPECT_EQ(gHolds, (std::vector<std::string>{"hold " + process, "release " + process,
                                              "hold " + process, "release " + process}));
  EXPECT_EQ(Get("vHeld").real, 1);
  DisposeHandle(statement);
  // The hook table outlives the test, so it is emptied again; otherwise later runs would go on
  // writing to the log.
  CodeRunHooks() = CodeRunHookTable{};
}

// Each bad handle goes through both run selectors and the text selector, which must agree on the
// error because all three prepare code the same way. The undefined result and the unchanged vKept
// show that nothing ran.
TEST_F(TokenizedCodeSelectorsTest, RefusedCodeRunsNothing) {
  Put("vKept", language::test::MakeLongint(1));
  Handle old = NewCodeHandle(External(Line(kTokens), 0x0649));
  // A token of no known kind, in code of the running version.
  Handle faulty = NewCodeHandle(External(Line({37, 0, 8, 0})));
  // Six bytes remain after the external header, fewer than the 16 a line header needs.
  Handle tooShort = NewCodeHandle(External(Bytes(6, 0)));
  const struct {
    Handle code;
    SInt16 error;
  } cases[] = {{old, -50}, {nullptr, -109}, {faulty, 32702}, {tooShort, -50}};
  for (const auto& c : cases) {
    for (SInt32 selector : {83, 84}) {
      LangValue result;
      EXPECT_EQ(Run(selector, c.code, &result).error, c.error) << selector;
      EXPECT_EQ(result.type, kUndefinedType);
    }
    HostParamBlock b;
    b.longAddresses[0] = c.code;
    // Any non-nil pointer serves here: it lets the check below show that the selector itself
    // clears the field on failure.
    b.handleOrPtr = &b;
    HostEntryPoint(185, &b);
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(b.handleOrPtr, nullptr);
  }
  EXPECT_EQ(Get("vKept").longint, 1);
  DisposeHandle(old);
  DisposeHandle(faulty);
  DisposeHandle(tooShort);
}

// The line is passed without an external header, so this also covers the bare path through
// preparation. The handle is one byte longer than the text, and building the string from its
// pointer relies on that closing zero.
TEST_F(TokenizedCodeSelectorsTest, BareCodeTurnsIntoAZeroTerminatedText) {
  Handle code = language::test::TokenizePackLine("vTotal:=vTotal+1", nullptr);
  const std::string shown = language::test::ShownLine(code, nullptr);
  HostParamBlock b;
  b.longAddresses[0] = code;
  HostEntryPoint(185, &b);
  EXPECT_EQ(b.error, 0);
  Handle text = static_cast<Handle>(b.handleOrPtr);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(GetHandleSize(text), Size(shown.size()) + 1);
  EXPECT_EQ(std::string(*text), shown);
  DisposeHandle(text);
  DisposeHandle(code);
  // No text-editing record exists to hold it.
  b = HostParamBlock{};
  b.longAddresses[0] = code;
  HostEntryPoint(116, &b);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(b.handleOrPtr, nullptr);
}

}  // namespace
}  // namespace plugins
