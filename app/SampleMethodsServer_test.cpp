// Methods the test writes, built into the sample by the real q7sample, served
// by the real q7server and run with the real q7cli, as a person writing
// methods of their own would: what the run leaves is read back with getvar,
// and what it logs is read from the server's log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"
#include "platform/TextEncoding.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

class SampleMethodsServerTest : public apptest::MethodsServerFixture {
 protected:
  // Generates the sample's tables and users with the methods of the source
  // tree's folder `methods` (beside this file) and serves it.
  void ServeMethodsFolder(const std::string& methods) {
    ASSERT_TRUE(apptest::GenerateFromTestMethods(methods, "q7methods.", &dir_));
    ServeFolder();
  }
};

// Fields named in a method are found when the method is tokenized: read,
// assigned, and reached through a pointer, with no error. (Which record the
// field belongs to is not looked at here: the records' commands come later.)
TEST_F(SampleMethodsServerTest, AMethodReadsAssignsAndPointsToAField) {
  Serve(
      "[Customers]Name:=\"Ada\"\n"
      "<>vName:=[Customers]Name+\"!\"\n"
      "$p:=->[Customers]Name\n"
      "$p->:=\"Bo\"\n"
      "<>vThroughPointer:=$p->+\"?\"\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  for (const char* name : {"<>vName", "<>vThroughPointer"}) {
    const CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_NE(got.out.find("\ntype: text\n"), std::string::npos) << name << ": " << got.out;
  }
}

// The pointer commands, registered at start-up, in a method of the running
// server: a variable's pointer taken apart again, and the default table set
// by SET DEFAULT TABLE answered as a table pointer.
TEST_F(SampleMethodsServerTest, PointerCommandsRunInTheServer) {
  Serve(
      "<>vNil:=IS NIL POINTER(DEFAULT TABLE POINTER)\n"
      "RESOLVE POINTER(VARIABLE POINTER(\"<>vX{3}\");<>vName;<>vIndex;<>vField)\n"
      "SET DEFAULT TABLE([Customers])\n"
      "RESOLVE POINTER(DEFAULT TABLE POINTER;<>vTableName;<>vTable;<>vTableField)\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vNil").substr(0, 5), "true\n");
  // The interprocess prefix as the structure keeps it (Mac Roman).
  EXPECT_EQ(Value("<>vName").substr(0, 6), "\xE2\x97\x8AvX\n");
  EXPECT_EQ(Value("<>vIndex").substr(0, 1), "3");
  EXPECT_EQ(Value("<>vTable").substr(0, 1), "1");
  EXPECT_EQ(Value("<>vTableField").substr(0, 1), "0");
}

// The record commands, registered at start-up, in a method of the running
// server: records created and saved, then walked through (the start-up
// method runs the same method first, so the counts are compared, not
// fixed).
TEST_F(SampleMethodsServerTest, RecordCommandsWalkTheSelectionInTheServer) {
  Serve(
      "CREATE RECORD([Customers])\n"
      "[Customers]Name:=\"Ann\"\n"
      "SAVE RECORD([Customers])\n"
      "<>vNewNumber:=RECORD NUMBER([Customers])\n"
      "CREATE RECORD([Customers])\n"
      "[Customers]Name:=\"Bob\"\n"
      "SAVE RECORD([Customers])\n"
      "ALL RECORDS([Customers])\n"
      "<>vAll:=RECORDS IN SELECTION([Customers])=RECORDS IN TABLE([Customers])\n"
      "LAST RECORD([Customers])\n"
      "<>vLast:=SELECTED RECORD NUMBER([Customers])=RECORDS IN SELECTION([Customers])\n"
      "NEXT RECORD([Customers])\n"
      "<>vEnd:=END OF SELECTION([Customers])\n"
      "<>vLoaded:=IS RECORD LOADED([Customers])\n"
      "FIRST RECORD([Customers])\n"
      "<>vFirst:=[Customers]Name\n"
      "TRUNCATE SELECTION([Customers];1)\n"
      "<>vKept:=RECORDS IN SELECTION([Customers])\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vAll").substr(0, 5), "true\n");
  EXPECT_EQ(Value("<>vLast").substr(0, 5), "true\n");
  EXPECT_EQ(Value("<>vEnd").substr(0, 5), "true\n");
  EXPECT_EQ(Value("<>vLoaded").substr(0, 6), "false\n");
  EXPECT_EQ(Value("<>vFirst").substr(0, 4), "Ann\n");
  EXPECT_EQ(Value("<>vKept").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vNewNumber").substr(0, 2), "2\n") << "the second run's first record";
}

// The variable commands in a method of the running server: a declaration
// and the type it gives, the running method's own name as the call chain
// names it, the error method installed and removed.
TEST_F(SampleMethodsServerTest, VariableCommandsRunInTheServer) {
  Serve(
      "DECLARE REAL(<>vR)\n"
      "<>vType:=TYPE(<>vR)\n"
      "<>vMethod:=CURRENT METHOD NAME\n"
      "SET ERROR METHOD(\"OnErr\")\n"
      "<>vError:=ERROR METHOD NAME\n"
      "SET ERROR METHOD(\"\")\n"
      "<>vNone:=ERROR METHOD NAME+\"|\"\n"
      "<>vCount:=NUMBER OF PARAMETERS\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vType").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vMethod").substr(0, 12), "CountTables\n");
  EXPECT_EQ(Value("<>vError").substr(0, 6), "OnErr\n");
  EXPECT_EQ(Value("<>vNone").substr(0, 2), "|\n");
  EXPECT_EQ(Value("<>vCount").substr(0, 2), "0\n");
}

// The line of a runtime error reaches the UTF-8 log in UTF-8: "<>" is stored
// as the structure's byte for "◊", and the literal holds the structure's
// byte for "é".
TEST_F(SampleMethodsServerTest, ARuntimeErrorLogsTheMethodLineInUtf8) {
  Serve(
      "<>vTableCount:=3\n"
      "<>vBad:=<>vTableCount+\"caf\x8E\"\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_NE(run.out.find("\nended: yes\nerror: "), std::string::npos) << run.out << Log();
  EXPECT_EQ(run.out.find("\nerror: 0\n"), std::string::npos) << run.out;
  EXPECT_TRUE(harness_->server().WaitFor("\u25CAvBad:=\u25CAvTableCount+\"caf\u00E9\"")) << Log();
  // The whole log decodes, so no byte of another character set slipped in.
  const std::string log = Log();
  std::vector<UniChar> units(log.size() + 1);
  SInt32 consumed = 0, produced = 0;
  EXPECT_TRUE(DecodeUTF8(reinterpret_cast<const UInt8*>(log.data()), SInt32(log.size()), &consumed,
                         units.data(), SInt32(units.size()), &produced))
      << "stops at byte " << consumed << ": " << log.substr(size_t(consumed), 80);
}

// Readings of the tokenizer that surprise people who write methods, kept as
// they are since stored methods were tokenized so (docs/writing-methods.md):
// what each leaves when it runs.
TEST_F(SampleMethodsServerTest, TheTrapsOfTheTokenizerRunAsWrittenDown) {
  Serve(
      "x:=5\n"
      "x ?:=7\n"
      "<>vBitSet:=x ?+ 1\n"
      "<>vBitClear:=x ?- 1\n"
      "<>vBitTest:=0x5 ?? 0x0\n"
      // q7sample refuses a misspelt call in a method it stores; a text
      // tokenized as the method runs still reads it so.
      "EXECUTE TEXT(\"<>vMisspelt:=NoSuchMethod (3;4)\")\n"
      "<>vExponent:=1e-3\n"
      "$y:=4\n"
      "<>vLocal:=$y ?+ 1\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  struct {
    const char* name;
    const char* value;
  } const kValues[] = {
      {"<>vBitSet", "8\n"},      // the variable "x ?" (7) plus 1, not x with bit 1 set
      {"<>vBitClear", "6\n"},    // "x ?" minus 1
      {"<>vBitTest", "1280\n"},  // one hexadecimal number, 0x500
      {"<>vMisspelt", "12\n"},   // a variable never set, then its operands: 3 times 4
      {"<>vExponent", "-2\n"},   // 1 minus 3
      {"<>vLocal", "6\n"},       // a local's name stops before "?": 4 with bit 1 set
  };
  for (const auto& v : kValues) EXPECT_EQ(Value(v.name), v.value) << v.name;
}

// The first command families as a person uses them: methods written as texts
// in app/language-commands-methods, built into a database by q7sample
// --methods, run by the server one after the other; what each leaves is read
// back with getvar.
TEST_F(SampleMethodsServerTest, TheFirstCommandFamiliesRunFromAMethodsFolder) {
  ServeMethodsFolder("language-commands-methods");
  for (const char* method : {"Arrays", "NumbersTextsAndNames"}) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  const std::vector<std::pair<std::string, std::string>> left = {
      {"<>vJoined", "30,20,10\n"},
      {"<>vPosition", "2\n"},
      {"<>vSize", "2\n"},
      {"<>vRound", "2.68\n"},
      {"<>vModulo", "-1\n"},
      {"<>vMonth", "2\n"},
      {"<>vReplaced", "bbbba\n"},
      {"<>vSubstring", "cde\n"},
      {"<>vPointedName", "\xE2\x97\x8AvX\n"},  // the interprocess prefix, in UTF-8
      {"<>vType", "18\n"},
      {"<>vMethod", "NumbersTextsAndNames\n"},
      // Display formats read their characters from the application's
      // resources at start-up: without them the format comes back as text.
      {"<>vFormatted", "(1,234.50)\n"},
      {"<>vPadded", "0042\n"},
  };
  for (const auto& [name, value] : left) {
    const std::string got = Value(name);
    EXPECT_EQ(got.substr(0, value.size()), value) << name << ": " << got;
  }

  // A language error ends the method and is named by q7cli; the array it
  // was given is as it was.
  const CliOutcome failed = Cli({"run", "DeleteElementZero"});
  EXPECT_EQ(failed.exit, 1) << failed.out;
  EXPECT_NE(failed.err.find("language error 53"), std::string::npos) << failed.err;
  const CliOutcome after = Cli({"run", "SizeOfKept"});
  EXPECT_EQ(after.exit, 0) << after.err << Log();
  EXPECT_EQ(Value("<>vKeptSize").substr(0, 2), "3\n");

  // An error method that removes itself handles the first error only: the
  // second ends the method with its error.
  const CliOutcome second = Cli({"run", "ErrorMethodRemovesItself"});
  EXPECT_EQ(second.exit, 1) << second.out << Log();
  EXPECT_NE(second.err.find("language error"), std::string::npos) << second.err;
  EXPECT_EQ(Value("<>vHandled").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vAfterFirst").substr(0, 2), "1\n");
  const CliOutcome after2 = Cli({"getvar", "1", "<>vAfterSecond"});
  EXPECT_NE(after2.out.find("\ntype: undefined\n"), std::string::npos)
      << "the line after the second error ran: " << after2.out << after2.err;

  // Print options and printers over the server's one virtual printer: its
  // name, its one paper, a PDF destination in the database's folder read
  // back, and an unknown printer refused with OK 0.
  const CliOutcome printing = Cli({"run", "PrintOptions"});
  EXPECT_EQ(printing.exit, 0) << printing.err << Log();
  EXPECT_NE(printing.out.find("\nended: yes\nerror: 0\n"), std::string::npos)
      << printing.out << Log();
  const std::vector<std::pair<std::string, std::string>> printed = {
      {"<>vPrinterListOK", "1\n"},
      {"<>vPrinters", "1:Q7 Server Printer\n"},
      {"<>vPaperListOK", "1\n"},
      {"<>vPapers", "1:US Letter 612x792\n"},
      {"<>vSetDestinationOK", "1\n"},
      {"<>vGetDestinationOK", "1\n"},
      {"<>vKind", "3\n"},
      {"<>vUnknownPrinterOK", "0\n"},
      {"<>vCurrent", "Q7 Server Printer\n"},
  };
  for (const auto& [name, value] : printed) {
    const std::string got = Value(name);
    EXPECT_EQ(got.substr(0, value.size()), value) << name << ": " << got;
  }
  const std::string path = Value("<>vPath");
  const std::string folder = std::filesystem::path(harness_->folder()).filename().string();
  EXPECT_NE(path.find(":" + folder + ":Printed options.pdf\n"), std::string::npos) << path;
  EXPECT_FALSE(std::filesystem::exists(harness_->folder() + "/Printed options.pdf"))
      << "a destination is only where the next job goes";
}

// The query and sorting commands in a method of the running server: a count
// sent to a variable, a sort, and a value of the wrong kind stopping the
// method with error 54.
TEST_F(SampleMethodsServerTest, QueryAndSortCommandsRunInTheServer) {
  Serve(
      "<>vCount:=-1\n"
      "SET QUERY DESTINATION(3;<>vCount)\n"
      "QUERY([Customers];[Customers]ID;>=;0)\n"
      "SET QUERY DESTINATION(0)\n"
      "QUERY BY FORMULA([Customers];[Customers]Credit>5)\n"
      "ORDER BY([Customers]Name;[Customers]ID;<)\n"
      "ORDER BY FORMULA([Customers];[Customers]Credit+1;>)\n"
      "<>vSorted:=1\n"
      "QUERY([Customers];[Customers]Since;=;True)\n"
      "<>vAfter:=1\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_NE(run.out.find("\nerror: 54\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vCount").substr(0, 2), "0\n");
  EXPECT_EQ(Value("<>vSorted").substr(0, 2), "1\n");
  EXPECT_EQ(Cli({"getvar", "1", "<>vAfter"}).out.find("value: 1"), std::string::npos);
}

// The record commands as a person uses them: records created, found,
// sorted, summed and related by methods written in
// app/record-commands-methods, built by q7sample --methods and run by the
// server; q7cli counts what they stored.
TEST_F(SampleMethodsServerTest, RecordCommandsRunFromAMethodsFolder) {
  ServeMethodsFolder("record-commands-methods");
  for (const char* method : {"CreateCustomers", "QueryAndSum", "RelatedCredit"}) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  const CliOutcome counted = Cli({"count", "Customers"});
  EXPECT_NE(counted.out.find("records: 5\n"), std::string::npos) << counted.out << counted.err;
  const std::vector<std::pair<std::string, std::string>> left = {
      {"<>vFound", "3\n"}, {"<>vIDs", "5,4,3\n"}, {"<>vRecords", "3\n"},
      {"<>vSum", "120\n"}, {"<>vByIndex", "1\n"}, {"<>vRelatedCredit", "40\n"},
  };
  for (const auto& [name, value] : left) {
    const std::string got = Value(name);
    EXPECT_EQ(got.substr(0, value.size()), value) << name << ": " << got;
  }

  // A date compared with a boolean ends the method with error 54, named by
  // q7cli, and stores nothing.
  const CliOutcome bad = Cli({"run", "QueryADateWithABoolean"});
  EXPECT_EQ(bad.exit, 1) << bad.out;
  EXPECT_NE(bad.err.find("language error 54"), std::string::npos) << bad.err;
  EXPECT_NE(Cli({"count", "Customers"}).out.find("records: 5\n"), std::string::npos);
}

// Documents, folders and sets through documents, as methods name them: by
// paths relative to the database folder, where the test finds what they made.
TEST_F(SampleMethodsServerTest, FileAndSetCommandsRunFromAMethodsFolder) {
  ServeMethodsFolder("file-commands-methods");
  const auto runs = [&](const char* method) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  };
  runs("FilesAndFolders");
  const std::string out = harness_->folder() + "/Out";
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/a.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/b.txt"));
  runs("DeleteTheCopy");
  EXPECT_FALSE(std::filesystem::exists(out + "/b.txt"));
  runs("SetsThroughADocument");
  EXPECT_TRUE(std::filesystem::is_regular_file(harness_->folder() + "/rest.set"));
  runs("ComputerAndTemporaryFolder");
  const std::vector<std::pair<std::string, std::string>> left = {
      {"<>vNames", "a.txt,b.txt\n"}, {"<>vFolderType", "0\n"}, {"<>vFileType", "1\n"},
      {"<>vCopyType", "-43\n"},      {"<>vDifference", "3\n"}, {"<>vLoaded", "3\n"},
  };
  for (const auto& [name, value] : left) {
    const std::string got = Value(name);
    EXPECT_EQ(got.substr(0, value.size()), value) << name << ": " << got;
  }
  EXPECT_GT(Value("<>vComputer").size(), 1u);
  const std::string temporary = Value("<>vTemporary");
  EXPECT_GE(temporary.size(), 3u);
  EXPECT_EQ(temporary.substr(temporary.size() - 2), ":\n") << temporary;

  // A folder that still holds a document is not deleted: the method ends
  // with the file system's -47, named by q7cli, and the folder stays.
  const CliOutcome refused = Cli({"run", "DeleteAFolderThatHoldsADocument"});
  EXPECT_EQ(refused.exit, 1) << refused.out;
  EXPECT_NE(refused.err.find("-47"), std::string::npos) << refused.err;
  EXPECT_TRUE(std::filesystem::is_directory(out));
}

// BLOBs, resource files and pictures as methods use them: compressed and
// expanded in place, variables kept in a document, a text kept in a
// resource file of the method's own, a PNG read from the database folder.
TEST_F(SampleMethodsServerTest, BlobResourceAndPictureCommandsRunFromAMethodsFolder) {
  ServeMethodsFolder("blob-commands-methods");
  // A 3 x 2 PNG of red, green and blue pixels.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12,
      0x16, 0xF1, 0x4D, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
      0xCF, 0xC0, 0xC0, 0x00, 0xC1, 0x70, 0x16, 0x00, 0x3B, 0xD8, 0x05, 0xFB, 0xDE, 0x10, 0x37,
      0x65, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::ofstream(harness_->folder() + "/small.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  for (const char* method :
       {"CompressAText", "VariablesThroughADocument", "TextResourceFile", "PictureFromAFile"}) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(harness_->folder() + "/v.blob"));
  EXPECT_TRUE(std::filesystem::is_regular_file(harness_->folder() + "/r.rsrc"));
  const std::vector<std::pair<std::string, double>> numbers = {
      {"<>vBefore", 100000}, {"<>vMethod", 1}, {"<>vExpanded", 100000},
      {"<>vWidth", 3},       {"<>vHeight", 2},
  };
  for (const auto& [name, value] : numbers) {
    const std::string got = Value(name);
    EXPECT_EQ(std::strtod(got.c_str(), nullptr), value) << name << ": " << got;
  }
  const std::vector<std::pair<std::string, std::string>> left = {
      {"<>vSame", "true\n"},
      {"<>vWords", "alpha,beta,gamma\n"},
      {"<>vResource", "kept in a resource\n"},
  };
  for (const auto& [name, value] : left) {
    const std::string got = Value(name);
    EXPECT_EQ(got.substr(0, value.size()), value) << name << ": " << got;
  }
  const std::string after = Value("<>vAfter");
  EXPECT_LT(std::strtod(after.c_str(), nullptr), 100000) << "compression left " << after;

  // Expanding a BLOB that was never compressed ends the method with -10600.
  const CliOutcome refused = Cli({"run", "ExpandAPlainBlob"});
  EXPECT_EQ(refused.exit, 1) << refused.out;
  EXPECT_NE(refused.err.find("-10600"), std::string::npos) << refused.err;
}

// Windows, screens, fonts and dialogs as methods use them in the server: a
// window opened by a method's process belongs to it and goes with it, the
// daemon cancels a confirmation, and closing a window that is not on top
// stops the method. The server links the runtime explorer and the comment
// editor, yet no request opens either: the Database Properties dialog a
// method asks for is one question of the log, answered cancelled, and the
// explorer's key posted by a method reaches processes' queues, never the
// console's key routing that opens it. SIGTERM then ends the server
// cleanly (with nothing leaked, under the sanitizers).
TEST_F(SampleMethodsServerTest, WindowScreenAndDialogCommandsRunFromAMethodsFolder) {
  ServeMethodsFolder("window-commands-methods");
  const auto runs = [&](const char* method) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  };
  const auto number = [&](const char* name) {
    const std::string got = Value(name);
    return std::strtod(got.c_str(), nullptr);
  };
  runs("OpenAWindow");
  EXPECT_EQ(number("<>vWindows"), 1);
  EXPECT_EQ(number("<>vOwner"), number("<>vProcess"));
  EXPECT_GT(number("<>vProcess"), 0);
  // The first method's process ended, and its window with it.
  runs("CountWindows");
  EXPECT_EQ(number("<>vWindowsLater"), 0);

  runs("ScreenAndFonts");
  EXPECT_EQ(number("<>vScreenWidth"), 1024);
  EXPECT_EQ(Value("<>vRoundTrip").substr(0, 5), "true\n");
  EXPECT_EQ(Value("<>vFontBack").substr(0, 5), "true\n");

  // Nobody can agree on the server's behalf: the confirmation is asked, and
  // cancelled.
  runs("AskToConfirm");
  EXPECT_EQ(number("<>vConfirmed"), 0);
  EXPECT_TRUE(
      harness_->server().WaitFor("(doconfirm): Delete every record? / OK / Cancel -> cancelled"))
      << Log();

  // Closing the lower of two windows is refused with language error 69;
  // both were open until then, and the method stops there.
  const CliOutcome refused = Cli({"run", "CloseTheLowerWindow"});
  EXPECT_EQ(refused.exit, 1) << refused.out;
  EXPECT_NE(refused.err.find("69"), std::string::npos) << refused.err;
  EXPECT_EQ(number("<>vBeforeClose"), 2);
  EXPECT_EQ(number("<>vAfterClose"), 0) << "the method went on after the error";

  runs("AskForProperties");
  EXPECT_EQ(number("<>vPropertiesOK"), 0);
  EXPECT_TRUE(harness_->server().WaitFor(
      "dialog (Database Properties): the Database Properties dialog, page 1 -> cancelled"))
      << Log();
  runs("PressTheExplorerKey");
  EXPECT_EQ(number("<>vExplorerAfterKey"), 0);
  runs("FindTheExplorer");
  EXPECT_EQ(number("<>vExplorer"), 0);
  EXPECT_EQ(Log().find("Runtime Explorer"), std::string::npos) << Log();

  harness_->server().Signal(SIGTERM);
  EXPECT_EQ(harness_->server().Exit(), 0) << Log();
  EXPECT_NE(Log().find("stopped (exit 0)"), std::string::npos) << Log();
  harness_.reset();
}

}  // namespace
