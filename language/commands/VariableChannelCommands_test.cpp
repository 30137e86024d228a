// Variables sent and received through the channel (documents and a scripted
// serial port) and kept in variable documents, run from method lines.
#include "language/commands/VariableChannelCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/ChannelTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"

namespace language::commands::variable_channel_test {

using language::test::MakeBoolean;
using language::test::MakeData;
using language::test::MakeDate;
using language::test::MakeFixed;
using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::TextOf;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}

class VariableChannelCommandsTest : public test::ChannelFixture {
 protected:
  // The bytes SEND VARIABLE writes for v on a new channel document.
  std::string SentToDocument(const LangValue& value) {
    Put("v", value);
    EXPECT_EQ(Run("CHOOSE CHANNEL(12;\"sent.bin\")"), 0);
    EXPECT_EQ(Run("SEND VARIABLE(v)"), 0);
    EXPECT_EQ(test::OK(), 1);
    EXPECT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
    return ReadFile("sent.bin");
  }
  // A variable's value as text: numbers in full, texts and strings as they
  // are.
  std::string AsText(const char* name) {
    const LangValue v = Get(name);
    switch (v.type) {
      case kLongintType: return std::to_string(v.longint);
      case kRealType: return std::to_string(v.real);
      case kFixedStringType: return language::test::Str(v.string);
      case kTextType: return TextOf(v);
      default: return "type " + std::to_string(v.type);
    }
  }
  void Clear(const char* name) {
    LangValue v = Get(name);
    DisposeValue(&v);
    Put(name, LangValue{});
  }
};

const std::string kReal15 = Bytes({0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0});

TEST_F(VariableChannelCommandsTest, EachTypeHasItsChannelBytes) {
  const struct {
    const char* what;
    LangValue value;
    std::string bytes;
  } cases[] = {
      {"real", MakeReal(1.5), Bytes({2, 0, 10}) + kReal15},
      {"date", MakeDate(31, 1, 2003), Bytes({3, 0, 6, 0, 31, 0, 1, 0x07, 0xD3})},
      {"text", MakeText("ab"), Bytes({4, 0, 2, 'a', 'b'})},
      {"empty text", MakeText(""), Bytes({4, 0, 0})},
      {"boolean", MakeBoolean(true), Bytes({5, 0, 1, 1})},
      {"picture", MakeData(kPictureType, "pq"), Bytes({6, 0, 0, 0, 2, 'p', 'q'})},
      {"longint", MakeLongint(-2), Bytes({7, 0, 4, 0xFF, 0xFF, 0xFF, 0xFE})},
      {"time", MakeLongint(3600, kTimeType), Bytes({8, 0, 4, 0, 0, 0x0E, 0x10})},
      {"fixed string", MakeFixed(5, "ab"), Bytes({9, 0, 5, 0, 5, 2, 'a', 'b'})},
      {"blob", MakeData(kBlobType, "xyz"), Bytes({16, 0, 0, 0, 3, 'x', 'y', 'z'})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sent = SentToDocument(c.value);
    EXPECT_EQ(sent, c.bytes);
    // And back into an undefined variable: the same bytes again.
    Clear("w");
    ASSERT_EQ(Run("CHOOSE CHANNEL(10;\"sent.bin\")"), 0);
    ASSERT_EQ(Run("RECEIVE VARIABLE(w)"), 0);
    EXPECT_EQ(test::OK(), 1);
    ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
    const LangValue w = Get("w");
    LangValue copy;
    CopyValue(&w, &copy);
    EXPECT_EQ(SentToDocument(copy), c.bytes);
    Clear("v");
    Clear("w");
  }
}

// On the serial port the type byte goes raw, the length (of the encoded
// bytes) and the bytes nibble-encoded; a long text's length is read unsigned.
TEST_F(VariableChannelCommandsTest, TheSerialPortCarriesNibbles) {
  test::ScriptedPort port;
  UsePort(&port);
  Put("v", MakeReal(1.5));
  ASSERT_EQ(Run("SEND VARIABLE(v)"), 0);
  EXPECT_EQ(port.written, Bytes({2, 0x40, 0x40, 0x41, 0x44}) + EncodeNibbles(kReal15));
  EXPECT_EQ(port.written.size(), 25u);

  const std::string text(20000, 'k');
  Put("v", MakeText(text));
  port.written.clear();
  ASSERT_EQ(Run("SEND VARIABLE(v)"), 0);
  for (size_t i = 0; i < port.written.size(); ++i)
    port.arrivals.push_back({0, UInt8(port.written[i])});
  ASSERT_EQ(Run("RECEIVE VARIABLE(w)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(TextOf(Get("w")), text);
}

TEST_F(VariableChannelCommandsTest, ATypedVariableTakesWhatConverts) {
  const struct {
    const char* what;
    std::string declare;
    LangValue sent;
    SInt16 error;
    std::string before;  // w's value before, as a line sets it
    std::string want;    // w afterwards, as text
  } cases[] = {
      {"real into longint", "DECLARE LONGINT(w)", MakeReal(2.6), 0, "w:=7", "3"},
      {"text into longint", "DECLARE LONGINT(w)", MakeText("9"), kErrValueNotReceivable, "w:=7",
       "7"},
      {"longint into real", "DECLARE REAL(w)", MakeLongint(4), 0, "w:=7", "4.000000"},
      {"fixed string into text", "DECLARE TEXT(w)", MakeFixed(9, "abc"), 0, "w:=\"7\"", "abc"},
      {"text into fixed string", "DECLARE STRING(2;w)", MakeText("abc"), 0, "w:=\"7\"", "ab"},
      {"boolean into text", "DECLARE TEXT(w)", MakeBoolean(true), kErrValueNotReceivable,
       "w:=\"7\"", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SentToDocument(c.sent);
    Clear("w");
    ASSERT_EQ(Run(c.declare), 0);
    ASSERT_EQ(Run(c.before), 0);
    ASSERT_EQ(Run("CHOOSE CHANNEL(10;\"sent.bin\")"), 0);
    EXPECT_EQ(Run("RECEIVE VARIABLE(w)"), c.error);
    ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
    EXPECT_EQ(AsText("w"), c.want);
    Clear("v");
  }
}

TEST_F(VariableChannelCommandsTest, DamagedOrShortChannelDocumentsStopTheReceive) {
  const struct {
    const char* what;
    std::string document;
    SInt32 ok;
    std::string a;  // a and b afterwards
    std::string b;
  } cases[] = {
      // A type byte outside the table consumes its variable only.
      {"unknown type", Bytes({1, 7, 0, 4, 0, 0, 0, 5}), 1, "old", "5"},
      // A length larger than the document is refused before any allocation.
      {"length past the end", Bytes({4, 0xFF, 0xFF, 'a'}), 0, "old", "old"},
      {"length cut short", Bytes({7, 0}), 0, "old", "old"},
      {"second value missing", Bytes({7, 0, 4, 0, 0, 0, 1}), 0, "1", "old"},
      {"empty document", "", 0, "old", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("a", MakeText("old"));
    Put("b", MakeText("old"));
    WriteFile("in.bin", c.document);
    ASSERT_EQ(Run("CHOOSE CHANNEL(10;\"in.bin\")"), 0);
    ASSERT_EQ(Run("RECEIVE VARIABLE(a;b)"), 0);
    EXPECT_EQ(test::OK(), c.ok);
    ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
    EXPECT_EQ(AsText("a"), c.a);
    EXPECT_EQ(AsText("b"), c.b);
  }
}

TEST_F(VariableChannelCommandsTest, AValueWithoutATypeByteSendsNothing) {
  Put("n", MakeLongintArray({1, 2}));
  Put("v", MakeLongint(1));
  ASSERT_EQ(Run("CHOOSE CHANNEL(12;\"sent.bin\")"), 0);
  EXPECT_EQ(Run("SEND VARIABLE(v;n;v)"), kErrValueNotReceivable);
  EXPECT_EQ(test::OK(), 0);
  ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  EXPECT_EQ(ReadFile("sent.bin"), Bytes({7, 0, 4, 0, 0, 0, 1}));
}

TEST_F(VariableChannelCommandsTest, SavedVariablesComeBack) {
  Put("a", MakeReal(1.5));
  Put("b", MakeText("two"));
  Put("c", MakeFixed(3, "x"));
  ASSERT_EQ(Run("SAVE VARIABLES(\"vars.doc\";a;b;c)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(ReadFile("vars.doc"), Bytes({1, 0}) + kReal15 + Bytes({2, 0, 0, 3, 't', 'w', 'o'}) +
                                      Bytes({24, 0, 0, 3, 1, 'x', 0, 0}) + Bytes({5, 0}));
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(FSRef{Posix("vars.doc")}, &info), noErr);
  EXPECT_EQ(info.fileType, kVariableDocumentType);

  ASSERT_EQ(Run("LOAD VARIABLES(\"vars.doc\";x;y;z;rest)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(Get("x").real, 1.5);
  EXPECT_EQ(TextOf(Get("y")), "two");
  EXPECT_EQ(language::test::Str(Get("z").string), "x");
  EXPECT_EQ(Get("rest").type, kUndefinedType) << "fewer records leave the rest";

  // Saving again replaces the document.
  ASSERT_EQ(Run("SAVE VARIABLES(\"vars.doc\";b)"), 0);
  EXPECT_EQ(ReadFile("vars.doc"), Bytes({2, 0, 0, 3, 't', 'w', 'o', 5, 0}));
}

TEST_F(VariableChannelCommandsTest, DamagedVariableDocumentsLoadWhatTheyHold) {
  const struct {
    const char* what;
    std::string document;
    SInt32 ok;
    std::string x;
  } cases[] = {
      {"text longer than the document", Bytes({2, 0, 0xFF, 0xFF, 'a'}), 0, "old"},
      {"blob longer than the document", Bytes({30, 0, 0x7F, 0, 0, 0, 'a'}), 0, "old"},
      {"fixed string of length 0", Bytes({24, 0, 0, 0, 0}), 0, "old"},
      {"no end record", Bytes({9, 0, 0, 0, 0, 8}), 1, "8"},
      {"a type it skips", Bytes({8, 0, 5, 0}), 1, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("x", MakeText("old"));
    WriteFile("bad.doc", c.document);
    ASSERT_EQ(Run("LOAD VARIABLES(\"bad.doc\";x)"), 0);
    EXPECT_EQ(test::OK(), c.ok);
    EXPECT_EQ(AsText("x"), c.x);
  }
  // A missing document only leaves OK 0.
  Shown().clear();
  ProcessOKValue() = 5;
  EXPECT_EQ(Run("LOAD VARIABLES(\"missing.doc\";x)"), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace language::commands::variable_channel_test
