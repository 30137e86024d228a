/*
 * Checks the token line format byte for byte and through round trips: lines are built with the
 * Make functions and the appends, or laid down as raw bytes where those refuse the input, then
 * read back, converted or validated. The first fixture owns the lines a test makes; the second
 * builds on it and adds two open tables with nested subtables and a fixed command count for the
 * field and command checks. Failed allocations are simulated around single appends and switched
 * off again before the results are checked.
 */
#include "language/core/TokenizedCode.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"

namespace language {
namespace {

using test::LanguageFixture;
using test::PStr;

// Handles made through NewLine or LineOfBytes are collected in lines_ and disposed when the test
// ends. A line obtained in another way must be added there by the test, as the conversion test
// does.
class TokenizedCodeTest : public LanguageFixture {
 protected:
  void TearDown() override {
    for (Handle h : lines_) DisposeHandle(h);
    LanguageFixture::TearDown();
  }
  Handle NewLine() {
    Handle h = NewTokenizedLine();
    lines_.push_back(h);
    return h;
  }
  // A line holding exactly these stream bytes, L set to their count.
  Handle LineOfBytes(const std::vector<UInt8>& stream, SInt16 length = -2) {
    Handle h = NewLine();
    SetHandleSize(h, Size(kLineHeaderSize + stream.size() + kLineSlack));
    if (!stream.empty()) std::memcpy(*h + kLineHeaderSize, stream.data(), stream.size());
    // Another length lets a test claim more or fewer bytes than are there. The default is -2
    // because -1 already means something as a length: a line prepared for native code.
    SetLineLength(h, length == -2 ? SInt16(stream.size()) : length);
    return h;
  }
  std::vector<UInt8> Stream(Handle h) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*h) + kLineHeaderSize;
    return std::vector<UInt8>(p, p + LineLength(h));
  }
  std::vector<Handle> lines_;
};

std::string Chars(size_t n) { return std::string(n, 'x'); }

// Sizes follow the rounding rule: an alpha of 79 takes 4 + 2 * (81 / 2) = 84 bytes and one of 80
// takes 4 + 2 * (82 / 2) = 86. Names have their length at +2, so one of 3 takes 6 and one of 4 or
// 5 takes 8. The nineteen tokens add up to 304 bytes.
TEST_F(TokenizedCodeTest, AppendedTokensTakeTheirStoredSizeAndTheLineKeepsTwentyBytesMore) {
  const SInt16 path2[] = {3, 4};
  struct Case {
    const char* what;
    CodeToken tok;
    SInt16 size;
  };
  CodeToken t;
  std::vector<Case> cases;
  auto add = [&](const char* what, SInt16 size) { cases.push_back({what, t, size}); };
  MakeStringConstantToken(&t, PStr(Chars(3)));
  add("alpha of 3", 8);
  MakeStringConstantToken(&t, PStr(Chars(4)));
  add("alpha of 4", 10);
  MakeStringConstantToken(&t, PStr(Chars(79)));
  add("alpha of 79", 84);
  MakeStringConstantToken(&t, PStr(Chars(80)));
  add("alpha of 80", 86);
  MakeNameToken(&t, kTokProcessVar, PStr("abc"));
  add("name of 3", 6);
  MakeNameToken(&t, kTokLocalVar, PStr("abcd"));
  add("name of 4", 8);
  MakeNameToken(&t, kTokInterprocessVar, PStr("abcde"));
  add("name of 5", 8);
  MakeFieldToken(&t, 2, 5, path2, 2);
  add("field with a path of two", 12);
  MakeRealConstantToken(&t, 1.5);
  add("real", 14);
  MakeDateConstantToken(&t, 1, 2, 2003);
  add("date", 10);
  MakeLongConstantToken(&t, kConstLong, 7);
  add("longint", 8);
  MakeLongConstantToken(&t, kConstTime, 7);
  add("time", 8);
  MakeInt64ConstantToken(&t, 7);
  add("8-byte integer", 12);
  MakeOperatorToken(&t, 3);
  add("operator", 4);
  MakeCommandToken(&t, 300);
  add("command", 4);
  MakeParameterToken(&t, 2);
  add("$n", 4);
  MakeMarkToken(&t, kTokOpenParen);
  add("mark", 2);
  MakeTextToken(&t, kTokComment, PStr(Chars(3)));
  add("comment of 3", 8);
  MakeReferenceNameToken(&t, kTokConstantName, ReferenceName{14001, 3});
  add("reference name", 8);

  Handle line = NewLine();
  SInt16 expectedLength = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(AppendToken(line, c.tok), noErr);
    expectedLength += c.size;
    EXPECT_EQ(LineLength(line), expectedLength);
    EXPECT_EQ(GetHandleSize(line), Size(expectedLength + 20));
    EXPECT_EQ(expectedLength % 2, 0);
  }
  // Read back token by token: kinds, sizes and the bytes that matter.
  SInt16 pos = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt16 before = pos;
    CodeToken read;
    NextToken(line, &read, &pos);
    EXPECT_EQ(pos - before, c.size);
    // This holds for the real too, because both records carry a host double at +4 and zeros after
    // it up to the stored size of 14.
    EXPECT_EQ(std::memcmp(read.bytes, c.tok.bytes, std::min<size_t>(c.size, kCodeTokenSize)), 0);
  }
  CodeToken end;
  NextToken(line, &end, &pos);
  EXPECT_EQ(end.bytes[0], kTokEndOfLine);
}

// The distinct bytes make a swapped order visible. In the field token the field 0x0304 comes ahead
// of the table 0x0102, then a path count of 1 and its entry. L is 4 + 8 + 4 + 10 = 26.
TEST_F(TokenizedCodeTest, NumbersAreStoredBigEndianAtTheirOffsets) {
  Handle line = NewLine();
  CodeToken t;
  MakeCommandToken(&t, 0x0123);
  ASSERT_EQ(AppendToken(line, t), noErr);
  MakeLongConstantToken(&t, kConstLong, 0x01020304);
  ASSERT_EQ(AppendToken(line, t), noErr);
  MakeOperatorToken(&t, 24);
  ASSERT_EQ(AppendToken(line, t), noErr);
  const SInt16 path[] = {0x0A0B};
  MakeFieldToken(&t, 0x0102, 0x0304, path, 1);
  ASSERT_EQ(AppendToken(line, t), noErr);
  const std::vector<UInt8> expected = {1, 0, 0x01, 0x23,                    // command
                                       2, 0, 9,    0,    1,    2,    3, 4,  // longint
                                       0, 0, 24,   0,                       // operator
                                       3, 0, 0x03, 0x04, 0x01, 0x02, 0, 1, 0x0A, 0x0B};
  EXPECT_EQ(Stream(line), expected);
  EXPECT_EQ(platform::ReadBE16(*line + 2), expected.size());
}

TEST_F(TokenizedCodeTest, ReadingAtOrPastTheEndGivesEndOfLineAndLeavesThePosition) {
  Handle empty = NewLine();
  Handle two = LineOfBytes({kTokOpenParen, 0, kTokCloseParen, 0});
  struct Case {
    Handle line;
    SInt16 pos;
  } cases[] = {{empty, 0}, {two, 4}, {two, 40}};
  for (const Case& c : cases) {
    SInt16 pos = c.pos;
    CodeToken tok;
    tok.bytes[0] = 99;
    NextToken(c.line, &tok, &pos);
    EXPECT_EQ(tok.bytes[0], kTokEndOfLine);
    EXPECT_EQ(pos, c.pos);
    pos = c.pos;
    EXPECT_EQ(ReadToken(c.line, &pos)[0], kTokEndOfLine);
    EXPECT_EQ(pos, c.pos);
  }
}

TEST_F(TokenizedCodeTest,
       UndefinedKindsAreHandedBackByNextTokenEndTheLineForReadTokenAndAreNotWritten) {
  for (UInt8 kind : {UInt8(10), UInt8(37), UInt8(200)}) {
    SCOPED_TRACE(int(kind));
    Handle line = LineOfBytes({kind, 0x55, kTokOpenParen, 0});
    SInt16 pos = 0;
    CodeToken tok;
    NextToken(line, &tok, &pos);
    EXPECT_EQ(tok.bytes[0], kind);
    EXPECT_EQ(pos, 2);
    pos = 0;
    EXPECT_EQ(ReadToken(line, &pos)[0], kTokEndOfLine);
    // ReadToken reports the end of the line yet still steps over the two bytes, unlike a token cut
    // short, where the position stays.
    EXPECT_EQ(pos, 2);

    Handle out = NewLine();
    MakeMarkToken(&tok, kind);
    ASSERT_EQ(AppendToken(out, tok), noErr);
    AppendTokenGrowing(out, tok);
    EXPECT_EQ(LineLength(out), 0);
    EXPECT_EQ(GetHandleSize(out), 20);
  }
}

// The first two stored bytes are the sign and an exponent with a bias of 16383, and the leading 1
// of the significand is stored. So -2.5, which is -1.25 * 2, has 0x4000 with the sign bit set,
// then 0xA0. The 53 significant bits of a double fit in the 64 of the extended form, which is why
// even 0.1 comes back equal.
TEST_F(TokenizedCodeTest, RealConstantsAreStoredAsBigEndianExtendedAndComeBackExactly) {
  struct Case {
    double value;
    std::vector<UInt8> stored;
  } cases[] = {
      {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-2.5, {0xC0, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}},
      {0.1, {0x3F, 0xFB, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Handle line = NewLine();
    CodeToken t;
    MakeRealConstantToken(&t, c.value);
    ASSERT_EQ(AppendToken(line, t), noErr);
    std::vector<UInt8> stream = Stream(line);
    ASSERT_EQ(stream.size(), 14u);
    EXPECT_EQ(std::vector<UInt8>(stream.begin() + 4, stream.end()), c.stored);
    SInt16 pos = 0;
    CodeToken read;
    NextToken(line, &read, &pos);
    EXPECT_EQ(TokenReal(read.bytes), c.value);
    pos = 0;
    EXPECT_EQ(TokenReal(ReadToken(line, &pos)), c.value);
    EXPECT_EQ(pos, 14);
  }
}

// The reals are 0.5 to 16.5. The seventeenth read lands in the slot of the first and changes what
// that pointer shows from 0.5 to 16.5, while the second pointer still shows 1.5. This works from
// any starting slot, since the slots form a ring.
TEST_F(TokenizedCodeTest, TheSeventeenthRealReadInARowReusesTheFirstSlot) {
  Handle line = NewLine();
  for (int i = 0; i < 17; ++i) {
    CodeToken t;
    MakeRealConstantToken(&t, i + 0.5);
    ASSERT_EQ(AppendToken(line, t), noErr);
  }
  SInt16 pos = 0;
  std::vector<const UInt8*> read;
  for (int i = 0; i < 17; ++i) read.push_back(ReadToken(line, &pos));
  for (int i = 1; i < 16; ++i) EXPECT_NE(read[i], read[0]);
  EXPECT_EQ(read[16], read[0]);
  EXPECT_EQ(TokenReal(read[1]), 1.5);   // still valid
  EXPECT_EQ(TokenReal(read[0]), 16.5);  // overwritten by the seventeenth
}

// Apart from reals no copy is made, so the pointer is the line's address plus 16 for the header
// plus the position 2. It goes stale once the handle moves.
TEST_F(TokenizedCodeTest, ReadTokenPointsIntoTheLine) {
  Handle line = LineOfBytes({kTokOpenParen, 0, kTokCommand, 0, 0, 5});
  SInt16 pos = 2;
  const UInt8* tok = ReadToken(line, &pos);
  EXPECT_EQ(tok, reinterpret_cast<const UInt8*>(*line) + kLineHeaderSize + 2);
  EXPECT_EQ(TokenWord(tok, 2), 5);
}

TEST_F(TokenizedCodeTest, GrowingAppendKeepsTheCapacityInWordZeroAndDropsTheTokenWhenGrowingFails) {
  Handle line = NewLine();
  CodeToken t;
  MakeCommandToken(&t, 12);
  AppendTokenGrowing(line, t);
  EXPECT_EQ(platform::ReadBE16(*line), 1024);
  EXPECT_EQ(GetHandleSize(line), 1024);
  EXPECT_EQ(LineLength(line), 4);
  // With the first one, 251 commands of 4 bytes make 1004, and 1004 + 4 of slack + 16 of header is
  // exactly the capacity. One more needs 1028.
  for (int i = 0; i < 250; ++i) AppendTokenGrowing(line, t);  // 1004 bytes: 1024 is full
  EXPECT_EQ(LineLength(line), 1004);
  EXPECT_EQ(platform::ReadBE16(*line), 1024);

  // This append returns nothing, so the dropped token can be seen only in the unchanged length and
  // capacity.
  platform::sim::FailAllocationAfter(1);
  AppendTokenGrowing(line, t);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(LineLength(line), 1004);
  EXPECT_EQ(platform::ReadBE16(*line), 1024);

  AppendTokenGrowing(line, t);
  EXPECT_EQ(platform::ReadBE16(*line), 2048);
  EXPECT_EQ(LineLength(line), 1008);
}

// The bytes past the last token travel with the line into method resources
// and report files, so they must be zeros, not what the heap held before.
TEST_F(TokenizedCodeTest, TheBytesPastTheLastTokenAreZerosWhateverTheHeapHeld) {
  CodeToken t;
  MakeRealConstantToken(&t, 2.0);
  for (bool growing : {false, true}) {
    SCOPED_TRACE(growing ? "growing" : "exact");
    Handle line = NewLine();
    // The block held other bytes before it became this short line.
    SetHandleSize(line, 4096);
    ASSERT_EQ(MemError(), noErr);
    // The 0xAA bytes stand for old heap contents. Shrinking the handle and growing it again can
    // bring them back, so an append that left new bytes uncleared would show them.
    std::memset(*line + kLineHeaderSize, 0xAA, 4096 - kLineHeaderSize);
    SetHandleSize(line, kLineHeaderSize + kLineSlack);
    std::memset(*line + kLineHeaderSize, 0, kLineSlack);
    if (growing) {
      AppendTokenGrowing(line, t);
    } else {
      ASSERT_EQ(AppendToken(line, t), noErr);
    }
    const Size used = kLineHeaderSize + Size(LineLength(line));
    ASSERT_GT(GetHandleSize(line), used);
    // The real ends at byte 30. That leaves 4 bytes of slack to check in the exact line, and 994
    // in the growing one, whose handle is 1024 long.
    for (Size i = used; i < GetHandleSize(line); ++i) ASSERT_EQ(UInt8((*line)[i]), 0) << i;
  }
}

// The failing append would have needed 16 + 4 + 86 + 4 = 110 bytes. Length 4 and size 24 show that
// neither the length word nor the handle changed.
TEST_F(TokenizedCodeTest, AFailedExactAppendLeavesTheLineAsItWas) {
  Handle line = NewLine();
  CodeToken t;
  MakeCommandToken(&t, 12);
  ASSERT_EQ(AppendToken(line, t), noErr);
  CodeToken big;
  MakeStringConstantToken(&big, PStr(Chars(80)));
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(AppendToken(line, big), noErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(LineLength(line), 4);
  EXPECT_EQ(GetHandleSize(line), 24);
}

// The damaged tokens need more than is left: the name of 40 takes 44 bytes, the path of 9 takes
// 26, the real 14. In the last case L says 30000 but the handle holds 11 bytes after its header,
// and the comment of 70 needs 76 where 9 remain.
TEST_F(TokenizedCodeTest, ATokenRunningPastTheLengthOrTheHandleReadsAsEndOfLine) {
  struct Case {
    const char* what;
    std::vector<UInt8> stream;
    SInt16 length;
  } cases[] = {
      {"name longer than the line", {kTokProcessVar, 0, 40, 'a'}, 4},
      {"field path past the end", {kTokField, 0, 0, 1, 0, 1, 0, 9}, 8},
      {"real cut short", {kTokConstant, 0, kConstReal, 0, 0x3F, 0xFF}, 6},
      {"length beyond the handle", {kTokOpenParen, 0, kTokComment, 0, 0, 0, 70}, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle line = LineOfBytes(c.stream, c.length);
    SInt16 pos = 0;
    CodeToken tok;
    // Everything before the damage reads; the damaged token ends the line.
    do {
      NextToken(line, &tok, &pos);
    } while (tok.bytes[0] == kTokOpenParen);
    EXPECT_EQ(tok.bytes[0], kTokEndOfLine);
    // Both readers must stop at the same place: ReadToken starts where NextToken gave up and may
    // not move either.
    SInt16 at = pos;
    const UInt8* p = ReadToken(line, &pos);
    EXPECT_EQ(p[0], kTokEndOfLine);
    EXPECT_EQ(pos, at);
  }
}

// Old names sit in fixed widths: variables take 8 bytes up to 5 characters and 14 beyond, method
// and plug-in routine names take 18. By the current rule the method name "m" would take 4.
TEST_F(TokenizedCodeTest, OldFormatTokensTakeTheirOldSizes) {
  struct Case {
    const char* what;
    std::vector<UInt8> stored;
    SInt16 size;
  } cases[] = {
      {"name of 5", {kTokProcessVar, 0, 5, 'a', 'b', 'c', 'd', 'e'}, 8},
      {"name of 6", {kTokLocalVar, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 0, 0, 0}, 14},
      {"method name", {kTokMethodName, 0, 1, 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 18},
      {"plug-in routine",
       {kTokPluginRoutine, 0, 1, 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       18},
      {"command", {kTokCommand, 0, 0, 9}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle line = LineOfBytes(c.stored);
    SInt16 pos = 0;
    CodeToken tok;
    ReadOldFormatToken(line, &tok, &pos);
    EXPECT_EQ(tok.bytes[0], c.stored[0]);
    EXPECT_EQ(pos, c.size);
  }
  // Kinds above 35 end an old line.
  Handle constantName = LineOfBytes({kTokConstantName, 0, 1, 'k'});
  SInt16 pos = 0;
  CodeToken tok;
  ReadOldFormatToken(constantName, &tok, &pos);
  EXPECT_EQ(tok.bytes[0], kTokEndOfLine);
  EXPECT_EQ(pos, 0);
  // A path is cut to 5 entries.
  std::vector<UInt8> field = {kTokField, 0, 0, 1, 0, 1, 0, 7};
  for (int i = 0; i < 7; ++i) field.insert(field.end(), {0, UInt8(i + 1)});
  Handle fieldLine = LineOfBytes(field);
  pos = 0;
  ReadOldFormatToken(fieldLine, &tok, &pos);
  EXPECT_EQ(TokenWord(tok.bytes, 6), 5);
}

// The old stream of 28 bytes becomes 14: the name "ab" goes from 8 to 6, the assignment stays at 2
// and "foo" goes from 18 to 6.
TEST_F(TokenizedCodeTest, ConvertingAnOldLineKeepsItsHeaderWordsAndRewritesItsTokens) {
  Handle old =
      LineOfBytes({kTokLocalVar,   0, 2, 'a', 'b', 0,   0, 0,  // old 8-byte name
                   kTokAssign,     0,                          //
                   kTokMethodName, 0, 3, 'f', 'o', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < 16; ++i)
    if (i != 2 && i != 3) (*old)[i] = char(0x40 + i);
  Handle converted = nullptr;
  ASSERT_EQ(ConvertOldFormatLine(old, &converted), noErr);
  lines_.push_back(converted);
  const std::vector<UInt8> expected = {kTokLocalVar,   0, 2, 'a', 'b', 0,  kTokAssign, 0,
                                       kTokMethodName, 0, 3, 'f', 'o', 'o'};
  EXPECT_EQ(Stream(converted), expected);
  // Bytes 2 and 3 hold L, which differs because the tokens shrank, and byte 7 is not carried over,
  // so those three are left out.
  for (int i : {0, 1, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15})
    EXPECT_EQ((*converted)[i], (*old)[i]) << i;
  EXPECT_EQ((*converted)[7], 0);
}

}  // namespace
}  // namespace language

namespace language {
namespace {

// [Orders] (1): Number, Lines (subtable: Price, Parts (subtable: Code));
// [Customers] (2): Name.
class TokenValidationTest : public TokenizedCodeTest {
 protected:
  // Structures are built from the innermost outwards, since each child is moved into field 2 of
  // its parent and the local pointer is empty afterwards.
  void SetUp() override {
    TokenizedCodeTest::SetUp();
    auto parts = std::make_unique<TableStructure>();
    parts->AddField("Code", kFieldAlpha);
    auto lines = std::make_unique<TableStructure>();
    lines->AddField("Price", kFieldLongint);
    lines->AddField("Parts", kFieldSubtable);
    lines->SetSubtable(2, std::move(parts));
    auto orders = std::make_unique<TableStructure>();
    orders->AddField("Number", kFieldLongint);
    orders->AddField("Lines", kFieldSubtable);
    orders->SetSubtable(2, std::move(lines));
    OpenTableStructures().Append(std::move(orders), "Orders");
    auto customers = std::make_unique<TableStructure>();
    customers->AddField("Name", kFieldAlpha);
    OpenTableStructures().Append(std::move(customers), "Customers");
    // Makes 971 the last command number expected to pass; 972 is then the bad one that LineOf
    // adds.
    shell::AppGlobals().mainStringCount = 971;
  }
  void TearDown() override {
    // The table list outlives the test object. Left filled, it would make the next SetUp append
    // behind these tables, and Orders would no longer be table 1.
    OpenTableStructures().Clear();
    TokenizedCodeTest::TearDown();
  }
  // A line of one token followed by a command token that is always wrong,
  // so a check that stops early shows as 0 and one that reads on as 32701.
  Handle LineOf(const CodeToken& tok, bool poisonAfter = false) {
    // The appenders refuse undefined kinds: those go in as stored bytes.
    const bool undefined = tok.bytes[0] == 10 || tok.bytes[0] > kTokLastKind;
    Handle line = undefined ? LineOfBytes({tok.bytes[0], 0}) : NewLine();
    if (!undefined) {
      EXPECT_EQ(AppendToken(line, tok), noErr);
    }
    if (poisonAfter) {
      CodeToken bad;
      MakeCommandToken(&bad, 972);
      EXPECT_EQ(AppendToken(line, bad), noErr);
    }
    return line;
  }
};

// Takes the table first, then the field; the token stores them the other way round. An empty path
// gives a count of 0, and its pointer is then not read.
CodeToken Field(SInt16 table, SInt16 field, std::vector<SInt16> path = {}) {
  CodeToken t;
  MakeFieldToken(&t, table, field, path.data(), SInt16(path.size()));
  return t;
}
// For tokens the builders cannot make, such as a negative path count, which MakeFieldToken would
// raise to 0. The bytes must not exceed the record's 88.
CodeToken Raw(std::vector<UInt8> bytes) {
  CodeToken t;
  std::memcpy(t.bytes, bytes.data(), bytes.size());
  return t;
}

// Several cases stand on either side of a limit, such as commands 971 and 972. A path names a
// field at each level: Field(1, 2, {2, 1}) goes from Orders through Lines and Parts to Code, and
// {2, 2} fails because Parts has one field. Table 0 means the default table; with none given, even
// field 40 passes.
TEST_F(TokenValidationTest, EachFaultGivesItsCodeAndGoodTokensPass) {
  TableStructure* orders = OpenTableStructures().Structure(1);
  CodeToken command971, command972, op24, op25, param, paramBad, real, date;
  MakeCommandToken(&command971, 971);
  MakeCommandToken(&command972, 972);
  MakeOperatorToken(&op24, 24);
  MakeOperatorToken(&op25, 25);
  MakeParameterToken(&param, -1);
  MakeParameterToken(&paramBad, -2);
  MakeRealConstantToken(&real, 2.5);
  MakeDateConstantToken(&date, 0, 0, 0);
  struct Case {
    const char* what;
    CodeToken tok;
    TableStructure* defaultTable;
    SInt16 expected;
  } cases[] = {
      {"last command", command971, nullptr, 0},
      {"command past the list", command972, nullptr, kTokenBadCommand},
      {"last operator", op24, nullptr, 0},
      {"unknown operator", op25, nullptr, kTokenBadOperator},
      {"indirect parameter", param, nullptr, 0},
      {"parameter below -1", paramBad, nullptr, kTokenBadParameter},
      {"real constant", real, nullptr, 0},
      {"unparsed date", date, nullptr, 0},
      {"constant sub-kind 2", Raw({kTokConstant, 0, 2, 0, 0, 0, 0, 0}), nullptr,
       kTokenBadConstantKind},
      {"kind 37", Raw({37, 0}), nullptr, kTokenBadKind},
      {"kind 10 passes", Raw({10, 0}), nullptr, 0},
      {"plain field", Field(2, 1), nullptr, 0},
      {"field 0", Field(2, 0), nullptr, 0},
      {"table past the list", Field(3, 1), nullptr, kTokenBadFieldRef},
      {"negative table", Field(-1, 1), nullptr, kTokenBadFieldRef},
      {"field past the table", Field(2, 2), nullptr, kTokenBadFieldRef},
      {"negative field", Field(1, -1), nullptr, kTokenBadFieldRef},
      {"negative path length", Raw({kTokField, 0, 0, 2, 0, 1, 0xFF, 0xFF}), nullptr,
       kTokenBadFieldRef},
      {"path under a plain field", Field(1, 1, {1}), nullptr, kTokenBadFieldRef},
      {"subtable path", Field(1, 2, {1}), nullptr, 0},
      {"path two deep", Field(1, 2, {2, 1}), nullptr, 0},
      {"path entry past the subtable", Field(1, 2, {3}), nullptr, kTokenBadFieldRef},
      {"deep entry past its subtable", Field(1, 2, {2, 2}), nullptr, kTokenBadFieldRef},
      {"path through a plain field", Field(1, 2, {1, 1}), nullptr, kTokenBadFieldRef},
      {"table 0 without a default table", Field(0, 40, {9}), nullptr, 0},
      {"table 0 with the default table", Field(0, 2, {1}), orders, 0},
      {"table 0 past the default table", Field(0, 3), orders, kTokenBadFieldRef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValidateTokenizedCode(c.defaultTable, LineOf(c.tok)), c.expected);
  }
}

// The bad command behind the field tells the outcomes apart: 0 means that the check stopped at the
// long path, 32701 that it accepted the field and read on.
TEST_F(TokenValidationTest, APathLongerThanFiveUnderASubtableEndsTheCheckWithNoFault) {
  EXPECT_EQ(ValidateTokenizedCode(nullptr, LineOf(Field(1, 2, {2, 1, 1, 1, 1, 1}), true)), 0);
  // Five entries are checked, and the check reads on.
  EXPECT_EQ(ValidateTokenizedCode(nullptr, LineOf(Field(1, 2, {2, 1, 1, 1, 1}), true)),
            kTokenBadFieldRef);
  EXPECT_EQ(ValidateTokenizedCode(nullptr, LineOf(Field(1, 2, {1}), true)), kTokenBadCommand);
  // Not under a subtable field: the long path is a fault.
  EXPECT_EQ(ValidateTokenizedCode(nullptr, LineOf(Field(1, 1, {1, 1, 1, 1, 1, 1}), true)),
            kTokenBadFieldRef);
}

// 32700 (a read position that has turned negative) cannot come from a stored
// line: the reader never steps past L, which is at most 32,767. A line that
// long, ending in a token that reaches its last byte, validates to its end.
TEST_F(TokenValidationTest, TheLongestLineKeepsItsReadPosition) {
  CodeToken alpha;
  MakeStringConstantToken(&alpha, PStr(Chars(80)));  // 86 bytes
  // 16340 marks of 2 bytes and the string of 86 give 32766, the largest even number an SInt16
  // holds; tokens start on even offsets.
  const Size marks = (32766 - 86) / 2;
  std::vector<UInt8> stream;
  for (Size i = 0; i < marks; ++i) stream.insert(stream.end(), {kTokOpenParen, 0});
  stream.insert(stream.end(), alpha.bytes, alpha.bytes + 86);
  ASSERT_EQ(stream.size(), 32766u);
  Handle line = LineOfBytes(stream);
  EXPECT_EQ(ValidateTokenizedCode(nullptr, line), 0);
  SInt16 pos = SInt16(32766 - 86);
  CodeToken read;
  NextToken(line, &read, &pos);
  EXPECT_EQ(read.bytes[2], kConstString);
  // The position still fits its type after the last token; the next read finds it equal to L and
  // leaves it there.
  EXPECT_EQ(pos, 32766);
  NextToken(line, &read, &pos);
  EXPECT_EQ(read.bytes[0], kTokEndOfLine);
  EXPECT_EQ(pos, 32766);
}

}  // namespace
}  // namespace language
