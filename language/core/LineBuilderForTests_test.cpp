/*
 * Checks that lines and methods put together by the builders read back as the tokenized-code
 * readers expect. A table of cases pairs one builder call with a check of the token it must leave,
 * and the first test runs that table through both append modes and compares the finished lines.
 * The later tests cover the header words, which sit outside the token stream, and a round trip of
 * whole methods through the stored resource form. Raw pointers into a line are taken only once its
 * building is done, since a further append may resize the handle.
 */
#include "language/core/LineBuilderForTests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "language/core/ValueOperators.h"
#include "platform/Endian.h"

namespace language::test {
namespace {

class LineBuilderTest : public LanguageFixture {};

// One token of each builder call, with what a reader must find in it.
struct TokenCase {
  // Shown by SCOPED_TRACE, so a failure inside a shared check names its case.
  const char* what;
  // Must append exactly one token, because the test expects its closing marker right after it.
  std::function<void(LineBuilder&)> build;
  std::function<void(const CodeToken&)> check;
};

// Reads a length-prefixed string whose length byte sits at `offset`. For the text "abc" at offset
// 4, byte 4 holds 3 and the characters are bytes 5 to 7. Name tokens keep the string at offset 2;
// string constants and comments keep it at 4.
std::string NameAt(const CodeToken& t, Size offset) {
  return std::string(reinterpret_cast<const char*>(t.bytes + offset + 1), t.bytes[offset]);
}

std::vector<TokenCase> EveryTokenCase() {
  // Captures the kind by value, since the returned check outlives this call.
  auto kindOnly = [](UInt8 kind) {
    return [kind](const CodeToken& t) { EXPECT_EQ(t.bytes[0], kind); };
  };
  auto name = [](UInt8 kind, std::string text) {
    return [kind, text](const CodeToken& t) {
      EXPECT_EQ(t.bytes[0], kind);
      EXPECT_EQ(NameAt(t, 2), text);
    };
  };
  return {
      {"process variable", [](LineBuilder& b) { b.Var("total"); }, name(kTokProcessVar, "total")},
      {"local", [](LineBuilder& b) { b.Local("i"); }, name(kTokLocalVar, "i")},
      {"interprocess", [](LineBuilder& b) { b.Interprocess("all"); },
       name(kTokInterprocessVar, "all")},
      {"method", [](LineBuilder& b) { b.Method("Compute"); }, name(kTokMethodName, "Compute")},
      {"plug-in", [](LineBuilder& b) { b.Plugin("PL_Do"); }, name(kTokPluginRoutine, "PL_Do")},
      {"constant name", [](LineBuilder& b) { b.ConstantName("Pi"); }, name(kTokConstantName, "Pi")},
      {"plug-in reference", [](LineBuilder& b) { b.PluginRef(10001, 3); },
       [](const CodeToken& t) {
         ReferenceName ref;
         // An ASSERT here leaves only this lambda: the fields of `ref` are then not read, but the
         // calling test goes on to its closing marker.
         ASSERT_TRUE(TokenReferenceName(t.bytes, &ref));
         EXPECT_EQ(ref.resourceId, 10001);
         EXPECT_EQ(ref.index, 3);
       }},
      {"text", [](LineBuilder& b) { b.Text("abc"); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[2], kConstString);
         EXPECT_EQ(NameAt(t, 4), "abc");
       }},
      {"real", [](LineBuilder& b) { b.Real(-2.75); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[2], kConstReal);
         // Exact comparison is sound because -2.75 has an exact binary form.
         EXPECT_EQ(TokenReal(t.bytes), -2.75);
       }},
      {"longint", [](LineBuilder& b) { b.Long(-70000); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[2], kConstLong);
         // -70000 does not fit in 16 bits, so a value cut to one word would show. The cast brings
         // the sign back after the unsigned read.
         EXPECT_EQ(SInt32(platform::ReadBE32(t.bytes + 4)), -70000);
       }},
      {"time", [](LineBuilder& b) { b.Time(3600); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[2], kConstTime);
         EXPECT_EQ(SInt32(platform::ReadBE32(t.bytes + 4)), 3600);
       }},
      {"8-byte integer", [](LineBuilder& b) { b.Int64(-(SInt64(1) << 40)); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[2], kConstInt64);
         // The low 32 bits of this value are all zero and the high ones are not, so losing or
         // swapping a half changes the result.
         EXPECT_EQ(SInt64(platform::ReadBE64(t.bytes + 4)), -(SInt64(1) << 40));
       }},
      {"date", [](LineBuilder& b) { b.Date(31, 12, 1999); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[2], kConstDate);
         EXPECT_EQ(TokenWord(t.bytes, 4), 31);
         EXPECT_EQ(TokenWord(t.bytes, 6), 12);
         EXPECT_EQ(TokenWord(t.bytes, 8), 1999);
       }},
      {"operator", [](LineBuilder& b) { b.Op(kOpTestBit); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[0], kTokOperator);
         EXPECT_EQ(t.bytes[2], kOpTestBit);
       }},
      {"field with path",
       [](LineBuilder& b) {
         b.Field(2, 5, {3, 1});
       },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[0], kTokField);
         // The field number comes before the table number, the reverse of the argument order of
         // Field. Word 6 is the number of path entries, 2 here, and the entries 3 and 1 follow
         // from byte 8.
         EXPECT_EQ(TokenWord(t.bytes, 2), 5);
         EXPECT_EQ(TokenWord(t.bytes, 4), 2);
         EXPECT_EQ(TokenWord(t.bytes, 6), 2);
         EXPECT_EQ(TokenWord(t.bytes, 8), 3);
         EXPECT_EQ(TokenWord(t.bytes, 10), 1);
       }},
      {"command", [](LineBuilder& b) { b.Command(300); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[0], kTokCommand);
         // 300 is above 255, so both bytes of the word matter.
         EXPECT_EQ(TokenWord(t.bytes, 2), 300);
       }},
      {"computed parameter", [](LineBuilder& b) { b.Param(-1); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[0], kTokParameter);
         EXPECT_EQ(TokenWord(t.bytes, 2), -1);
       }},
      {"comment", [](LineBuilder& b) { b.Comment("note"); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[0], kTokComment);
         EXPECT_EQ(NameAt(t, 4), "note");
       }},
      {"unresolved", [](LineBuilder& b) { b.Unresolved("x y"); },
       [](const CodeToken& t) {
         EXPECT_EQ(t.bytes[0], kTokUnresolved);
         EXPECT_EQ(NameAt(t, 4), "x y");
       }},
      {"indirect", [](LineBuilder& b) { b.Indirect(); }, kindOnly(kTokIndirectVar)},
      {"open", [](LineBuilder& b) { b.Open(); }, kindOnly(kTokOpenParen)},
      {"close", [](LineBuilder& b) { b.Close(); }, kindOnly(kTokCloseParen)},
      {"separator", [](LineBuilder& b) { b.Sep(); }, kindOnly(kTokSeparator)},
      {"assign", [](LineBuilder& b) { b.Assign(); }, kindOnly(kTokAssign)},
      {"brace", [](LineBuilder& b) { b.Brace(); }, kindOnly(kTokOpenBrace)},
      {"end brace", [](LineBuilder& b) { b.EndBrace(); }, kindOnly(kTokCloseBrace)},
      {"dereference", [](LineBuilder& b) { b.Deref(); }, kindOnly(kTokDereference)},
      {"char open", [](LineBuilder& b) { b.CharOpen(); }, kindOnly(kTokCharRefOpen)},
      {"char close", [](LineBuilder& b) { b.CharClose(); }, kindOnly(kTokCharRefClose)},
      {"While", [](LineBuilder& b) { b.While(); }, kindOnly(kTokWhile)},
      {"End while", [](LineBuilder& b) { b.EndWhile(); }, kindOnly(kTokEndWhile)},
      {"If", [](LineBuilder& b) { b.If(); }, kindOnly(kTokIf)},
      {"Else", [](LineBuilder& b) { b.Else(); }, kindOnly(kTokElse)},
      {"End if", [](LineBuilder& b) { b.EndIf(); }, kindOnly(kTokEndIf)},
      {"Case of", [](LineBuilder& b) { b.CaseOf(); }, kindOnly(kTokCaseOf)},
      {"branch", [](LineBuilder& b) { b.Branch(); }, kindOnly(kTokCaseBranch)},
      {"End case", [](LineBuilder& b) { b.EndCase(); }, kindOnly(kTokEndCase)},
      {"For", [](LineBuilder& b) { b.For(); }, kindOnly(kTokFor)},
      {"End for", [](LineBuilder& b) { b.EndFor(); }, kindOnly(kTokEndFor)},
      {"Repeat", [](LineBuilder& b) { b.Repeat(); }, kindOnly(kTokRepeat)},
      {"Until", [](LineBuilder& b) { b.Until(); }, kindOnly(kTokUntil)},
  };
}

// Every token, between two markers so that a wrong size shows as a lost
// marker, reads back with its payload in both append forms, and both forms
// leave the same finished line.
TEST_F(LineBuilderTest, EveryTokenReadsBackInBothAppendForms) {
  for (const TokenCase& c : EveryTokenCase()) {
    SCOPED_TRACE(c.what);
    LineBuilder exact;
    LineBuilder growing(LineBuilder::kGrowing);
    for (LineBuilder* b : {&exact, &growing}) {
      // This separator and the 77 below are the markers around the token under test.
      b->Sep();
      c.build(*b);
      b->Long(77);
    }
    ASSERT_EQ(exact.AppendFailures(), 0);
    Handle line = exact.Get();
    SInt16 pos = 0;
    CodeToken t;
    NextToken(line, &t, &pos);
    EXPECT_EQ(t.bytes[0], kTokSeparator);
    NextToken(line, &t, &pos);
    c.check(t);
    NextToken(line, &t, &pos);
    EXPECT_EQ(t.bytes[0], kTokConstant);
    EXPECT_EQ(SInt32(platform::ReadBE32(t.bytes + 4)), 77);
    NextToken(line, &t, &pos);
    EXPECT_EQ(t.bytes[0], kTokEndOfLine);
    // The position ends at exactly L, so the tokens read fill the line with no byte left over.
    EXPECT_EQ(pos, LineLength(line));

    // Get finishes the growing line first, clearing the capacity in word 0; without that the
    // headers would differ.
    Handle grown = growing.Get();
    // Both handles are header + L + slack long, so equal sizes also mean equal token lengths, and
    // the comparison below stays inside both lines.
    ASSERT_EQ(GetHandleSize(grown), GetHandleSize(line));
    // The slack after the tokens is never read; everything before it is the same.
    EXPECT_EQ(std::memcmp(*grown, *line, size_t(kLineHeaderSize + LineLength(line))), 0);
  }
}

TEST_F(LineBuilderTest, HeaderWordsAndNativeLine) {
  LineBuilder b;
  b.Long(1).Next(4).TrueBranch(7).Test();
  const UInt8* p = reinterpret_cast<const UInt8*>(*b.Get());
  EXPECT_EQ(platform::ReadBE16(p + kLineWordBreakOrNext), 4);
  EXPECT_EQ(platform::ReadBE16(p + kLineWordTrueBranch), 7);
  EXPECT_EQ(p[kLineByteIsTest], 1);
  // Only the token counts: a longint constant has its value at byte 4 and takes 4 more bytes,
  // giving 8. Header words add nothing to L.
  EXPECT_EQ(b.Length(), 8);

  LineBuilder native;
  // Every byte differs, so a wrong byte order or swapped words would show.
  native.PreparedForNative(0x01020304, 0x05060708);
  const UInt8* n = reinterpret_cast<const UInt8*>(*native.Get());
  EXPECT_EQ(LineLength(native.Get()), kLinePreparedForNative);
  EXPECT_EQ(platform::ReadBE32(n + kLineHeaderSize), 0x01020304u);
  EXPECT_EQ(platform::ReadBE32(n + kLineHeaderSize + 4), 0x05060708u);
}

// A method built in each code form loads back through the stored layout
// with its count's sign, its lines and the flow links.
TEST_F(LineBuilderTest, MethodsOfBothFormsLoadBack) {
  for (auto form : {MethodBuilder::kText, MethodBuilder::kFlow}) {
    SCOPED_TRACE(form == MethodBuilder::kText ? "text" : "flow");
    MethodBuilder m(form);
    LineBuilder first;
    first.Local("i").Assign().Long(1);
    EXPECT_EQ(m.Add(first), 1);
    // The chained calls return an lvalue reference, so the `LineBuilder&` overload takes the line.
    // The temporary lives until the end of the statement, after its handle has been handed over.
    EXPECT_EQ(m.Add(LineBuilder().If().Local("i").Op(kOpEqual).Long(1)), 2);
    if (form == MethodBuilder::kFlow) {
      m.Link(1, 2);
      m.Link(2, 0, 1, true);
    }
    EXPECT_EQ(m.Count(), form == MethodBuilder::kText ? -2 : 2);

    Handle data = m.ResourceData();
    ASSERT_NE(data, nullptr);
    SInt16 count = 0;
    OSErr err = noErr;
    Handle loaded = ParseMethodResource(reinterpret_cast<const UInt8*>(*data), GetHandleSize(data),
                                        &count, nullptr, &err);
    // Freed before the assertions, so a failed one does not leak it, and the loaded lines are then
    // read without the data they came from.
    DisposeHandle(data);
    ASSERT_EQ(err, noErr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(count, m.Count());
    ASSERT_EQ(MethodLineCount(loaded), 2);
    for (SInt16 i = 1; i <= 2; ++i) {
      // The loaded array counts from 0, while Line takes the 1-based number.
      Handle a = MethodLines(loaded)[i - 1];
      Handle b = m.Line(i);
      ASSERT_EQ(LineLength(a), LineLength(b));
      // The header is part of the comparison, which is how the flow links set above are checked.
      EXPECT_EQ(std::memcmp(*a, *b, size_t(kLineHeaderSize + LineLength(b))), 0);
    }
    DisposeMethodLines(loaded);

    // Take empties the builder, so its destructor does not dispose these lines a second time.
    Handle lines = m.Take();
    ASSERT_EQ(MethodLineCount(lines), 2);
    DisposeMethodLines(lines);
  }
}

}  // namespace
}  // namespace language::test
