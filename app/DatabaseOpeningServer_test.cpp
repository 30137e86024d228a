// The running server's checks of the structure it opens: each refusal is
// said once, with its text, and ends the run; the settings decide the
// questions (a structure to confirm before use, an older structure's
// upgrade, which the opening process's Designer token allows).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CreatedDatabaseForTests.h"
#include "app/DatabaseCreationServices.h"
#include "app/DatabaseFiles.h"
#include "app/DatabaseOpening.h"
#include "app/LanguageServices.h"
#include "app/OpeningProcessForTests.h"
#include "app/ResetForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/LangValue.h"
#include "language/core/TextDelimiters.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace {

using Bytes = std::vector<UInt8>;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DatabaseOpeningServerTest : public apptest::CreatedDatabaseFixture {
 protected:
  void SetUp() override {
    CreatedDatabaseFixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directory(dir_ + "/made");
    CreateDatabase(FSRef{dir_ + "/made/Shop"});
    ASSERT_EQ(LastFileError(), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    CloseCreatedDatabase();
    OpenTableStructures().Clear();
  }
  void TearDown() override {
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    StructurePairingServices() = PairingServices{};
    CreatedDatabaseFixture::TearDown();
  }
  // A copy of the made database in a folder of its own, its structure
  // changed by `change` (run with the structure current). The structure's
  // path.
  std::string Copy(const std::string& name, const std::function<void()>& change) {
    namespace fs = std::filesystem;
    const std::string folder = dir_ + "/" + name;
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(dir_ + "/made"))
      fs::copy(entry.path(), folder + "/" + entry.path().filename().string());
    const std::string structure = folder + "/Shop.Q7B";
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
    EXPECT_GT(ref, 0);
    if (ref <= 0) return structure;
    change();
    EXPECT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    return structure;
  }
  static void Put(ResType type, SInt16 id, const Bytes& bytes) {
    RemovePseudoResourceById(type, id, true);
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, type, id);
  }
  static void SetPrefsByte(size_t offset, UInt8 value) {
    Handle prefs = Get1PseudoResource('PRQ7', 0);
    ASSERT_NE(prefs, nullptr);
    (*prefs)[offset] = char(value);
    ChangedPseudoResource(prefs);
  }
  static Bytes Prefs(const std::string& structure) {
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), true);
    if (ref <= 0) return {};
    Handle h = Get1PseudoResource('PRQ7', 0);
    Bytes b = h ? Bytes(*h, *h + GetHandleSize(h)) : Bytes{};
    ClosePseudoResFile(ref, false);
    return b;
  }
  std::string Settings(const std::string& text) {
    const std::string path = dir_ + "/q7server.conf";
    std::ofstream(path, std::ios::trunc) << text;
    chmod(path.c_str(), 0600);
    return path;
  }
};

TEST_F(DatabaseOpeningServerTest, EachRefusalIsSaidOnceAndEndsTheRun) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* said;  // the words the log holds exactly once
  } cases[] = {
      {"version range",
       [] {
         Put('VEQ7', 128, {0x09, 0x00, 0x0A, 0x00});
       },
       "not allowed to open the structure"},
      {"protected", [] { Put('CPRO', 0, {}); }, "is protected"},
      {"old writer",
       [] {
         Put('XXQ7', 256, {0x06, 0x80});
       },
       "a version too old"},
      {"signature", [] { SetPrefsByte(kPrSignature + 1, 0); }, "are damaged (error -9989)"},
      {"confirm before use", [] { SetPrefsByte(kPrOptions3, 0x10); },
       "must be confirmed before its first use"},
  };
  const std::string settings = Settings("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string structure = Copy(c.name, c.change);
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_EQ(Occurrences(server.output(), c.said), 1u) << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
  }
}

TEST_F(DatabaseOpeningServerTest, TheSettingsAcceptAStructureToConfirmAndAnUpgrade) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* settings;
    UInt8 byte;  // the 'PRQ7' 0 byte the opening changed
    UInt8 before;
    UInt8 after;
  } cases[] = {
      {"confirmed", [] { SetPrefsByte(kPrOptions3, 0x10); }, "confirm-structure = yes\n",
       kPrOptions3, 0x10, 0x00},
      {"upgraded", [] { SetPrefsByte(kPrFormatVersion, 12); }, "upgrade-structure = yes\n",
       kPrFormatVersion, 12, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string structure = Copy(c.name, c.change);
    ASSERT_EQ(Prefs(structure).at(c.byte), c.before);
    {
      apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", Settings(c.settings)}});
      ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
      EXPECT_EQ(server.Stop(), 0) << server.output();
    }
    EXPECT_EQ(Prefs(structure).at(c.byte), c.after);
    // The next run, with nothing allowed, asks nothing more.
    apptest::ServerChild again({structure}, {{"Q7SERVER_CONF", Settings("")}});
    ASSERT_TRUE(again.WaitFor("serving " + structure)) << again.output();
    EXPECT_EQ(again.Stop(), 0) << again.output();
    EXPECT_EQ(again.output().find("STR# 400"), std::string::npos) << again.output();
  }
}

// A structure opens only with its resource file beside it and only when it
// is of the current kind; each refusal is said once, with the file's name.
TEST_F(DatabaseOpeningServerTest, TheStructureNeedsItsResourceFileAndTheCurrentKind) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> change;
    std::vector<const char*> said;  // each exactly once in the log
  } cases[] = {
      {"no resource file",
       [](const std::string& folder) { fs::remove(folder + "/Shop.RSR"); },
       {"the resource file ", "File: Shop.RSR"}},
      {"older kind",
       [](const std::string& folder) {
         // 'DDUU', one type of one 16-byte entry: 2 + 6 + 16 bytes of list.
         Bytes older(128, 0);
         const Bytes header{'D', 'D', 'U', 'U', 0, 0, 0, 128, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 24};
         std::copy(header.begin(), header.end(), older.begin());
         older[65] = 1;
         older[67] = 1;
         std::ofstream(folder + "/Shop.Q7B", std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(older.data()), std::streamsize(older.size()));
       },
       // Converted only when the settings agree: here they do not.
       {"is of an older kind and is not opened", "set convert-structure = yes"}},
      {"protected",
       [](const std::string& folder) {
         const SInt16 ref =
             OpenPseudoResFile(platform::ColonPathFromPosix(folder + "/Shop.Q7B"), false);
         ASSERT_GT(ref, 0);
         Put('CPRO', 0, {});
         ClosePseudoResFile(ref, true);
       },
       {"is protected", "The database cannot be opened."}},
  };
  const std::string settings = Settings("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string structure = Copy(c.name, [] {});
    c.change(fs::path(structure).parent_path().string());
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    for (const char* said : c.said)
      EXPECT_EQ(Occurrences(server.output(), said), 1u) << said << "\n" << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
  }
}

// The database's own settings reach the running server: the temporary
// folder it names takes the temporary files, and the comparison mode it
// asks for is the one its index keys are recorded with afterwards.
TEST_F(DatabaseOpeningServerTest, TheRunningServerUsesTheDatabasesSettings) {
  const std::string scratch = dir_ + "/scratch";
  std::filesystem::create_directory(scratch);
  static std::string sScratch;
  sScratch = platform::ColonPathFromPosix(scratch);
  const std::string structure = Copy("settings", [] {
    Put('tmpm', -1, {0, 0, 0, 1});
    Bytes path{UInt8(sScratch.size())};
    path.insert(path.end(), sScratch.begin(), sScratch.end());
    Put('tmpf', -1, path);
    Put('cmps', -1, {0, 0, 0, 0});
    Put('cmps', -2, {0, 0, 0, 130});
  });
  {
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", Settings("")}});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_EQ(Occurrences(server.output(), "temporary files go to " + scratch), 1u)
        << server.output();
  }
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), true);
  ASSERT_GT(ref, 0);
  Handle mode = GetPseudoResource('cmps', -1, true);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(Bytes(*mode, *mode + GetHandleSize(mode)), (Bytes{0, 0, 0, 130}));
  ClosePseudoResFile(ref, false);
}

// A data file made by the opening gets its log, named after it, when the
// structure keeps one; the next run opens that log and makes no other.
TEST_F(DatabaseOpeningServerTest, ANewDataFileGetsItsLogWhenTheStructureKeepsOne) {
  namespace fs = std::filesystem;
  for (const bool keepsLog : {true, false}) {
    SCOPED_TRACE(keepsLog ? "the structure keeps a log" : "the structure keeps none");
    const std::string structure =
        Copy(keepsLog ? "logged" : "unlogged", [keepsLog] { SetPrefsByte(kPrUsesLog, keepsLog); });
    const std::string folder = fs::path(structure).parent_path().string();
    for (const char* made : {"Shop.Q7D", "Shop.Q7R", "Shop.Q7L"}) fs::remove(folder + "/" + made);
    const std::string log = folder + "/Shop.Q7L";
    const std::string settings = Settings("create-data-file = yes\n");
    {
      apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings}});
      ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
      EXPECT_EQ(server.Stop(), 0) << server.output();
      EXPECT_EQ(Occurrences(server.output(), "Shop.Q7L was made"), keepsLog ? 1u : 0u)
          << server.output();
    }
    ASSERT_TRUE(fs::exists(folder + "/Shop.Q7D"));
    EXPECT_EQ(fs::exists(log), keepsLog);
    if (!keepsLog) continue;
    const auto made = fs::last_write_time(log);
    const auto size = fs::file_size(log);
    {
      apptest::ServerChild again({structure}, {{"Q7SERVER_CONF", settings}});
      ASSERT_TRUE(again.WaitFor("serving " + structure)) << again.output();
      EXPECT_EQ(again.Stop(), 0) << again.output();
      EXPECT_EQ(Occurrences(again.output(), "was made"), 0u) << again.output();
      EXPECT_EQ(Occurrences(again.output(), "is not in use"), 0u) << again.output();
    }
    // Reopened and continued, not replaced: the same file, its actions kept.
    EXPECT_GE(fs::file_size(log), size);
    EXPECT_GE(fs::last_write_time(log), made);
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".Q7L") logs.push_back(entry.path().filename().string());
    EXPECT_EQ(logs, std::vector<std::string>{"Shop.Q7L"});
  }
}

// A structure lacking the records the opening completes has them once the
// server has opened it.
TEST_F(DatabaseOpeningServerTest, TheRunningServerCompletesTheStructure) {
  const std::string structure = Copy("defaults", [] {
    for (const auto& [type, id] :
         {std::pair<ResType, SInt16>{'DBPR', 0}, {'LEQ7', 0}, {'Look', 128}, {'PBNM', -1}})
      RemovePseudoResourceById(type, id, true);
  });
  {
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", Settings("")}});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), true);
  ASSERT_GT(ref, 0);
  auto bytes = [](ResType type, SInt16 id) {
    Handle h = GetPseudoResource(type, id, true);
    return h ? Bytes(*h, *h + GetHandleSize(h)) : Bytes{};
  };
  const std::string published = "Q7 Server";
  Bytes name{UInt8(published.size())};
  name.insert(name.end(), published.begin(), published.end());
  EXPECT_EQ(bytes('DBPR', 0), Bytes(20, 0xFF));
  EXPECT_EQ(bytes('LEQ7', 0), Bytes(50, 0));
  // A current structure gets its look with the format's checks, before the
  // defaults would give it -1.
  EXPECT_EQ(bytes('Look', 128), Bytes{5});
  const Bytes stored = bytes('PBNM', -1);
  EXPECT_TRUE(stored.size() >= name.size() && std::equal(name.begin(), name.end(), stored.begin()));
  ClosePseudoResFile(ref, false);
}

// An older structure's choice lists ('ENQ7': a count, a word, then 34-byte
// slots of texts) are 'List's of the same id once the server has opened it:
// texts cut to 31 characters, references 1 to n, enterable, the 'ENQ7'
// gone. The count is read only as far as the slots are there.
TEST_F(DatabaseOpeningServerTest, TheRunningServerTakesInTheOlderChoiceLists) {
  const std::string long33(33, 'w');
  auto oldList = [](SInt16 count, const std::vector<std::string>& texts) {
    Bytes b(4, 0);
    b[1] = UInt8(count);
    for (const std::string& text : texts) {
      Bytes slot(34, 0);
      slot[0] = UInt8(text.size());
      std::copy(text.begin(), text.end(), slot.begin() + 1);
      b.insert(b.end(), slot.begin(), slot.end());
    }
    return b;
  };
  const std::string structure = Copy("older lists", [&] {
    Bytes table(6 + 34 + 10, 0);
    table[1] = 1;
    table[5] = 1;
    const std::string name = "Sizes";
    table[6] = UInt8(name.size());
    std::copy(name.begin(), name.end(), table.begin() + 7);
    table[6 + 32 + 1] = 3;
    Put('LEQ7', 0, table);
    Put('ENQ7', 3, oldList(4, {"Small", long33, "Large"}));
  });
  {
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", Settings("")}});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_EQ(server.output().find("older form"), std::string::npos) << server.output();
  }
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), true);
  ASSERT_GT(ref, 0);
  EXPECT_EQ(GetPseudoResource('ENQ7', 3, true), nullptr);
  Handle list = GetPseudoResource('List', 3, true);
  ASSERT_NE(list, nullptr);
  const Bytes stored(*list, *list + GetHandleSize(list));
  // The header, then each item's marker, 50-byte block (picture, reference,
  // style, enterable, the text) and the level's end.
  Bytes expected(44, 0);
  expected[36] = 255;
  SInt32 reference = 0;
  for (const std::string& text :
       {std::string("Small"), std::string(31, 'w'), std::string("Large")}) {
    Bytes block(52, 0);
    block[1] = 1;
    block[2 + 7] = UInt8(++reference);
    block[2 + 9] = 1;
    block[2 + 10] = UInt8(text.size());
    std::copy(text.begin(), text.end(), block.begin() + 2 + 11);
    expected.insert(expected.end(), block.begin(), block.end());
  }
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(stored, expected);
  ClosePseudoResFile(ref, false);
}

// What an opened database starts with in the opening process: the language
// option of 'PRQ7' 0 byte 2 bit 0 (lenient when clear), the process
// variables "OK" and "OKGS" at 0 and the text delimiters tab and carriage
// return.
TEST_F(DatabaseOpeningServerTest, TheOpeningEndsWithTheLanguageSettings) {
  struct Case {
    const char* name;
    UInt8 options;
    UInt8 lenient;
  } cases[] = {{"bit clear", 0x00, 1}, {"bit set", 0x01, 0}, {"other bits", 0xFE, 1}};
  app::InstallLanguageServices();
  app::ConnectDatabaseOpening();
  shell::ShellServices& services = shell::CurrentShellServices();
  services.makeTableContexts = [](shell::taskuser*, SInt16 firstTable) {
    return MakeTableContexts(nullptr, firstTable);
  };
  services.freeTableContexts = [](void* block) { FreeTableContexts(block); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string structure = Copy(c.name, [&c] { SetPrefsByte(kPrOptions2, c.options); });
    SetTextDelimiters(65, 66);
    LenientLanguageFlag() = c.lenient ? 0 : 1;
    static std::string sStructure;
    static LangValue sOK, sOKGS;
    static bool sContextsBefore, sContextsAfter;
    sStructure = structure;
    apptest::OpeningProcess process(clock_);
    ASSERT_TRUE(process.Run([] {
      static const UInt8 kOK[] = "\x02OK";
      static const UInt8 kOKGS[] = "\x04OKGS";
      LangValue five;
      five.type = kLongintType;
      five.longint = 5;
      LangValue copy = five;
      SetVariableByName(kProcessScope, kOK, &five, 0);
      SetVariableByName(kProcessScope, kOKGS, &copy, 0);
      sContextsBefore = shell::CurrentProcessRecord()->tableContexts != nullptr;
      app::OpenDatabase(FSRef{sStructure});
      // Started before the database was open, the process has table
      // contexts of its own afterwards.
      sContextsAfter = shell::CurrentProcessRecord()->tableContexts != nullptr;
      GetVariableByName(kProcessScope, kOK, &sOK, 0);
      GetVariableByName(kProcessScope, kOKGS, &sOKGS, 0);
    }));
    ASSERT_EQ(LastFileError(), noErr) << app::OpeningRefusal();
    EXPECT_EQ(shell::AppGlobals().databaseOpen, 1);
    EXPECT_EQ(LenientLanguageFlag(), c.lenient);
    UInt8 field = 0, record = 0;
    GetTextDelimiters(&field, &record);
    EXPECT_EQ(field, 9);
    EXPECT_EQ(record, 13);
    EXPECT_FALSE(sContextsBefore);
    EXPECT_TRUE(sContextsAfter);
    for (const LangValue* v : {&sOK, &sOKGS}) {
      EXPECT_EQ(v->type, kLongintType);
      EXPECT_EQ(v->longint, 0);
    }
    app::CloseDatabaseFiles();
    shell::AppGlobals().databaseOpen = 0;
  }
  app::RemoveLanguageServices();
}

// Outside a process nobody holds a token: the opening is refused silently
// and leaves nothing open.
TEST_F(DatabaseOpeningServerTest, AnOpeningWithoutATokenIsRefused) {
  app::ConnectDatabaseOpening();
  const std::string structure = Copy("no token", [] {});
  shell::AppGlobals().databaseOpen = 0;  // the creation above left it set
  app::OpenDatabase(FSRef{structure});
  EXPECT_EQ(LastFileError(), 3);
  EXPECT_EQ(shell::AppGlobals().databaseOpen, 0);
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  ASSERT_GT(ref, 0);
  EXPECT_TRUE(FindPseudoResFile(ref)->IsWritable());
  ClosePseudoResFile(ref, false);
}

}  // namespace
