// Variables sent and received through the channel (documents and a scripted
// serial port) and kept in variable documents, run from method lines.
#include "language/commands/VariableChannelCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StructureHelpers.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/ChannelTestSupport.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "shell/RecordMarking.h"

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

namespace language::commands::record_channel_test {

using language::test::TextOf;

// The channel fixture over the engine's tables: "People" (six fields:
// alpha, longint, real, date, boolean, text) in a real data file.
class RecordChannelTest : public test::ChannelFixture {
 protected:
  void SetUp() override {
    engine_.Start();
    ChannelFixture::SetUp();
    if (HasFatalFailure()) return;
    people_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    // Marking a whole record walks the engine's buffers, as the application
    // connects them: the field array is the structure itself.
    shell::CurrentRecordMarkingServices().modifiedBits = [](void* record, UInt8** a, UInt8** b) {
      *a = static_cast<RecordBuffer*>(record)->changes;
      *b = static_cast<RecordBuffer*>(record)->changes2;
    };
    CurrentFieldArrayAccess().fieldCount = [](Handle fields) {
      return reinterpret_cast<const TableStructure*>(fields)->FieldCount();
    };
    CurrentFieldArrayAccess().fieldType = [](Handle fields, SInt16 field) {
      return SInt16(reinterpret_cast<const TableStructure*>(fields)->Field(field).Type());
    };
  }
  void TearDown() override {
    shell::CurrentRecordMarkingServices() = shell::RecordMarkingServices{};
    CurrentFieldArrayAccess() = FieldArrayAccess{};
    CloseProcessChannel();
    engine_records::ResetForTests();
    ForgetIndexes();
    ChannelFixture::TearDown();
    engine_.Stop();
  }

  TableState& People() { return *GetTableState(people_); }
  const TableStructure& Structure() { return *OpenTableStructures().Structure(people_); }
  // A new current record of People with that name and id, not saved.
  void NewPerson(const char* name, SInt32 id) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    FieldValue v;
    v.alpha[0] = UInt8(std::strlen(name));
    std::memcpy(v.alpha + 1, name, v.alpha[0]);
    ASSERT_EQ(SetRecordFieldValue(Structure(), *People().record, 1, v), noErr);
    FieldValue n;
    n.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(Structure(), *People().record, 2, n), noErr);
  }
  // The current record's name and id, "-" without one.
  std::string Person() {
    if (People().record == nullptr) return "-";
    FieldValue name, id;
    EXPECT_EQ(GetRecordFieldValue(Structure(), *People().record, 1, &name), noErr);
    EXPECT_EQ(GetRecordFieldValue(Structure(), *People().record, 2, &id), noErr);
    return std::string(reinterpret_cast<const char*>(name.alpha + 1), name.alpha[0]) + "/" +
           std::to_string(id.longValue);
  }
  std::string ImageOfCurrent() {
    std::vector<UInt8> image;
    EXPECT_EQ(AppendRecordImage(*People().record, image), noErr);
    return std::string(image.begin(), image.end());
  }
  // RECEIVE RECORD from a document holding these bytes; answers the error
  // and leaves its OK in received_ok_.
  SInt16 ReceiveFrom(const std::string& bytes) {
    WriteFile("in.bin", bytes);
    EXPECT_EQ(Run("CHOOSE CHANNEL(10;\"in.bin\")"), 0);
    const SInt16 error = Run("RECEIVE RECORD([People])");
    received_ok_ = test::OK();
    EXPECT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
    return error;
  }

  test::CommandEngineTables engine_;
  SInt16 people_ = 0;
  SInt32 received_ok_ = -1;
};

std::string BE32(UInt32 v) {
  char b[4];
  platform::WriteBE32(b, v);
  return std::string(b, 4);
}

// The record goes out as its length and its stored image, and comes back
// into a table with no current record as a new, modified record.
TEST_F(RecordChannelTest, ARecordTravelsThroughADocument) {
  NewPerson("Ann", 7);
  const std::string image = ImageOfCurrent();
  ASSERT_EQ(Run("CHOOSE CHANNEL(12;\"out.bin\")"), 0);
  ASSERT_EQ(Run("SEND RECORD([People])"), 0);
  EXPECT_EQ(test::OK(), 1);
  ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  EXPECT_EQ(ReadFile("out.bin"), BE32(UInt32(image.size())) + image);

  UnloadCurrentRecord(people_);
  ASSERT_EQ(ReceiveFrom(ReadFile("out.bin")), 0);
  EXPECT_EQ(received_ok_, 1);
  EXPECT_EQ(Person(), "Ann/7");
  EXPECT_EQ(People().currentRecord, kNewCurrentRecord);
  EXPECT_TRUE(People().record->IsNew());
  EXPECT_EQ(People().modified, 1);
  for (SInt16 field = 1; field <= 6; ++field) {
    EXPECT_TRUE(People().record->changes[field / 8] & (1 << (field % 8))) << field;
    EXPECT_TRUE(People().record->changes2[field / 8] & (1 << (field % 8))) << field;
  }
  ASSERT_EQ(SaveNewRecord(people_), noErr);
  EXPECT_EQ(Person(), "Ann/7");
}

// An image written in the other byte order (first word 0x0100) is turned
// round before it is checked and loaded; a record already current takes
// the values and keeps its number.
TEST_F(RecordChannelTest, AnImageInTheOtherByteOrderIsTurnedRound) {
  NewPerson("Bob", 12);
  std::string image = ImageOfCurrent();
  ASSERT_EQ(SwapRecordBytes(image.data(), SInt32(image.size()), kSwapToForeign), noErr);
  ASSERT_EQ(platform::ReadBE16(image.data()), kForeignImageMarker);
  NewPerson("Old", 1);
  ASSERT_EQ(SaveNewRecord(people_), noErr);
  const SInt32 number = People().currentRecord;
  ASSERT_EQ(ReceiveFrom(BE32(UInt32(image.size())) + image), 0);
  EXPECT_EQ(received_ok_, 1);
  EXPECT_EQ(Person(), "Bob/12");
  EXPECT_EQ(People().currentRecord, number);
  EXPECT_EQ(People().record->recordNumber, number);
  EXPECT_EQ(People().modified, 1);
}

// What cannot be a whole record leaves the current record as it was: OK 0,
// no error, the old buffer kept.
TEST_F(RecordChannelTest, ADamagedOrShortImageKeepsTheCurrentRecord) {
  NewPerson("Cy", 3);
  const std::string good = ImageOfCurrent();
  std::string tooManyFields = good;
  platform::WriteBE16(tooManyFields.data() + kImgFieldCount, 40);
  std::string offsetOutside = good;
  platform::WriteBE16(offsetOutside.data() + kRecordImageHeaderSize + 2, 0x7FFF);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"more fields than the table", BE32(UInt32(good.size())) + tooManyFields},
      {"an offset outside the image", BE32(UInt32(good.size())) + offsetOutside},
      {"a length past the document", BE32(100000) + good},
      {"a cut length field", std::string("\0\0", 2)},
      {"an empty image", BE32(0)},
      {"a header too short", BE32(4) + good.substr(0, 4)},
  };
  NewPerson("Dee", 4);
  RecordBuffer* before = People().record;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReceiveFrom(c.bytes), 0);
    EXPECT_EQ(received_ok_, 0);
    EXPECT_EQ(People().record, before);
    EXPECT_EQ(Person(), "Dee/4");
  }
}

TEST_F(RecordChannelTest, WithoutACurrentRecordNothingIsSent) {
  ASSERT_EQ(Run("CHOOSE CHANNEL(12;\"out.bin\")"), 0);
  ASSERT_EQ(Run("SEND RECORD([People])"), 0);
  EXPECT_EQ(test::OK(), 1);
  ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  EXPECT_EQ(ReadFile("out.bin"), "");
}

TEST_F(RecordChannelTest, WithoutATableBothRaiseError5) {
  ASSERT_EQ(Process().defaultTable, 0);
  for (const char* line : {"SEND RECORD", "RECEIVE RECORD"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), kErrNoDefaultTable);
  }
  // The default table stands in for the parameter.
  Process().defaultTable = people_;
  NewPerson("Eve", 5);
  ASSERT_EQ(Run("CHOOSE CHANNEL(12;\"out.bin\")"), 0);
  EXPECT_EQ(Run("SEND RECORD"), 0);
  ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  EXPECT_EQ(ReadFile("out.bin").size(), 4 + ImageOfCurrent().size());
}

// On the serial port the length (of the encoded image) and the image go
// nibble-encoded, and come back the same way.
TEST_F(RecordChannelTest, TheSerialPortCarriesTheRecordInNibbles) {
  NewPerson("Fay", 6);
  const std::string image = ImageOfCurrent();
  test::ScriptedPort port;
  UsePort(&port);
  ASSERT_EQ(Run("SEND RECORD([People])"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(port.written, EncodeNibbles(BE32(UInt32(image.size() * 2))) + EncodeNibbles(image));

  UnloadCurrentRecord(people_);
  for (char byte : port.written) port.arrivals.push_back({0, UInt8(byte)});
  ASSERT_EQ(Run("RECEIVE RECORD([People])"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(Person(), "Fay/6");
}

}  // namespace language::commands::record_channel_test
