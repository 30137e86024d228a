// The running q7server and the files of the structure it opens. An opening
// that goes on makes the alternate file beside the structure (owner-only,
// outside the resource chain, reopened by the next run) and gives the
// structure file the server's creator; a refused opening makes and changes
// neither. The names a client asks for are compared as the program compares
// names, and a structure the server cannot write is opened only when the
// question before it is accepted, which the daemon declines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CreatedDatabaseForTests.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "engine/data/DataFile.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

namespace fs = std::filesystem;
using apptest::ServerHarness;
using q7client::Bytes;

// "Clés" in the structure's names, as the program keeps text (Mac Roman).
const char kNamedResource[] =
    "Cl\x8E"
    "s";

size_t StructureFilesOccurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The body and answer of request 168: a resource's type, its id and its name
// (a length byte and up to 31 characters).
Bytes NamedResourceRecord(ResType type, const std::string& name) {
  Bytes record(38, 0);
  platform::WriteBE32(record.data(), type);
  record[6] = UInt8(name.size());
  std::copy(name.begin(), name.end(), record.begin() + 7);
  return record;
}

class StructureFilesServerTest : public apptest::CreatedDatabaseFixture {
 protected:
  void SetUp() override {
    CreatedDatabaseFixture::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directory(dir_ + "/made");
    CreateDatabase(FSRef{dir_ + "/made/Base"});
    ASSERT_EQ(LastFileError(), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    CloseCreatedDatabase();
    OpenTableStructures().Clear();
    settings_ = dir_ + "/q7server.conf";
    std::ofstream(settings_, std::ios::trunc) << "";
    chmod(settings_.c_str(), 0600);
  }
  void TearDown() override {
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    CreatedDatabaseFixture::TearDown();
  }

  // A copy of the made database in a folder of its own, as a database no
  // server has opened yet: no alternate file, the structure file tagged by
  // another program, a resource named "Clés", and what `change` does with
  // the structure current. The folder.
  std::string Copy(
      const std::string& name, const std::function<void()>& change = [] {}) {
    const std::string folder = dir_ + "/" + name;
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(dir_ + "/made"))
      if (entry.path().extension() != ".Q7A")
        fs::copy(entry.path(), folder + "/" + entry.path().filename().string());
    const std::string structure = folder + "/Base.Q7B";
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
    EXPECT_GT(ref, 0);
    if (ref <= 0) return folder;
    AddPseudoResource(NewHandleClear(4), 'TEST', 9);
    Str255 pname{};
    pname[0] = UInt8(sizeof kNamedResource - 1);
    std::memcpy(pname + 1, kNamedResource, pname[0]);
    SetPseudoResourceName('TEST', 9, pname);
    change();
    EXPECT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    EXPECT_EQ(FSSetFinderInfo(FSRef{structure}, 'BAS5', 'XXXX', 0), noErr);
    return folder;
  }
  static FSCatalogInfo FinderInfo(const std::string& path) {
    FSCatalogInfo info{};
    EXPECT_EQ(FSGetCatalogInfo(FSRef{path}, &info), noErr) << path;
    return info;
  }
  // Request 168 for the type and name: the id found, or the error.
  static SInt16 IdOfNamed(q7client::ClientSession& session, ResType type, const std::string& name) {
    q7client::Reply reply;
    EXPECT_TRUE(session.Request(168, NamedResourceRecord(type, name), &reply));
    if (reply.error != 0) return reply.error;
    EXPECT_EQ(reply.data.size(), 38u);
    return reply.data.size() < 6 ? SInt16(0) : SInt16(platform::ReadBE16(reply.data.data() + 4));
  }

  std::string settings_;
};

TEST_F(StructureFilesServerTest, AnOpeningThatGoesOnMakesTheAlternateFileAndSetsTheCreator) {
  const std::string folder = Copy("served");
  const std::string alternate = folder + "/Base.Q7A";
  {
    apptest::ServerChild server({folder + "/Base.Q7B"}, {{"Q7SERVER_CONF", settings_}});
    ASSERT_TRUE(server.WaitFor("serving " + folder + "/Base.Q7B")) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  struct stat st {};
  ASSERT_EQ(stat(alternate.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FinderInfo(alternate).fileType, OSType('BASA'));
  EXPECT_EQ(FinderInfo(alternate).fileCreator, OSType('Q706'));
  EXPECT_EQ(FinderInfo(folder + "/Base.Q7B").fileType, OSType('BAS5'));
  EXPECT_EQ(FinderInfo(folder + "/Base.Q7B").fileCreator, OSType('Q706'));

  // Something kept in the alternate file between two runs.
  {
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(alternate), false);
    ASSERT_GT(ref, 0);
    AddPseudoResource(NewHandleClear(2), 'ALTR', 1);
    const UInt8 aside[] =
        "\x05"
        "Aside";
    SetPseudoResourceName('ALTR', 1, aside);
    ASSERT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    ASSERT_EQ(PseudoResError(), noErr);
  }

  // The next run opens it again as it is, and no chain search reaches what
  // it holds; the structure's own names are compared as the program
  // compares names: case and marks aside, "@" a wildcard.
  ServerHarness harness;
  harness.ServeFixtureFolder(folder);
  ASSERT_TRUE(harness.Start());
  auto session = harness.ConnectAsDesigner();
  EXPECT_EQ(IdOfNamed(*session, 'ALTR', "Aside"), -5);
  struct Case {
    std::string name;
    SInt16 answer;
  };
  const Case cases[] = {{kNamedResource, 9},
                        {"cles", 9},
                        {"CL\x8E"
                         "S",
                         9},
                        {"Cl@", 9},
                        {"Clef", -5},
                        {"Cl", -5}};
  for (const Case& c : cases) EXPECT_EQ(IdOfNamed(*session, 'TEST', c.name), c.answer) << c.name;
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  EXPECT_EQ(StructureFilesOccurrences(harness.server().output(), "alternate file"), 0u)
      << harness.server().output();
  const SInt16 ref =
      OpenPseudoResFile(platform::ColonPathFromPosix(harness.folder() + "/Base.Q7A"), true);
  ASSERT_GT(ref, 0);
  EXPECT_NE(Get1PseudoResource('ALTR', 1), nullptr) << "the alternate file was made anew";
  ClosePseudoResFile(ref, false);
}

// Whatever refuses the opening, early or late, nothing of the two is
// written: no alternate file, the creator as it was.
TEST_F(StructureFilesServerTest, ARefusedOpeningMakesNoAlternateFileAndKeepsTheCreator) {
  struct Case {
    const char* name;
    std::function<void()> change;                    // with the structure current
    std::function<void(const std::string&)> damage;  // on the folder
    const char* settings;
    const char* said;
  };
  SInt16 held = 0;
  auto confirmBeforeUse = [] {
    Handle prefs = Get1PseudoResource('PRQ7', 0);
    ASSERT_NE(prefs, nullptr);
    (*prefs)[kPrOptions3] = char((*prefs)[kPrOptions3] | 0x10);
    ChangedPseudoResource(prefs);
  };
  auto damageData = [](const std::string& folder) {
    std::fstream f(folder + "/Base.Q7D", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(10);
    char byte = 0;
    f.get(byte);
    f.seekp(10);
    f.put(char(byte ^ 0x01));
  };
  const Case cases[] = {
      {"a structure to confirm before use", confirmBeforeUse, [](const std::string&) {}, "",
       "must be confirmed before its first use"},
      {"a damaged data file", [] {}, damageData, "", "Base.Q7D\" is damaged"},
      {"a structure confirmed, then a damaged data file", confirmBeforeUse, damageData,
       "confirm-structure = yes\n", "Base.Q7D\" is damaged"},
      {"a data file another program holds", [] {},
       [&held](const std::string& folder) {
         ASSERT_EQ(FSOpenFork(FSRef{folder + "/Base.Q7D"}, fsRdWrPerm, &held), noErr);
       },
       "", "is in use by another server"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Copy("refused" + std::to_string(++n), c.change);
    c.damage(folder);
    std::ofstream(settings_, std::ios::trunc) << c.settings;
    apptest::ServerChild server({folder + "/Base.Q7B"}, {{"Q7SERVER_CONF", settings_}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find(c.said), std::string::npos) << server.output();
    EXPECT_FALSE(fs::exists(folder + "/Base.Q7A"));
    EXPECT_EQ(FinderInfo(folder + "/Base.Q7B").fileCreator, OSType('XXXX'));
    if (held != 0) IgnoreError(FSCloseFork(held), "the test's hold on the file");
    held = 0;
  }
}

// A structure held by another program opens only for reading. When its
// 'RWDB' -2 asks for it, the question before it goes to the Responder,
// whose daemon policy declines; without it nothing is asked.
TEST_F(StructureFilesServerTest, AStructureThatCannotBeWrittenAsksFirstWhenItSaysSo) {
  struct Case {
    const char* name;
    UInt8 warn;
    size_t asked;
    const char* said;
  };
  const Case cases[] = {
      {"asks", 1, 1, "cannot be opened (error -128)"},
      {"does not ask", 0, 0, "is in use by another server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Copy(c.name, [&c] {
      Handle h = NewHandle(1);
      **h = char(c.warn);
      AddPseudoResource(h, 'RWDB', -2);
    });
    SInt16 held = 0;
    ASSERT_EQ(FSOpenFork(FSRef{folder + "/Base.Q7B"}, fsRdWrPerm, &held), noErr);
    apptest::ServerChild server({folder + "/Base.Q7B"}, {{"Q7SERVER_CONF", settings_}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    IgnoreError(FSCloseFork(held), "the test's hold on the file");
    EXPECT_EQ(StructureFilesOccurrences(
                  server.output(),
                  "confirm (daccord): The structure file cannot be written: changes made to it "
                  "will not be saved. Open it anyway? -> "),
              c.asked)
        << server.output();
    EXPECT_NE(server.output().find(c.said), std::string::npos) << server.output();
  }
}

// Index keys built with one sort order, and the structure switched to
// another: the server asks whether to rebuild them ("RIndex", declined
// headless, so the opening is refused), unless 'BROM' 128 is in the
// resource chain (here in the structure's resource file), when a change of
// sort order alone keeps the keys and the database is served.
TEST_F(StructureFilesServerTest, TheBromResourceKeepsTheKeysOfAnotherSortOrder) {
  const std::string folder = dir_ + "/sorted";
  fs::create_directory(folder);
  ASSERT_TRUE(apptest::CopyFolderFiles(apptest::HarnessFixtureFolder(), folder));
  const std::string structure = folder + "/Base.Q7B";
  {
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings_}});
    ASSERT_TRUE(server.WaitFor("the index of [People]Id was built")) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  {
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
    ASSERT_GT(ref, 0);
    ASSERT_EQ(WritePrefWord('TRI2', -3, 2), noErr);  // "Character codes"
    ClosePseudoResFile(ref, true);
  }
  const std::string clean = dir_ + "/sorted-clean";
  fs::copy(folder, clean, fs::copy_options::recursive);
  for (const bool brom : {false, true}) {
    SCOPED_TRACE(brom ? "'BROM' 128" : "no 'BROM' 128");
    fs::remove_all(folder);
    fs::copy(clean, folder, fs::copy_options::recursive);
    if (brom) {
      const SInt16 file = platform::OpenResFileAtPath(folder + "/Base.RSR", fsRdWrPerm);
      ASSERT_NE(file, -1);
      const UInt8 noName[1] = {0};
      AddResource(NewHandleClear(2), 'BROM', 128, noName);
      ASSERT_EQ(ResError(), noErr);
      CloseResFile(file);
    }
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings_}});
    if (brom) {
      EXPECT_TRUE(server.WaitFor("serving " + structure)) << server.output();
      EXPECT_EQ(server.Stop(), 0) << server.output();
    } else {
      EXPECT_EQ(server.Exit(), 1) << server.output();
    }
    EXPECT_EQ(StructureFilesOccurrences(server.output(), "(RIndex)"), brom ? 0u : 1u)
        << server.output();
  }
}

}  // namespace
