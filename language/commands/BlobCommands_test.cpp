// The BLOB byte commands run from method lines: the offset rules of writes
// and reads, numbers and texts in their formats, byte runs copied, inserted
// and deleted, and memory failures that must leave the BLOB as it was.
#include "language/commands/BlobCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"

namespace language::commands::blob_test {

using language::test::MakeData;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::TextOf;
using test::BlobOf;
using test::OK;
using test::PutBlob;

// "61 62 00" -> the bytes.
std::string Hex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out += char(std::stoi(text.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

class BlobCommandsTest : public test::PackCommandFixture {
 protected:
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    test::PackCommandFixture::TearDown();
  }
};

// A line run over b (a BLOB) and o (the offset variable).
struct WriteCase {
  std::string blob;  // hex
  SInt32 offset;
  std::string line;
  std::string want;  // hex
  SInt32 wantOffset;
  SInt16 error;
};

TEST_F(BlobCommandsTest, WritesFollowTheOffsetRules) {
  const WriteCase cases[] = {
      {"", 10, "INTEGER TO BLOB(258;b;2;o)", "00 00 00 00 00 00 00 00 00 00 02 01", 12, 0},
      {"AA BB CC DD", 1, "INTEGER TO BLOB(258;b;1;o)", "AA 01 02 DD", 3, 0},
      {"AA BB", 1, "LONGINT TO BLOB(258;b;1;o)", "AA 00 00 01 02", 5, 0},
      {"AA", 7, "LONGINT TO BLOB(258;b;1;*)", "AA 00 00 01 02", 7, 0},
      {"AA", 7, "LONGINT TO BLOB(-2;b;2;*)", "AA FE FF FF FF", 7, 0},
      {"AA", 7, "LONGINT TO BLOB(258;b;*)", "AA 00 00 01 02", 7, 0},
      {"", 7, "LONGINT TO BLOB(258;b;1;*)", "00 00 01 02", 7, 0},
      {"AA BB CC", 7, "INTEGER TO BLOB(1;b)", "00 01", 7, 0},
      {"AA BB CC", 7, "INTEGER TO BLOB(65537;b;2)", "01 00", 7, 0},
      // A negative offset changes neither the BLOB nor the variable.
      {"AA BB", -1, "INTEGER TO BLOB(1;b;1;o)", "AA BB", -1, kBlobOffsetError},
      {"", -5, "REAL TO BLOB(1;b;1;o)", "", -5, kBlobOffsetError},
      // An offset that would end the run past the largest BLOB is out of
      // range too, not wrapped.
      {"AA", 2147483646, "LONGINT TO BLOB(1;b;1;o)", "AA", 2147483646, kBlobOffsetError},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.line + " on " + c.blob);
    PutBlob("b", Hex(c.blob));
    Put("o", MakeLongint(c.offset));
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(BlobOf("b"), Hex(c.want));
    EXPECT_EQ(test::LongOf("o"), c.wantOffset);
    EXPECT_EQ(OK(), c.error == 0 ? 1 : 0);
  }
}

TEST_F(BlobCommandsTest, AnOffsetVariableWithoutANumberReplacesTheBlob) {
  PutBlob("b", "xyz");
  Put("o", MakeText("3"));
  ASSERT_EQ(Run("INTEGER TO BLOB(258;b;1;o)"), 0);
  EXPECT_EQ(BlobOf("b"), Hex("01 02"));
  EXPECT_EQ(TextOf(Get("o")), "3");
}

// Reads over b with n the result and o the offset.
struct ReadCase {
  std::string blob;
  SInt32 offset;
  std::string line;
  double want;
  SInt32 wantOffset;
  SInt16 error;
};

TEST_F(BlobCommandsTest, ReadsFollowTheOffsetRules) {
  const ReadCase cases[] = {
      {"01 02 03 04 05 06", 2, "n:=BLOB TO LONGINT(b;1;o)", 0x03040506, 6, 0},
      {"01 02 03 04 05 06", 2, "n:=BLOB TO LONGINT(b;2;o)", 0x06050403, 6, 0},
      {"FF FE", 0, "n:=BLOB TO INTEGER(b;1;o)", -2, 2, 0},
      {"FE FF", 0, "n:=BLOB TO INTEGER(b;2)", -2, 0, 0},
      {"FF FF FF FE", 0, "n:=BLOB TO LONGINT(b)", -2, 0, 0},
      // L - 3: the run ends past the BLOB.
      {"01 02 03 04 05 06", 3, "n:=BLOB TO LONGINT(b;1;o)", 0, 3, kBlobOffsetError},
      {"01 02", -1, "n:=BLOB TO INTEGER(b;1;o)", 0, -1, kBlobOffsetError},
      {"01 02", 2147483647, "n:=BLOB TO INTEGER(b;1;o)", 0, 2147483647, kBlobOffsetError},
      {"3F FF 80 00 00 00 00 00 00 00", 0, "n:=BLOB TO REAL(b;1;o)", 1, 10, 0},
      {"00 00 00 00 00 00 F8 3F", 0, "n:=BLOB TO REAL(b;3;o)", 1.5, 8, 0},
      {"3F F8 00 00 00 00 00 00", 0, "n:=BLOB TO REAL(b;0;o)", 1.5, 8, 0},
      {"3F F8 00 00 00 00 00", 0, "n:=BLOB TO REAL(b;0;o)", 0, 0, kBlobOffsetError},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line + " on " + c.blob);
    PutBlob("b", Hex(c.blob));
    Put("o", MakeLongint(c.offset));
    Put("n", MakeReal(99));
    EXPECT_EQ(Run(c.line), c.error);
    // An error stops the line before the assignment.
    EXPECT_EQ(Get("n").real, c.error == 0 ? c.want : 99);
    EXPECT_EQ(test::LongOf("o"), c.wantOffset);
    EXPECT_EQ(OK(), c.error == 0 ? 1 : 0);
    EXPECT_EQ(BlobOf("b"), Hex(c.blob));
  }
}

TEST_F(BlobCommandsTest, RealsAreLaidOutInTheirFormats) {
  const struct {
    std::string line;
    std::string want;
  } cases[] = {
      {"REAL TO BLOB(1;b;1)", "3F FF 80 00 00 00 00 00 00 00"},
      {"REAL TO BLOB(1.5;b;3)", "00 00 00 00 00 00 F8 3F"},
      {"REAL TO BLOB(1.5;b;0)", "3F F8 00 00 00 00 00 00"},
      {"REAL TO BLOB(-2;b;7)", "C0 00 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PutBlob("b", "");
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(BlobOf("b"), Hex(c.want));
  }
}

TEST_F(BlobCommandsTest, TextsAreLaidOutInTheirFormats) {
  const std::string long300(300, 'x');
  const struct {
    std::string text;
    SInt32 format;
    std::string want;
  } cases[] = {
      {"ab", 0, "ab" + std::string(1, '\0')},
      {"ab", 1,
       "\x02"
       "ab"},
      {long300, 1, "\xFF" + std::string(255, 'x')},
      {"ab", 2,
       std::string(1, '\0') + "\x02"
                              "ab"},
      {"ab", 3, "ab"},
      {"ab", 9, "ab"},
      {"ab", -1, "ab"},
      {"", 1, std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.text.size()));
    PutBlob("b", "zz");
    Put("t", MakeText(c.text));
    ASSERT_EQ(Run("TEXT TO BLOB(t;b;" + std::to_string(c.format) + ";*)"), 0);
    EXPECT_EQ(BlobOf("b"), "zz" + c.want);
  }
}

// BLOB TO TEXT over b with o the offset and r the result.
struct TextReadCase {
  std::string blob;
  SInt32 offset;
  std::string line;
  std::string want;
  SInt32 wantOffset;
  SInt32 ok;
};

TEST_F(BlobCommandsTest, TextsAreReadInTheirFormats) {
  std::string manyA(32001, 'a');
  const TextReadCase cases[] = {
      {"ab" + std::string(1, '\0') + "cd", 0, "r:=BLOB TO TEXT(b;0;o)", "ab", 3, 1},
      {"ab" + std::string(1, '\0') + "cd", 3, "r:=BLOB TO TEXT(b;0;o)", "cd", 5, 1},
      // The last byte is not 0: one byte read, no terminator skipped.
      {"ab", 1, "r:=BLOB TO TEXT(b;0;o)", "b", 2, 1},
      {"\x02"
       "abc",
       0, "r:=BLOB TO TEXT(b;1;o)", "ab", 3, 1},
      {"\x05"
       "ab",
       0, "r:=BLOB TO TEXT(b;1;o)", "ab", 3, 1},
      {std::string(1, '\0') + "\x02"
                              "abc",
       0, "r:=BLOB TO TEXT(b;2;o)", "ab", 4, 1},
      // A negative stored length reads nothing but the length word.
      {"\xFF\xFF"
       "ab",
       0, "r:=BLOB TO TEXT(b;2;o)", "", 2, 1},
      {"abcd", 1, "r:=BLOB TO TEXT(b;3;o;2)", "bc", 3, 1},
      {"abcd", 1, "r:=BLOB TO TEXT(b;3;o)", "bcd", 4, 1},
      {"abcd", 1, "r:=BLOB TO TEXT(b;3;o;-4)", "", 1, 1},
      {"abcd", 1, "r:=BLOB TO TEXT(b;4;o)", "", 1, 1},
      {"abcd", 4, "r:=BLOB TO TEXT(b;3;o)", "", 4, 1},
      {"abcd", 5, "r:=BLOB TO TEXT(b;3;o)", "", 5, 0},
      {"abcd", -1, "r:=BLOB TO TEXT(b;3;o)", "", -1, 0},
      // A text cut to the longest result goes on with the next byte, which
      // is not a terminator to skip.
      {manyA + std::string(1, '\0'), 0, "r:=BLOB TO TEXT(b;0;o)", manyA.substr(0, 32000), 32000, 1},
  };
  for (const TextReadCase& c : cases) {
    SCOPED_TRACE(c.line + " at " + std::to_string(c.offset));
    PutBlob("b", c.blob);
    Put("o", MakeLongint(c.offset));
    Put("r", MakeText("old"));
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(TextOf(Get("r")), c.want);
    EXPECT_EQ(test::LongOf("o"), c.wantOffset);
    EXPECT_EQ(OK(), c.ok);
  }
}

// A run command over b (and s, the source of COPY BLOB).
struct RunCase {
  std::string blob;
  std::string line;
  std::string want;
  SInt32 ok;
};

TEST_F(BlobCommandsTest, ByteRunsAreCopiedInsertedAndDeleted) {
  const RunCase cases[] = {
      {"X", "COPY BLOB(s;b;1;3;2)", std::string("X\0\0BC", 5), 1},
      {"", "COPY BLOB(s;b;0;1;2)", std::string("\0AB", 3), 1},
      {"WXYZ", "COPY BLOB(s;b;2;0;2)", "CDYZ", 1},
      {"WXYZ", "COPY BLOB(s;b;3;0;2)", "WXYZ", 0},
      {"WXYZ", "COPY BLOB(s;b;-1;0;2)", "WXYZ", 0},
      {"WXYZ", "COPY BLOB(s;b;0;-1;2)", "WXYZ", 0},
      {"WXYZ", "COPY BLOB(s;b;0;0;0)", "WXYZ", 0},
      {"WXYZ", "COPY BLOB(s;b;0;2147483647;2)", "WXYZ", 0},
      {"ABC", "INSERT IN BLOB(b;1;2;42)", "A**BC", 1},
      {"ABC", "INSERT IN BLOB(b;3;1)", std::string("ABC\0", 4), 1},
      // Past the end the gap and the run both take the fill byte.
      {"AB", "INSERT IN BLOB(b;4;2;42)", "AB****", 1},
      {"AB", "INSERT IN BLOB(b;1;0;42)", "AB", 0},
      {"AB", "INSERT IN BLOB(b;-1;2;42)", "AB", 0},
      {"AB", "INSERT IN BLOB(b;2147483647;2;42)", "AB", 0},
      {"ABCD", "DELETE FROM BLOB(b;1;2)", "AD", 1},
      {"ABCD", "DELETE FROM BLOB(b;1;10)", "A", 1},
      {"ABCD", "DELETE FROM BLOB(b;4;1)", "ABCD", 1},
      {"ABCD", "DELETE FROM BLOB(b;5;1)", "ABCD", 0},
      {"ABCD", "DELETE FROM BLOB(b;0;0)", "ABCD", 0},
      {"ABCD", "SET BLOB SIZE(b;2;65)", "AB", 1},
      {"AB", "SET BLOB SIZE(b;4;65)", "ABAA", 1},
      {"AB", "SET BLOB SIZE(b;3)", std::string("AB\0", 3), 1},
      {"", "SET BLOB SIZE(b;2;66)", "BB", 1},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.line + " on " + c.blob);
    PutBlob("s", "ABCD");
    PutBlob("b", c.blob);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(BlobOf("b"), c.want);
    EXPECT_EQ(BlobOf("s"), "ABCD");
    EXPECT_EQ(OK(), c.ok);
  }
}

TEST_F(BlobCommandsTest, ABlobCopiedOntoItselfMovesItsBytes) {
  PutBlob("b", "ABCD");
  ASSERT_EQ(Run("COPY BLOB(b;b;0;2;4)"), 0);
  EXPECT_EQ(BlobOf("b"), "ABABCD");
}

TEST_F(BlobCommandsTest, BlobSizeCountsAnEmptyBlobAsZero) {
  PutBlob("b", "");
  Put("n", MakeLongint(7));
  ASSERT_EQ(Run("n:=BLOB SIZE(b)"), 0);
  EXPECT_EQ(test::LongOf("n"), 0);
  PutBlob("b", "abc");
  ASSERT_EQ(Run("n:=BLOB SIZE(b)"), 0);
  EXPECT_EQ(test::LongOf("n"), 3);
}

TEST_F(BlobCommandsTest, ANegativeSizeIsReportedAndChangesNothing) {
  language::test::ErrorFirstLines texts;
  texts.Start(120);
  PutBlob("b", "AB");
  EXPECT_EQ(Run("SET BLOB SIZE(b;-1)"), paramErr);
  EXPECT_EQ(BlobOf("b"), "AB");
  EXPECT_EQ(OK(), 0);
  ASSERT_FALSE(texts.shown.empty());
  EXPECT_EQ(texts.shown.back(), "91.105");
}

// Each command growing a BLOB past what memory allows: the writes and 606
// report item 105 and keep the BLOB and the offset; 558 and 559 only leave
// OK 0. Nothing is left allocated either way.
TEST_F(BlobCommandsTest, MemoryFailuresLeaveTheBlobAsItWas) {
  const struct {
    std::string blob;
    std::string line;
    bool reported;
  } cases[] = {
      {"AB", "LONGINT TO BLOB(7;b;1;o)", true}, {"", "LONGINT TO BLOB(7;b;1;o)", true},
      {"AB", "SET BLOB SIZE(b;o)", true},       {"", "SET BLOB SIZE(b;o;1)", true},
      {"AB", "COPY BLOB(s;b;0;o;2)", false},    {"", "COPY BLOB(s;b;0;o;2)", false},
      {"AB", "INSERT IN BLOB(b;o;2)", false},   {"", "INSERT IN BLOB(b;0;o)", false},
  };
  language::test::ErrorFirstLines texts;
  texts.Start(120);
  // The texts are read once, then kept, and the variables made once.
  ReportMemoryFailure(kBlobWriteItem);
  for (const auto& c : cases) {
    PutBlob("b", c.blob);
    Put("o", MakeLongint(1));
    ASSERT_EQ(Run(c.line), 0) << c.line;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + " on " + c.blob);
    PutBlob("b", c.blob);
    PutBlob("s", "xy");
    Put("o", MakeLongint(1000000));
    texts.shown.clear();
    ProcessOKValue() = 5;
    Handle code = language::test::TokenizePackLine(c.line, nullptr);
    const SInt32 handles = NewHandles();
    platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 100000);
    shell::LanguageErrorCode() = 0;
    const SInt16 error = RunCode(code);
    platform::sim::SetMemoryBudget(-1);
    EXPECT_EQ(error, c.reported ? memFullErr : 0);
    EXPECT_EQ(BlobOf("b"), c.blob);
    EXPECT_EQ(test::LongOf("o"), 1000000);
    EXPECT_EQ(OK(), 0);
    EXPECT_EQ(NewHandles(), handles - 1);  // the line's code is gone
    if (c.reported) {
      ASSERT_FALSE(texts.shown.empty());
      EXPECT_EQ(texts.shown.back(), "91.105");
    } else {
      EXPECT_TRUE(texts.shown.empty());
    }
  }
}

}  // namespace language::commands::blob_test
