#include "plugins/loading/PluginLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/PluginRoutines.h"
#include "platform/Responder.h"
#include "plugins/loading/BuiltInEntries.h"
#include "plugins/loading/PluginTestSupport.h"
#include "server/clients/SemaphoreRequests.h"
#include "shell/ErrorReporting.h"

namespace plugins {
namespace {

using test::Descriptor;
using test::Identity;
using test::Names;
using test::PluginFixture;
using test::Signature;
using test::TestResource;

// The runtime error dialogs shown, by their four lines.
std::vector<shell::ErrorDialogRequest>& Dialogs() {
  static std::vector<shell::ErrorDialogRequest> shown;
  return shown;
}

class PluginLoaderTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    Dialogs().clear();
    shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
      Dialogs().push_back(r);
      return shell::ErrorDialogAnswer{};
    };
  }
};

TEST_F(PluginLoaderTest, TheBuiltInsComeFirstThenTheTrustedFolderInNameOrder) {
  CopyBuiltBundle("SumPlugin");
  CopyBuiltBundle("EchoPlugin");
  ASSERT_EQ(LoadPlugins(), noErr);
  struct Row {
    const char* name;
    SInt16 id;
    SInt16 entryKind;
    UInt8 inUse;
    UInt8 lowMemoryExempt;
    bool hasCode;
  };
  const Row rows[] = {
      {"Q7 Chart", 14500, kEntryBuiltIn, 1, 0, false},
      {"Q7 Name-Only Commands", 14950, kEntryNameOnly, 0, 0, false},
      {"Q7 Quick Report", 14900, kEntryBuiltIn, 1, 0, false},
      {"Echo", 15200, kEntryBundle, 1, 1, true},
      {"Sum", 15100, kEntryBundle, 1, 1, true},
  };
  ASSERT_EQ(CountPlugins(), SInt16(std::size(rows)));
  for (SInt16 n = 1; n <= CountPlugins(); ++n) {
    const Row& row = rows[n - 1];
    SCOPED_TRACE(row.name);
    const PluginEntry* e = PluginAt(n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]), row.name);
    EXPECT_EQ(e->pluginId, row.id);
    EXPECT_EQ(e->entryKind, row.entryKind);
    EXPECT_EQ(e->inUse, row.inUse);
    EXPECT_EQ(e->lowMemoryExempt, row.lowMemoryExempt);
    EXPECT_EQ(e->entry != nullptr, row.hasCode);
    EXPECT_EQ(e->resourceFile > 0, row.hasCode);
    EXPECT_EQ(e->loadKind, row.hasCode ? kLoadKindApplication : 0);
    // The language's record of the same plug-in.
    const auto& record = language::PluginRoutineTables().plugins[size_t(n - 1)];
    EXPECT_EQ(record.id, row.id);
    EXPECT_EQ(record.routineOffset, e->firstRoutine);
  }
  // The names list id of Echo differs from its id; its commands still load.
  Str255 name =
      "\x07"
      "EchoSum";
  const SInt16 echoSum = language::FindPluginRoutineByName(name, false);
  ASSERT_GT(echoSum, 0);
  EXPECT_EQ(language::PluginRoutineTables().routines[size_t(echoSum - 1)].plugin, 4);
  EXPECT_EQ(PluginAt(4)->namesListId, 15201);
  // Sum's themes: Sum and Twice in the first, CallHost in the second.
  const PluginEntry* sum = PluginAt(5);
  ASSERT_EQ(sum->themes.size(), 2u);
  EXPECT_EQ(sum->themes[0],
            (std::vector<SInt16>{SInt16(sum->firstRoutine + 1), SInt16(sum->firstRoutine + 2)}));
  EXPECT_EQ(sum->themes[1], std::vector<SInt16>{SInt16(sum->firstRoutine + 3)});
  // Its document type joined the file-type table.
  char extension[4] = {0};
  char typeName[33] = {0};
  EXPECT_EQ(language::commands::LookupFileTypeExtension('SUMD', extension, typeName), 1);
  EXPECT_STREQ(extension, "sum");
  EXPECT_STREQ(typeName, "Sum document");
  EXPECT_EQ(Logged("is loaded").size(), 2u);
}

TEST_F(PluginLoaderTest, LoadingEmptiesTheFreeProcedureSlot) {
  // A procedure left from plug-ins loaded before must never be called.
  int left = 0;
  PluginTable().freeProcedure = &left;
  ASSERT_EQ(LoadPlugins(), noErr);
  EXPECT_EQ(PluginTable().freeProcedure, nullptr);
}

// The code of a built-in module comes from the table app/ fills before the
// loading; its commands come from the application's list whether or not it
// has code, each at its own number.
TEST_F(PluginLoaderTest, ABuiltInTakesItsEntryFromTheTableOfBuiltInEntries) {
  const PluginEntryPoint chart = [](SInt32, void*, void**, SInt32*) {};
  struct Given {
    ~Given() { SetBuiltInEntry(kChartPluginId, nullptr); }
  } given;
  SetBuiltInEntry(kChartPluginId, chart);
  ASSERT_EQ(LoadPlugins(), noErr);
  ASSERT_GE(CountPlugins(), 3);
  EXPECT_EQ(PluginAt(1)->pluginId, kChartPluginId);
  EXPECT_EQ(PluginAt(1)->entry, chart);
  EXPECT_EQ(PluginAt(3)->pluginId, kQuickReportPluginId);
  EXPECT_EQ(PluginAt(3)->entry, nullptr);
  // Command 13 of the chart module and the last one, 500, by their names.
  const auto routine = [](const char* name) {
    Str255 pascal;
    pascal[0] = UInt8(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    return language::FindPluginRoutineByName(pascal, false);
  };
  EXPECT_EQ(routine("CT_GetLastError"), PluginAt(1)->firstRoutine + 13);
  EXPECT_EQ(routine("CT_CreateChartDialog"), PluginAt(1)->firstRoutine + 500);
  ReleasePlugins();
  SetBuiltInEntry(kChartPluginId, nullptr);
  EXPECT_EQ(BuiltInEntry(kChartPluginId), nullptr);
  ASSERT_EQ(LoadPlugins(), noErr);
  EXPECT_EQ(PluginAt(1)->entry, nullptr);
}

TEST_F(PluginLoaderTest, WithoutTheChartCommandsTheLoadingFailsAndSaysSo) {
  const std::string path = root_ + "/bare.rsrc";
  test::WriteResourceFile(path, {Signature(1)});
  const SInt16 bare = platform::OpenResFileAtPath(path, fsRdPerm);
  ASSERT_GT(bare, 0);
  shell::AppGlobals().applicationResFile = bare;
  EXPECT_EQ(LoadPlugins(), resNotFound);
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].texts[0].find("chart module"), std::string::npos);
  EXPECT_EQ(CountPlugins(), 0);
}

// The compatibility of a plug-in's resource file with an application's.
TEST_F(PluginLoaderTest, CompatibilityComparesSignaturesAndVersionsBothWays) {
  struct Case {
    const char* what;
    std::vector<TestResource> application;
    std::vector<TestResource> plugin;
    SInt16 expected;
  };
  const std::vector<TestResource> app = {Signature(1), Identity(1, 8), Identity(2, 3)};
  const Case cases[] = {
      {"the application has no signature", {Identity(1, 8)}, {Signature(2), Identity(2, 3)}, -4},
      {"the application's identity is missing", {Signature(1)}, {Signature(2), Identity(2, 3)}, -4},
      {"the plug-in has no signature", app, {Identity(2, 3)}, -5},
      {"the plug-in's identity is missing", app, {Signature(2)}, -5},
      {"the plug-in has the application's own signature", app, {Signature(1), Identity(1, 9)}, -1},
      {"the application does not know the signature", app, {Signature(7), Identity(7, 1)}, -1},
      {"the plug-in is older than accepted", app, {Signature(2), Identity(2, 2)}, -2},
      {"the plug-in asks nothing of the application", app, {Signature(2), Identity(2, 3)}, 0},
      {"the plug-in needs a newer application",
       app,
       {Signature(2), Identity(2, 3), Identity(1, 9)},
       -3},
      {"the plug-in accepts this application",
       app,
       {Signature(2), Identity(2, 5), Identity(1, 8)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteResourceFile(root_ + "/a.rsrc", c.application);
    test::WriteResourceFile(root_ + "/p.rsrc", c.plugin);
    const SInt16 a = platform::OpenResFileAtPath(root_ + "/a.rsrc", fsRdPerm);
    const SInt16 p = platform::OpenResFileAtPath(root_ + "/p.rsrc", fsRdPerm);
    const SInt16 current = CurResFile();
    EXPECT_EQ(CheckPluginCompatibility(a, p), c.expected);
    EXPECT_EQ(CurResFile(), current);
    CloseResFile(p);
    CloseResFile(a);
  }
}

// Each refused candidate: one log line naming it and why; the loading goes on.
TEST_F(PluginLoaderTest, EveryRefusedCandidateIsOneLogLineAndTheNextOneLoads) {
  struct Case {
    const char* what;
    void (*make)(PluginLoaderTest& t, const std::string& folder);
    const char* reason;
  };
  const Case cases[] = {
      {"group may write the bundle",
       [](PluginLoaderTest& t, const std::string& f) {
         chmod(t.CopyBuiltBundle("SumPlugin", f).c_str(), 0775);
       },
       "may be written by group or others"},
      {"a link inside leads out",
       [](PluginLoaderTest& t, const std::string& f) {
         const std::string b = t.CopyBuiltBundle("SumPlugin", f);
         std::ofstream(t.root_ + "/elsewhere") << "x";
         std::filesystem::create_symlink(t.root_ + "/elsewhere", b + "/Contents/link");
       },
       "symbolic link leading out"},
      {"no descriptor",
       [](PluginLoaderTest& t, const std::string& f) {
         t.MakeBundle(f, "A", {Names(15100, {"A"})});
       },
       "no 'QBNX'"},
      {"a short descriptor",
       [](PluginLoaderTest& t, const std::string& f) {
         t.MakeBundle(f, "A", {{'QBNX', 15100, "A", {0, 0, 0}}, Names(15100, {"A"})});
       },
       "damaged"},
      {"no names list",
       [](PluginLoaderTest& t, const std::string& f) {
         t.MakeBundle(f, "A", {Descriptor(15100, "A", 15100)});
       },
       "no command names"},
      {"an incompatible signature",
       [](PluginLoaderTest& t, const std::string& f) {
         t.MakeBundle(
             f, "A",
             {Descriptor(15100, "A", 15100), Names(15100, {"A"}), Signature(2), Identity(2, 0)});
       },
       "compatibility -2"},
      {"a package of another type",
       [](PluginLoaderTest& t, const std::string& f) {
         const std::string b =
             t.MakeBundle(f, "A", {Descriptor(15100, "A", 15100), Names(15100, {"A"})});
         std::ofstream(b + "/Contents/PkgInfo") << "APPL????";
       },
       "package type"},
      {"code that is no shared object",
       [](PluginLoaderTest& t, const std::string& f) {
         const std::string b =
             t.MakeBundle(f, "A", {Descriptor(15100, "A", 15100), Names(15100, {"A"})});
         std::ofstream(b + "/Contents/Linux/A.so") << "not code";
       },
       "cannot be loaded"},
      {"a plain plug-in file",
       [](PluginLoaderTest&, const std::string& f) {
         std::ofstream(f + "/Old") << "code";
         ASSERT_EQ(FSSetFinderInfo(FSRef{f + "/Old"}, 'Q7CB', '????', 0), noErr);
       },
       "no bundle is code for another platform"},
      {"a folder that is no bundle",
       [](PluginLoaderTest&, const std::string& f) {
         std::filesystem::create_directories(f + "/Loose");
       },
       "no bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClosePlugins();
    platform::test::RemoveTempFolder(trusted_);
    std::filesystem::create_directories(trusted_);
    chmod(trusted_.c_str(), 0700);
    c.make(*this, trusted_);
    CopyBuiltBundle("EchoPlugin");
    log_.clear();
    ASSERT_EQ(LoadPlugins(), noErr);
    const auto refused = Logged("is not loaded");
    const auto distrusted = Logged("is refused");
    ASSERT_EQ(refused.size() + distrusted.size(), 1u);
    const std::string line = refused.empty() ? distrusted[0] : refused[0];
    EXPECT_NE(line.find(trusted_ + "/"), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_GT(PluginNamed("Echo"), 0) << "the next candidate loads";
    EXPECT_EQ(PluginNamed("A") + PluginNamed("Sum"), 0);
  }
}

// Themes: a command goes to the theme its 'FON#' byte names, when there is
// one; a theme list whose count runs past its names keeps the names it has.
TEST_F(PluginLoaderTest, ThemesTakeTheCommandsTheirFontBytesNameWithinTheirBytes) {
  struct Case {
    const char* what;
    std::vector<UInt8> themeList;
    std::vector<UInt8> fontBytes;
    std::vector<std::vector<SInt16>> themes;  // commands (1-based) per theme
    bool logged;
  };
  const auto two = test::Join({test::Word(2), test::Pascal("A"), test::Pascal("B")});
  const Case cases[] = {
      {"each byte its theme", two, {1, 2, 1}, {{1, 3}, {2}}, false},
      {"0 and past the count: no theme", two, {0, 3, 2}, {{}, {3}}, false},
      {"fewer bytes than commands", two, {2}, {{}, {1}}, false},
      {"a count past the names",
       test::Join({test::Word(5), test::Pascal("A")}),
       {1, 2, 1},
       {{1, 3}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClosePlugins();
    platform::test::RemoveTempFolder(trusted_);
    std::filesystem::create_directories(trusted_);
    chmod(trusted_.c_str(), 0700);
    MakeBundle(trusted_, "T",
               {Descriptor(15100, "T", 15100),
                Names(15100, {"One", "Two", "Three"}),
                {'THM#', 15100, "", c.themeList},
                {'FON#', 15100, "", c.fontBytes}});
    log_.clear();
    ASSERT_EQ(LoadPlugins(), noErr);
    const PluginEntry* t = PluginAt(PluginNamed("T"));
    ASSERT_NE(t, nullptr);
    std::vector<std::vector<SInt16>> themes;
    for (const auto& theme : t->themes) {
      themes.emplace_back();
      for (SInt16 routine : theme) themes.back().push_back(SInt16(routine - t->firstRoutine));
    }
    EXPECT_EQ(themes, c.themes);
    EXPECT_EQ(Logged("theme list").size(), c.logged ? 1u : 0u);
  }
}

TEST_F(PluginLoaderTest, AGroupWritableTrustedFolderIsRefusedWhole) {
  CopyBuiltBundle("SumPlugin");
  chmod(trusted_.c_str(), 0770);
  ASSERT_EQ(LoadPlugins(), noErr);
  EXPECT_EQ(PluginNamed("Sum"), 0);
  EXPECT_EQ(Logged("the trusted plug-in folder " + trusted_ + " is refused").size(), 1u);
}

// Duplicates: the same id below 15000, or the same name from 15000 up.
TEST_F(PluginLoaderTest, DuplicatesAreSkippedRefusedOrEndTheWalkByKind) {
  struct Case {
    const char* what;
    SInt16 firstId;
    const char* firstName;
    SInt16 firstKind;
    SInt16 secondId;
    const char* secondName;
    SInt16 secondKind;
    LoadOutcome outcome;
    bool alerted;
  };
  const Case cases[] = {
      {"same id from a larger kind: skipped silently", 14000, "A", 0, 14000, "B", 3,
       LoadOutcome::kSkipped, false},
      {"same id, same family {0, 3}", 14000, "A", 3, 14000, "B", 3, LoadOutcome::kAlreadyLoaded,
       true},
      {"same id, kinds 3 then 0", 14000, "A", 3, 14000, "B", 0, LoadOutcome::kAlreadyLoaded, true},
      {"same id, families differ", 14000, "A", 5, 14000, "B", 3, LoadOutcome::kNotLoaded, false},
      {"same name from 15000, as language names", 15100, "Sum", 3, 15300, "sum", 3,
       LoadOutcome::kAlreadyLoaded, true},
      {"same id from 15000, another name", 15100, "Sum", 3, 15100, "Other", 3, LoadOutcome::kLoaded,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClosePlugins();
    platform::test::RemoveTempFolder(root_ + "/one");
    platform::test::RemoveTempFolder(root_ + "/two");
    const std::string one = Folder("one");
    const std::string two = Folder("two");
    const std::string a = MakeBundle(
        one, "First", {Descriptor(c.firstId, c.firstName, 15100), Names(15100, {"FirstCommand"})});
    const std::string b =
        MakeBundle(two, "Second",
                   {Descriptor(c.secondId, c.secondName, 15100), Names(15100, {"SecondCommand"})});
    ASSERT_EQ(LoadPlugin(FSRef{a}, FSRef{one}, c.firstKind), LoadOutcome::kLoaded);
    (void)platform::sim::TakeAskedQuestions();
    shell::ErrorReports().errorDialogsOn = 1;
    log_.clear();
    EXPECT_EQ(LoadPlugin(FSRef{b}, FSRef{two}, c.secondKind), c.outcome);
    shell::ErrorReports().errorDialogsOn = 0;
    EXPECT_EQ(Logged("is not loaded").size(),
              c.outcome == LoadOutcome::kLoaded || c.outcome == LoadOutcome::kSkipped ? 0u : 1u);
    EXPECT_EQ(Dialogs().size(), c.alerted ? 1u : 0u);
    if (c.alerted) {
      EXPECT_NE(Dialogs()[0].lines[1].find(c.secondName), std::string::npos);
    }
    Dialogs().clear();
    EXPECT_EQ(CountPlugins(), c.outcome == LoadOutcome::kLoaded ? 2 : 1);
  }
}

TEST_F(PluginLoaderTest, ADuplicateOfTheSameFamilyEndsItsFolderWithFailure) {
  CopyBuiltBundle("SumPlugin");
  const std::string other = Folder("other");
  CopyBuiltBundle("SumPlugin", other);
  ASSERT_TRUE(LoadPluginsInFolder(FSRef{trusted_}, kLoadKindApplication));
  EXPECT_FALSE(LoadPluginsInFolder(FSRef{other}, kLoadKindApplication));
  EXPECT_TRUE(LoadPluginsInFolder(FSRef{root_ + "/missing"}, kLoadKindApplication));
}

TEST_F(PluginLoaderTest, ReleasingClosesEveryResourceFileAndEmptiesTheTables) {
  const std::string bundle = CopyBuiltBundle("SumPlugin");
  ASSERT_EQ(LoadPlugins(), noErr);
  const std::string rsrc = bundle + "/Contents/Resources/SumPlugin.rsrc";
  EXPECT_GT(platform::ResFileRefAtPath(rsrc), 0);
  ClosePlugins();
  EXPECT_EQ(platform::ResFileRefAtPath(rsrc), -1);
  EXPECT_EQ(CountPlugins(), 0);
  EXPECT_TRUE(language::PluginRoutineTables().routines.empty());
  EXPECT_TRUE(language::PluginRoutineTables().plugins.empty());
}

}  // namespace
}  // namespace plugins

namespace plugins {
namespace {

// The structure's side: its plug-in list and the access groups of plug-ins.
class StructurePluginTest : public PluginLoaderTest {
 protected:
  void SetUp() override {
    PluginLoaderTest::SetUp();
    InitPseudoResources();
    structure_ =
        CreatePseudoResFile(platform::ColonPathFromPosix(root_) + ":Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
  }
  void TearDown() override {
    ClosePseudoResFile(structure_, false);
    PluginLoaderTest::TearDown();
  }
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // A plug-in list: the count written, then 64-byte entries of the names.
  static std::vector<UInt8> PluginList(SInt32 count, const std::vector<std::string>& names) {
    std::vector<UInt8> bytes = {UInt8(count >> 24), UInt8(count >> 16), UInt8(count >> 8),
                                UInt8(count)};
    for (const std::string& name : names) {
      std::vector<UInt8> entry(64, 0);
      entry[0] = UInt8(name.size());
      std::memcpy(entry.data() + 1, name.data(), name.size());
      entry[62] = 0x12;  // whatever was stored, the opening sets it afresh
      bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
  }
  SInt16 structure_ = 0;
};

TEST_F(StructurePluginTest, TheListRecordsTheFileOfThePluginOfEachName) {
  struct Case {
    const char* what;
    SInt32 count;
    std::vector<std::string> names;
    std::vector<bool> sum;  // per entry read: Sum's file recorded
    bool logged;
  };
  const Case cases[] = {
      {"names compared as language names",
       3,
       {"Echo2", "sum", "Other"},
       {false, true, false},
       false},
      {"a count past the entries", 9, {"Sum", "Other"}, {true, false}, true},
      {"a negative count", -1, {"Sum"}, {}, true},
  };
  CopyBuiltBundle("SumPlugin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClosePlugins();
    RemovePseudoResourceById('CPEL', 0, false);
    Add('CPEL', 0, PluginList(c.count, c.names));
    log_.clear();
    ReadPluginList();
    ASSERT_EQ(LoadPlugins(), noErr);
    const auto& variants = language::PluginRoutineTables().structureVariants;
    ASSERT_EQ(variants.size(), c.sum.size());
    for (size_t i = 0; i < variants.size(); ++i)
      EXPECT_EQ(variants[i], c.sum[i] ? PluginAt(PluginNamed("Sum"))->resourceFile : -1) << i;
    EXPECT_EQ(Logged("plug-in list says").size(), c.logged ? 1u : 0u);
  }
}

TEST_F(StructurePluginTest, AnAccessGroupComesFromTheStructureForIdsBelow15000) {
  Add('grac', 14000, {0, 0, 0, 3});
  Add('grac', 15300, {0, 0, 0, 4});
  MakeBundle(trusted_, "Low", {Descriptor(14000, "Low", 15100), Names(15100, {"LowCommand"})});
  MakeBundle(trusted_, "High", {Descriptor(15300, "High", 15100), Names(15100, {"HighCommand"})});
  ASSERT_EQ(LoadPlugins(), noErr);
  EXPECT_EQ(PluginAt(PluginNamed("Low"))->accessGroup, 3);
  EXPECT_EQ(PluginAt(PluginNamed("High"))->accessGroup, 0);
}

// Request 132: a group changed in the structure reaches the loaded entries
// of that id, and only theirs; a group removed leaves the entry's as it was.
TEST_F(StructurePluginTest, AGroupReloadReadsTheStructureAgainForThatId) {
  Add('grac', 14000, {0, 0, 0, 3});
  MakeBundle(trusted_, "Low", {Descriptor(14000, "Low", 15100), Names(15100, {"LowCommand"})});
  MakeBundle(trusted_, "Other",
             {Descriptor(14001, "Other", 15101), Names(15101, {"OtherCommand"})});
  ASSERT_EQ(LoadPlugins(), noErr);
  PluginEntry* low = PluginAt(PluginNamed("Low"));
  PluginEntry* other = PluginAt(PluginNamed("Other"));
  ASSERT_EQ(low->accessGroup, 3);
  ASSERT_EQ(other->accessGroup, 0);

  RemovePseudoResourceById('grac', 14000, false);
  Add('grac', 14000, {0, 0, 0, 9});
  Add('grac', 14001, {0, 0, 0, 5});
  ReloadPluginGroup(14000);
  EXPECT_EQ(low->accessGroup, 9);
  EXPECT_EQ(other->accessGroup, 0) << "another id is not read";
  ReloadPluginGroup(14001);
  EXPECT_EQ(other->accessGroup, 5);
  // The request reaches it through the server's seam.
  RemovePseudoResourceById('grac', 14000, false);
  Add('grac', 14000, {0, 0, 0, 2});
  ASSERT_NE(server::PluginHost().reloadGroup, nullptr);
  server::PluginHost().reloadGroup(14000);
  EXPECT_EQ(low->accessGroup, 2);
  RemovePseudoResourceById('grac', 14000, false);
  ReloadPluginGroup(14000);
  EXPECT_EQ(low->accessGroup, 2) << "no group in the structure: the entry keeps its own";
  ReloadPluginGroup(4321);  // no plug-in of that id: nothing happens
}

}  // namespace
}  // namespace plugins
