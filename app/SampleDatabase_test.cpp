// The sample database of samples/ opened as the server opens it: a copy in
// a folder of its own (the opening writes into the structure and beside
// it), chosen from the command line, its data file made at the first
// opening, its start-up method run; then the real q7server on a copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/AppFolderServices.h"
#include "app/CommandServices.h"
#include "app/DatabaseChoice.h"
#include "app/DatabaseCreationServices.h"
#include "app/DatabaseFiles.h"
#include "app/DatabaseMethodServices.h"
#include "app/DatabaseOpening.h"
#include "app/DatabaseParameterServices.h"
#include "app/DatabaseSummary.h"
#include "app/DispatcherServices.h"
#include "app/DisplayFormatServices.h"
#include "app/FormulaServices.h"
#include "app/LanguageRecordServices.h"
#include "app/LanguageServices.h"
#include "app/LanguageTableServices.h"
#include "app/MethodCodeServices.h"
#include "app/MethodLookupServices.h"
#include "app/OpeningAnswers.h"
#include "app/OpeningProcessForTests.h"
#include "app/OpeningSteps.h"
#include "app/ResetForTests.h"
#include "app/RuntimeLookupServices.h"
#include "app/ServerFixturesForTests.h"
#include "app/ServerSession.h"
#include "app/TextReferenceServices.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/InitApplication.h"
#include "shell/ResourceListening.h"
#include "shell/Semaphores.h"
#include "shell/ServerSettings.h"
#include "shell/ShellServices.h"

namespace {

namespace fs = std::filesystem;

std::string SampleFolder() { return std::string(std::getenv("Q7_SOURCE_DIR")) + "/samples"; }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kSampleFiles[] = {"Sample.Q7B", "Sample.RSR"};

class SampleDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7sample.");
    ASSERT_FALSE(dir_.empty());
    for (const char* name : kSampleFiles) {
      checkedIn_.push_back(FileBytes(SampleFolder() + "/" + name));
      ASSERT_FALSE(checkedIn_.back().empty()) << name;
    }
  }
  void TearDown() override {
    // Whatever the tests did, the checked-in files are as they were.
    for (size_t i = 0; i < std::size(kSampleFiles); ++i)
      EXPECT_EQ(FileBytes(SampleFolder() + "/" + kSampleFiles[i]), checkedIn_[i])
          << kSampleFiles[i] << " was changed";
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  // A copy of the sample in a folder of its own, without extended
  // attributes (as a git checkout has none); the structure's path.
  std::string Copy(const std::string& name) {
    const std::string folder = dir_ + "/" + name;
    fs::create_directory(folder);
    for (const char* file : kSampleFiles) {
      std::ofstream(folder + "/" + file, std::ios::binary)
          << FileBytes(SampleFolder() + "/" + file);
      removexattr((folder + "/" + file).c_str(), "user.q7.FinderInfo");
    }
    return folder + "/Sample.Q7B";
  }
  std::string SettingsFile(const std::string& text) {
    const std::string path = dir_ + "/q7server.conf";
    std::ofstream(path) << text;
    chmod(path.c_str(), 0600);
    return path;
  }

  std::string dir_;
  std::vector<std::string> checkedIn_;
};

// In this process, as the server's listener does it: the services the
// server's start-up connects, the settings, the command line's structure.
class SampleOpeningTest : public SampleDatabaseTest {
 protected:
  void SetUp() override {
    SampleDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    // The preferences and the list of recent databases the openings write
    // go to the test's folder, never to the user's who runs the suite.
    shell::CurrentAppFolderPlaces().userSupportRoot = dir_ + "/support";
    platform::SetClock(&clock_);
    const std::string program = Q7SERVER_PATH;
    const std::string resources = program.substr(0, program.rfind("/app/")) + "/resources";
    shell::AppGlobals().applicationResFile =
        platform::OpenResFileAtPath(resources + "/Q7Server.rsrc", fsRdPerm);
    ASSERT_GT(shell::AppGlobals().applicationResFile, 0);
    std::string error;
    ASSERT_EQ(LoadByteSwapTemplates(FSRef{resources + "/ByteSwap.txt"}, &error), noErr) << error;
    ASSERT_EQ(SetCachePoolLimits(4 << 20), noErr);
    shell::ResetServerSettingsForTests();
    shell::SetServerSettingForTests("create-data-file", "yes");
    InitPseudoResources();
    app::InstallAppFolderServices();
    app::InstallLanguageServices();
    app::InstallMethodCodeServices();
    app::InstallMethodLookupServices();
    app::InstallDisplayFormatServices();
    app::InstallDatabaseMethodServices();
    app::InstallFormulaServices();
    app::InstallCommandServices();
    app::InstallDispatcherServices();
    app::InstallTextReferenceServices();
    app::InstallLanguageTableServices();
    shell::InitApplication();
    app::ConnectDatabaseParameters();
    app::ConnectDatabaseCreation(false);
    app::ConnectOpeningAnswers();
    app::ConnectDatabaseOpening();
    app::ConnectOpeningSteps();
    app::InstallRuntimeLookupServices();
    app::InstallLanguageRecordServices();
  }
  void TearDown() override {
    app::CloseDatabaseFiles();
    shell::AppGlobals().databaseOpen = 0;
    // A later test's processes must not take table contexts because this
    // one's database was open.
    app::DisconnectOpeningSteps();
    // InitApplication made the interprocess table; the next test's start-up
    // expects to make its own.
    shell::RunQuitStep(shell::QuitStep::kReleaseInterprocessVariables, true);
    // And the semaphore list, which a later test expects to find missing.
    shell::ResetSemaphoresForTests();
    app::RemoveCommandServices();
    app::RemoveLanguageTableServices();
    app::RemoveMethodCodeServices();
    app::RemoveRuntimeLookupServices();
    app::RemoveTextReferenceServices();
    app::RemoveLanguageServices();
    app::RemoveFormulaServices();
    app::RemoveMethodLookupServices();
    app::DisconnectDatabaseParameters();
    app::RemoveDatabaseMethodServices();
    app::RemoveDisplayFormatServices();
    app::RemoveAppFolderServices();
    shell::StopResourceListening();
    StructureIndexServices().queueIndexBuild = nullptr;
    engine_structure::ResetForTests();
    platform::CloseAllResFiles();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    shell::ResetServerSettingsForTests();
    app::ResetForTests();
    platform::SetClock(nullptr);
    shell::ResetAppFoldersForTests();
    SampleDatabaseTest::TearDown();
  }

  // Opens the structure at `path` through the database choice, in a
  // process of its own, and runs the start-up method there; false when
  // the opening failed.
  bool OpenAndStart(const std::string& path) {
    app::ServerOptions options;
    options.structurePath = path;
    app::SetDatabaseChoiceCommandLine(options);
    static bool sOpened;
    sOpened = false;
    apptest::OpeningProcess process(clock_);
    EXPECT_TRUE(process.Run([] {
      sOpened = app::ChooseAndOpenDatabase();
      if (sOpened) app::RunServerStartupMethod();
    }));
    return sOpened;
  }

  platform::ManualClock clock_;
};

TEST_F(SampleOpeningTest, TheSampleOpensWithEverythingTheGeneratorWrote) {
  const std::string structure = Copy("first");
  // Without the attribute that keeps Finder types, the name's extension
  // says what the copy is.
  EXPECT_LT(getxattr(structure.c_str(), "user.q7.FinderInfo", nullptr, 0), 0);
  EXPECT_EQ(app::DocumentFileType(FSRef{structure}), OSType('BAS5'));
  static std::vector<std::pair<SInt16, std::vector<SInt16>>> sQueued;
  sQueued.clear();
  StructureIndexServices().queueIndexBuild = [](SInt16 table, const std::vector<SInt16>& path) {
    sQueued.emplace_back(table, path);
  };
  ASSERT_TRUE(OpenAndStart(structure)) << app::OpeningRefusal();
  // The four indexed fields (the related one among them) have their
  // indexes built from the new data file.
  EXPECT_EQ(sQueued, (std::vector<std::pair<SInt16, std::vector<SInt16>>>{
                         {1, {1}}, {2, {1}}, {2, {2}}, {3, {1}}}));
  ASSERT_EQ(shell::AppGlobals().databaseOpen, 1);

  // The data file was made beside the copy, one segment, three tables.
  const std::string dataFile = fs::path(structure).parent_path() / "Sample.Q7D";
  EXPECT_TRUE(fs::exists(dataFile));
  EXPECT_EQ(DataFile().segments.size(), 1u);
  EXPECT_EQ(DataTableCount(), 3);

  // The tables as the generator wrote them.
  struct FieldCase {
    SInt16 table, field;
    const char* name;
    UInt8 type;
    SInt16 length;
    bool indexed;
    SInt16 relatedTable;
  } fields[] = {
      {1, 1, "ID", kFieldLongint, 0, true, 0},       {1, 2, "Name", kFieldAlpha, 40, false, 0},
      {1, 7, "Photo", kFieldPicture, 0, false, 0},   {2, 1, "Number", kFieldLongint, 0, true, 0},
      {2, 2, "Customer", kFieldLongint, 0, true, 1}, {2, 8, "Scan", kFieldBlob, 0, false, 0},
      {3, 1, "Code", kFieldAlpha, 10, true, 0},      {3, 4, "Stock", kFieldInteger, 0, false, 0},
  };
  TableStructureList& tables = OpenTableStructures();
  ASSERT_EQ(tables.Count(), 3);
  EXPECT_EQ(tables.Name(1), "Customers");
  EXPECT_EQ(tables.Name(2), "Invoices");
  EXPECT_EQ(tables.Name(3), "Products");
  for (const FieldCase& c : fields) {
    SCOPED_TRACE(c.name);
    const FieldDescriptor f = tables.Structure(c.table)->Field(c.field);
    EXPECT_EQ(f.Name(), c.name);
    EXPECT_EQ(f.Type(), c.type);
    if (c.type == kFieldAlpha) {
      EXPECT_EQ(f.AlphaLength(), c.length);
    }
    EXPECT_EQ(f.IsIndexed(), c.indexed);
    EXPECT_EQ(f.RelatedTable(), c.relatedTable);
  }
  EXPECT_EQ(tables.Structure(1)->FieldCount(), 7);
  EXPECT_EQ(tables.Structure(2)->FieldCount(), 8);
  EXPECT_EQ(tables.Structure(3)->FieldCount(), 4);
  // [Invoices] has no text and no picture: its BLOB alone sets the byte.
  EXPECT_TRUE(tables.Structure(2)->HasLargeValues());

  // The web server stays off, and would listen on the loopback address
  // only, with anonymous requests run as Guest.
  UInt8 prefs[kStructurePrefsHeaderSize] = {};
  ASSERT_EQ(ReadPrefResource('PRQ7', 0, prefs, sizeof prefs, true), noErr);
  EXPECT_EQ(prefs[71], 0);
  // The design access group: main group 3, the Designers.
  EXPECT_EQ(platform::ReadBE32(prefs + kDesignAccessGroupOffset), 3u);
  UInt8 address[4] = {};
  ASSERT_EQ(ReadPrefResource('webl', -1, address, 4, true), noErr);
  EXPECT_EQ(std::vector<UInt8>(address, address + 4), (std::vector<UInt8>{0x7F, 0, 0, 1}));
  EXPECT_EQ(ReadPrefLong('wgen', -1, 0), 4);
  EXPECT_EQ(ReadPrefLong('PUBL', -1, 1), 0);

  // Log-ins and memberships.
  struct LoginCase {
    const char* name;
    const char* password;
    bool admitted;
  } logins[] = {
      {"Clerk", "clerk", true},     {"Clerk", "wrong", false},        {"Guest", "", true},
      {"Designer", "design", true}, {"Administrator", "admin", true}, {"Nobody", "", false}};
  for (const LoginCase& c : logins) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password);
    Str255 name, password;
    name[0] = UInt8(std::strlen(c.name));
    std::memcpy(name + 1, c.name, name[0]);
    password[0] = UInt8(std::strlen(c.password));
    std::memcpy(password + 1, c.password, password[0]);
    VSecurityToken* token = SecurityManager().Authenticate(name, password, false);
    EXPECT_EQ(token != nullptr, c.admitted);
    if (token && std::string(c.name) == "Clerk") {
      EXPECT_FALSE(token->IsDesigner());
      EXPECT_FALSE(token->IsAdministrator());
      EXPECT_TRUE(token->BelongsToGroup(1));
      EXPECT_TRUE(token->BelongsToGroup(2));
      EXPECT_FALSE(token->BelongsToGroup(3)) << "not one of the Designers";
    }
    if (token && std::string(c.name) == "Guest") {
      EXPECT_FALSE(token->BelongsToGroup(1));
      EXPECT_TRUE(token->BelongsToGroup(2));
      EXPECT_FALSE(token->BelongsToGroup(3)) << "not one of the Designers";
    }
    if (token && std::string(c.name) == "Administrator") {
      EXPECT_TRUE(token->BelongsToGroup(3)) << "one of the Designers";
      EXPECT_FALSE(token->BelongsToGroup(1));
    }
    if (token) token->Release();
  }

  // The start-up method ran: it counted the tables and said so.
  LangValue count, ready;
  static const UInt8 kCount[] = "\x0bvTableCount";
  static const UInt8 kReady[] = "\x0cvSampleReady";
  GetVariableByName(kInterprocessScope, kCount, &count, 0);
  GetVariableByName(kInterprocessScope, kReady, &ready, 0);
  EXPECT_EQ(count.type, kRealType);
  EXPECT_EQ(count.real, 3);
  EXPECT_EQ(ready.type, kBooleanType);
  EXPECT_EQ(ready.boolean, 1);
  EXPECT_EQ(app::DatabaseSummary(),
            "holds 3 tables ([Customers] 7 fields, [Invoices] 8 fields, [Products] 4 fields), "
            "4 users, 3 groups, 11 project methods");
}

// The opening's named steps run at their place: the resource file stack's
// once the database is open with the structure's resource file; a step
// that answers an error refuses the opening and leaves it closed.
TEST_F(SampleOpeningTest, OpeningStepsRunAtTheirPlaceAndTheirErrorsRefuse) {
  static bool sOpenWhenRun;
  static SInt16 sStructureFileWhenRun;
  sOpenWhenRun = false;
  sStructureFileWhenRun = -1;
  app::SetOpeningStep(app::OpeningStep::kInitResourceFileStack, [] {
    sOpenWhenRun = shell::AppGlobals().databaseOpen != 0;
    sStructureFileWhenRun = app::OpenFiles().structureResFile;
    return OSErr(noErr);
  });
  ASSERT_TRUE(OpenAndStart(Copy("stepped"))) << app::OpeningRefusal();
  EXPECT_TRUE(sOpenWhenRun);
  EXPECT_GT(sStructureFileWhenRun, 0);
  app::CloseDatabaseFiles();
  shell::AppGlobals().databaseOpen = 0;

  app::SetOpeningStep(app::OpeningStep::kInitResourceFileStack, [] { return OSErr(memFullErr); });
  EXPECT_FALSE(OpenAndStart(Copy("refused")));
  app::SetOpeningStep(app::OpeningStep::kInitResourceFileStack, nullptr);
  EXPECT_EQ(shell::AppGlobals().databaseOpen, 0);
  EXPECT_EQ(app::OpenFiles().structureResFile, -1);
  EXPECT_NE(app::OpeningRefusal().find("made ready for its methods"), std::string::npos)
      << app::OpeningRefusal();
}

// The real q7server on a copy, as ./run.sh starts it: it makes the data
// file, logs what the database holds and stops cleanly on SIGTERM; a
// second run opens the data file the first one made.
TEST_F(SampleDatabaseTest, TheServerServesACopyAndOpensItsDataFileAgain) {
  const std::string structure = Copy("served");
  const std::string dataFile = fs::path(structure).parent_path() / "Sample.Q7D";
  const std::string settings = SettingsFile("create-data-file = yes\n");
  ino_t firstInode = 0;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings}});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    ASSERT_TRUE(server.WaitFor(
        "the database holds 3 tables ([Customers] 7 fields, [Invoices] 8 fields, [Products] "
        "4 fields), 4 users, 3 groups, 11 project methods"))
        << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
    const bool made =
        server.output().find("the data file " + dataFile + " was created") != std::string::npos;
    EXPECT_EQ(made, run == 1) << server.output();
    struct stat st {};
    ASSERT_EQ(stat(dataFile.c_str(), &st), 0);
    if (run == 1) firstInode = st.st_ino;
    EXPECT_EQ(st.st_ino, firstInode) << "the second run made another data file";
  }
}

// The daemon's signals: SIGHUP and SIGQUIT quit cleanly as SIGTERM does,
// each said in the log; SIGUSR1 and SIGUSR2 are said and ignored.
TEST_F(SampleDatabaseTest, QuitSignalsEndTheServerCleanlyAndTheOthersAreIgnored) {
  const std::string structure = Copy("signals");
  const std::string settings = SettingsFile("create-data-file = yes\n");
  for (int quit : {SIGHUP, SIGQUIT, SIGINT}) {
    const std::string name = platform::SignalName(quit);
    SCOPED_TRACE(name);
    apptest::ServerChild server({structure}, {{"Q7SERVER_CONF", settings}});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    ASSERT_TRUE(server.WaitFor("the database holds 3 tables")) << server.output();
    for (int other : {SIGUSR1, SIGUSR2}) {
      server.Signal(other);
      EXPECT_TRUE(server.WaitFor(std::string(platform::SignalName(other)) + " received: ignored"))
          << server.output();
    }
    EXPECT_TRUE(server.Running());
    server.Signal(quit);
    EXPECT_TRUE(server.WaitFor(name + " received: quitting")) << server.output();
    EXPECT_EQ(server.Exit(), 0) << server.output();
  }
}

}  // namespace
