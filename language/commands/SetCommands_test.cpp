#include "language/commands/SetCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/index/sets/VUserSet.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

std::string gSetStructurePath;

const UInt8* SetNameP(const std::string& name) {
  static Str255 buffer;
  buffer[0] = UInt8(name.size());
  std::memcpy(buffer + 1, name.data(), name.size());
  return buffer;
}

// A set document's bytes: position, count, then the bitmap bytes as given.
std::string SetDocument(SInt32 position, SInt32 bits, const std::vector<UInt8>& bitmap) {
  std::string out(8, '\0');
  for (int i = 0; i < 4; ++i) {
    out[size_t(i)] = char(UInt32(position) >> (24 - 8 * i));
    out[size_t(4 + i)] = char(UInt32(bits) >> (24 - 8 * i));
  }
  out.append(bitmap.begin(), bitmap.end());
  return out;
}

// [Customers] with `records` records (0 to records - 1), all selected, none
// current; the database folder is a scratch folder.
class SetCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    folder_ = platform::test::MakeTempFolder("q7sets.");
    ASSERT_FALSE(folder_.empty());
    platform::sim::ResetFileHooks();
    gSetStructurePath = folder_ + "/Base.Q7S";
    std::ofstream(gSetStructurePath) << "structure";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gSetStructurePath};
      return true;
    };
    customers_ = AppendTestTable(recordtest::SixFieldTable(0), "Customers");
    test::StartPackCommands();
    forks_ = platform::OpenForkCount();
  }
  void TearDown() override {
    EXPECT_EQ(platform::OpenForkCount(), forks_) << "a command left a document open";
    IgnoreError(CancelTransaction(), "a case may leave its transaction open");
    RemoveTransactionLayer();
    platform::sim::ResetFileHooks();
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    StopEngineAndLanguage();
    platform::test::RemoveTempFolder(folder_);
  }

  void MakeRecords(SInt32 records) {
    for (SInt32 i = 0; i < records; ++i) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, customers_), noErr);
      ASSERT_EQ(SaveNewRecord(customers_), noErr);
    }
    SelectAllRecords(customers_);
    UnloadCurrentRecord(customers_);
  }
  SInt16 Run(const std::string& text) { return test::RunPackLine(text, &frame_); }
  // Runs the line with OK at 7 first; answers the language error.
  SInt16 RunForOK(const std::string& text) {
    ProcessOKValue() = 7;
    return Run(text);
  }

  // Every bit set in the set's bitmap, past its count too; empty when the
  // set does not exist.
  std::vector<SInt32> Members(const std::string& name) {
    std::vector<SInt32> out;
    Handle set = FindNamedSet(SetNameP(name));
    if (set == nullptr) return out;
    const SInt32 bytes = SInt32(GetHandleSize(set)) - kNamedSetHeadSize;
    const UInt8* bits = reinterpret_cast<const UInt8*>(*set) + kNamedSetHeadSize;
    for (SInt32 i = 0; i < bytes * 8; ++i)
      if (bits[i / 8] & (1 << (i % 8))) out.push_back(i);
    return out;
  }
  SInt32 BitCount(const std::string& name) {
    Handle set = FindNamedSet(SetNameP(name));
    return set != nullptr ? NamedSetBitCount(set) : -1;
  }

  std::string DocumentText() { return language::test::TextOf(Get("DOCUMENT")); }

  std::string Posix(const std::string& name) const { return folder_ + "/" + name; }
  void WriteDoc(const std::string& name, const std::string& bytes) const {
    std::ofstream(Posix(name), std::ios::binary) << bytes;
  }
  std::string ReadDoc(const std::string& name) const {
    std::ifstream in(Posix(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string folder_;
  SInt16 customers_ = 0;
  SInt32 forks_ = 0;
};

std::vector<SInt32> Range(SInt32 from, SInt32 to) {
  std::vector<SInt32> out;
  for (SInt32 i = from; i < to; ++i) out.push_back(i);
  return out;
}

// --- Set documents.

// Bytes the program reads are the ones it writes: a document loaded and
// saved again comes out byte for byte, also over an older, longer document,
// and holds its type and creator.
TEST_F(SetCommandsTest, SavingWritesTheDocumentFormatFromOffsetZero) {
  MakeRecords(10);
  // Position 2; records 0, 2, 5, 7 and 9 (N = 10: 10 / 8 + 2 bitmap bytes).
  const std::string golden = SetDocument(2, 10, {0xA5, 0x02, 0x00});
  WriteDoc("in.set", golden);
  WriteDoc("old.set", std::string(100, 'x'));
  ASSERT_EQ(RunForOK(R"(LOAD SET([Customers];"s";"in.set"))"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Members("s"), (std::vector<SInt32>{0, 2, 5, 7, 9}));
  EXPECT_EQ(DocumentText(), "in.set");
  ASSERT_EQ(Run(R"(n:=RECORDS IN SET("s"))"), 0);
  EXPECT_EQ(Get("n").real, 5);

  for (const char* doc : {"new.set", "old.set", ":new2.set"}) {
    SCOPED_TRACE(doc);
    ASSERT_EQ(RunForOK(std::string(R"(SAVE SET("s";")") + doc + R"("))"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(ReadDoc(doc[0] == ':' ? doc + 1 : doc), golden);
    EXPECT_EQ(DocumentText(), doc);
  }
  FSRef ref{Posix("new.set")};
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_EQ(info.fileType, kSetDocumentType);
  EXPECT_EQ(info.fileCreator, shell::kApplicationCreator);
}

// A document saved for a table of one size and loaded when the table holds
// another: the bits of the records both know come from the file, every
// other bit stays clear (past the count too), and the set counts the
// table's records. A count the file does not back is a read error.
TEST_F(SetCommandsTest, LoadingFitsTheDocumentToTheTable) {
  MakeRecords(20);
  const std::vector<UInt8> ones(9, 0xFF);
  struct Case {
    const char* what;
    std::string bytes;
    SInt16 error;  // the language error left (file error 31's code)
    std::vector<SInt32> members;
    SInt32 bits;
  } cases[] = {
      {"saved for fewer records, N not a multiple of 8", SetDocument(0, 12, {0xFF, 0xFF, 0xFF}), 0,
       Range(0, 12), 20},
      {"saved for more records", SetDocument(0, 60, ones), 0, Range(0, 20), 20},
      {"saved for as many", SetDocument(0, 20, {0x01, 0x00, 0x08, 0x00}), 0, {0, 19}, 20},
      {"negative count", SetDocument(0, -8, ones), eofErr, {}, 0},
      {"count beyond the file", SetDocument(0, 40, {0xFF, 0xFF, 0xFF}), eofErr, {}, 0},
      {"no head", std::string("\0\0\0\0\0", 5), eofErr, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run(R"(CREATE SET([Customers];"s"))"), 0);
    WriteDoc("d.set", c.bytes);
    EXPECT_EQ(RunForOK(R"(LOAD SET([Customers];"s";"d.set"))"), c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
    EXPECT_EQ(Members("s"), c.members);
    EXPECT_EQ(BitCount("s"), c.bits);
    ASSERT_EQ(Run(R"(n:=RECORDS IN SET("s"))"), 0);
    EXPECT_EQ(Get("n").real, double(c.members.size()));
  }
}

// What ends a set document command without a file error: no set, no
// document named, a document that cannot be opened (its error stays in
// LastFileError); what raises one: a folder that is missing, a failed
// write.
TEST_F(SetCommandsTest, SetDocumentFailures) {
  MakeRecords(3);
  ASSERT_EQ(Run(R"(CREATE SET([Customers];"s"))"), 0);
  struct Case {
    const char* line;
    SInt16 error;
    SInt32 ok;
    bool failWrite = false;
  } cases[] = {
      {R"(SAVE SET("missing";"a.set"))", 0, 0},
      {R"(SAVE SET("s";""))", 0, 0},
      {R"(LOAD SET([Customers];"s";""))", 0, 0},
      {R"(LOAD SET([Customers];"s";"nothing.set"))", 0, 0},
      {R"(SAVE SET("s";":Nowhere:a.set"))", fnfErr, 0},
      {R"(SAVE SET("s";"w.set"))", ioErr, 0, true},
      {R"(LOAD SET("s";"a.set"))", kErrNoDefaultTable, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.failWrite) platform::sim::FailFileIOAfter(1, 2);
    Put("DOCUMENT", language::test::MakeText("before"));
    EXPECT_EQ(RunForOK(c.line), c.error);
    platform::sim::FailFileIOAfter(0);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    if (std::string(c.line).find(R"("")") != std::string::npos) {
      EXPECT_EQ(DocumentText(), "");
    }
  }
  // Called directly: the statement runner's own calls reset LastFileError
  // after the command.
  for (const char* document : {"nothing.set", ":Nowhere:a.set"}) {
    SCOPED_TRACE(document);
    CommandParam table = language::test::TableParam(customers_);
    LangValue name = language::test::MakeText("s");
    LangValue path = language::test::MakeText(document);
    LangValue result;
    std::vector<CommandSlot> slots = {&table, &name, &path};
    LastFileError() = noErr;
    ProcessOKValue() = 7;
    EXPECT_EQ(test::CallRegisteredRoutine(185, slots, &result, &frame_), 0);
    EXPECT_EQ(LastFileError(), fnfErr);
    EXPECT_EQ(ProcessOKValue(), 0);
    DisposeValue(&name);
    DisposeValue(&path);
  }
  EXPECT_FALSE(std::filesystem::exists(Posix("a.set")));

  // A save over an older document that stops mid-write leaves the old one
  // whole, and no copy.
  WriteDoc("old.set", "old bytes");
  platform::sim::StopWritingAfterBytes(4);
  EXPECT_EQ(RunForOK(R"(SAVE SET("s";"old.set"))"), ioErr);
  platform::sim::StopWritingAfterBytes(-1);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(ReadDoc("old.set"), "old bytes");
  EXPECT_FALSE(std::filesystem::exists(Posix("old.set.saving")));
}

// A saved set survives a power cut as soon as the command answered OK 1,
// in a new document (bytes and name synced) and over an older one.
TEST_F(SetCommandsTest, ASavedSetSurvivesAPowerCut) {
  MakeRecords(9);
  ASSERT_EQ(Run(R"(CREATE SET([Customers];"s"))"), 0);
  WriteDoc("old.set", std::string(40, 'x'));
  platform::sim::TrackUnsyncedChanges(true);
  for (const char* document : {"p.set", "old.set"}) {
    SCOPED_TRACE(document);
    ASSERT_EQ(RunForOK(std::string(R"(SAVE SET("s";")") + document + R"("))"), 0);
    ASSERT_EQ(ProcessOKValue(), 1);
  }
  platform::sim::SimulatePowerLoss(7);
  for (const char* document : {"p.set", "old.set"})
    EXPECT_EQ(ReadDoc(document), SetDocument(0, 9, {0xFF, 0x01, 0x00})) << document;
}

// --- The set commands.

// Making, combining, copying, counting and clearing sets by their names.
TEST_F(SetCommandsTest, SetsAreMadeCombinedCopiedAndCleared) {
  MakeRecords(6);
  ASSERT_EQ(Run(R"(CREATE SET([Customers];"all"))"), 0);
  ASSERT_EQ(Run(R"(CREATE EMPTY SET([Customers];"some"))"), 0);
  EXPECT_EQ(BitCount("some"), 6);
  for (const SInt32 position : {1, 4}) {
    GetTableState(customers_)->position = position;  // no current record
    ASSERT_EQ(Run(R"(ADD TO SET([Customers];"some"))"), 0);
  }
  ASSERT_EQ(GotoRecord(3, customers_), noErr);
  ASSERT_EQ(Run(R"(ADD TO SET([Customers];"some"))"), 0);
  ASSERT_EQ(Run(R"(REMOVE FROM SET([Customers];"some"))"), 0);
  ASSERT_EQ(Run(R"(ADD TO SET([Customers]))"), 39) << "no UserSet yet";
  struct Case {
    const char* line;
    const char* set;
    std::vector<SInt32> members;
  } cases[] = {
      {R"(INTERSECTION("all";"some";"r"))", "r", {1, 4}},
      {R"(UNION("some";"some";"r"))", "r", {1, 4}},
      {R"(DIFFERENCE("all";"some";"r"))", "r", {0, 2, 3, 5}},
      {R"(COPY SET("r";"UserSet"))", "UserSet", {0, 2, 3, 5}},
      {R"(CLEAR SET)", "UserSet", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Members(c.set), c.members);
  }
  EXPECT_EQ(FindNamedSet(SetNameP("UserSet")), nullptr);
  EXPECT_NE(FindNamedSet(SetNameP("r")), nullptr);
  ASSERT_EQ(Run(R"(n:=RECORDS IN SET("r"))"), 0);
  EXPECT_EQ(Get("n").real, 4);
  ASSERT_EQ(Run(R"(n:=RECORDS IN SET("missing"))"), 0);
  EXPECT_EQ(Get("n").real, 0);
}

// What the current record has to do with a set: the test of IS IN SET (a
// missing set raises 39, left cleared), and USE SET, which makes the
// record at the stored position current or unloads when there is none.
TEST_F(SetCommandsTest, CurrentRecordAndUsingASetAsTheSelection) {
  MakeRecords(5);
  ASSERT_EQ(GotoRecord(2, customers_), noErr);
  ASSERT_EQ(Run(R"(CREATE EMPTY SET([Customers];"s"))"), 0);
  ASSERT_EQ(Run(R"(ADD TO SET([Customers];"s"))"), 0);
  ASSERT_EQ(Run(R"(b:=IS IN SET("s"))"), 0);
  EXPECT_TRUE(Get("b").boolean);
  ASSERT_EQ(GotoRecord(3, customers_), noErr);
  ASSERT_EQ(Run(R"(b:=IS IN SET("s"))"), 0);
  EXPECT_FALSE(Get("b").boolean);
  EXPECT_EQ(Run(R"(b:=IS IN SET("missing"))"), 39);
  EXPECT_EQ(LastFileError(), noErr);

  // A set of every record; its stored position is set by hand.
  ASSERT_EQ(Run(R"(CREATE SET([Customers];"all"))"), 0);
  Handle all = FindNamedSet(SetNameP("all"));
  ASSERT_NE(all, nullptr);
  struct Case {
    const char* what;
    SInt32 position;
    SInt32 current;  // -1: unloaded
  } cases[] = {{"inside", 1, 1}, {"beyond the selection", 5, -1}, {"none", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::WriteBE32(reinterpret_cast<UInt8*>(*all) + kNamedSetPosition, UInt32(c.position));
    ASSERT_EQ(GotoRecord(4, customers_), noErr);
    ASSERT_EQ(Run(R"(USE SET("all"))"), 0);
    EXPECT_EQ(SelectionCount(customers_), 5);
    EXPECT_EQ(GetTableState(customers_)->position, c.position);
    EXPECT_EQ(GetTableState(customers_)->currentRecord, c.current);
  }
  EXPECT_EQ(Run(R"(USE SET("missing"))"), 39);

  // A record made in the running transaction goes to the set's transaction
  // copy, by its number in the transaction.
  InstallTransactionLayer();
  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, customers_), noErr);
  ASSERT_EQ(SaveNewRecord(customers_), noErr);
  ASSERT_EQ(Run(R"(ADD TO SET([Customers];"s"))"), 0);
  EXPECT_EQ(Members("s"), (std::vector<SInt32>{2}));
  Handle copy = TransactionSetCopy(SetNameP("s"), false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(reinterpret_cast<const UInt8*>(*copy)[kNamedSetHeadSize] & 1, 1);
  ASSERT_EQ(Run(R"(n:=RECORDS IN SET("s"))"), 0);
  EXPECT_EQ(Get("n").real, 2);
}

// The commands of one table raise 5 when none is given and the process has
// no default table; 902 with the set alone has no list form and answers
// OK 0; with a table it copies the highlighted records.
TEST_F(SetCommandsTest, TablesOfTheCommands) {
  MakeRecords(4);
  for (const char* line : {R"(CREATE SET("s"))", R"(ADD TO SET("s"))", R"(CREATE EMPTY SET("s"))",
                           R"(REMOVE FROM SET("s"))", R"(LOAD SET("s";"x.set"))"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), kErrNoDefaultTable);
  }
  VUserSet* highlighted = GetUserSet(customers_);
  ASSERT_NE(highlighted, nullptr);
  ASSERT_EQ(highlighted->Add(1), noErr);
  ASSERT_EQ(highlighted->Add(3), noErr);
  ASSERT_EQ(RunForOK(R"(COPY HIGHLIGHTED RECORDS TO SET("h"))"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(FindNamedSet(SetNameP("h")), nullptr);
  ASSERT_EQ(RunForOK(R"(COPY HIGHLIGHTED RECORDS TO SET([Customers];"h"))"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Members("h"), (std::vector<SInt32>{1, 3}));
  ReleaseTableUserSet(*GetTableState(customers_));  // the server's table-state release does it
}

}  // namespace
}  // namespace language::commands
