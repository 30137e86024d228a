// The verification of a structure of the previous generation: what each
// damage reports, the users check over the older stream form, the progress
// and its abort, the report file, and the confirmation that only writes the
// structure when it was accepted.
#include "engine/structure/ConversionCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/structure/ConversionReportFile.h"
#include "engine/structure/OlderStructureTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/StructureKeys.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"
#include "shell/Progress.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"

namespace {

using CcTestBytes = olderstructure::Bytes;
using olderstructure::OlderStructure;
using olderstructure::Situation;
using platform::QuestionKind;
using Line = ConversionReportLine;

constexpr UInt8 kCcTestDamagedMarker = 0xEE;

// The language's method check, as the tests see it: a method whose first
// byte is the marker does not walk.
bool CcTestMethodIsSound(Handle ccq7) {
  return GetHandleSize(ccq7) == 0 || UInt8((*ccq7)[0]) != kCcTestDamagedMarker;
}

CcTestBytes CcTestFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return CcTestBytes(std::istreambuf_iterator<char>(in), {});
}

// The virtual clock's start as a report's header shows it.
constexpr const char* kClockStart = "Saturday, January 1, 2000 00:00:00";

std::string CcTestText(SInt16 item) { return shell::ApplicationStringText(kConversionTexts, item); }

// A progress indicator that records what it is told and asks to stop at
// the update numbered `stopAt` (0: never).
struct CcTestIndicatorLog {
  std::vector<SInt32> values;
  SInt32 maximum = -1;
  SInt32 stopAt = 0;
};
CcTestIndicatorLog& CcTestIndicator() {
  static CcTestIndicatorLog log;
  return log;
}
class CcTestProgressIndicator : public shell::ProgressIndicator {
 public:
  void Relabel(ConstStr255Param, UInt8, UInt32) override {}
  void SetProgress(SInt32 current, SInt32 maximum, UInt8) override {
    CcTestIndicatorLog& log = CcTestIndicator();
    log.values.push_back(current);
    if (maximum >= 0) log.maximum = maximum;
    if (log.stopAt != 0 && SInt32(log.values.size()) == log.stopAt) shell::InterruptFlag = 1;
  }
  void PushMessage(ConstStr255Param) override {}
  void RestoreMessage() override {}
};

class ConversionCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7convcheck.");
    ASSERT_FALSE(dir_.empty());
    platform::SetClock(&clock_);
    randSeed = 1;
    InitPseudoResources();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    shell::AppGlobals().applicationResFile = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(shell::AppGlobals().applicationResFile, 0);
    CurrentConversionLanguageHooks().olderMethodIsSound = CcTestMethodIsSound;
    CcTestIndicator() = {};
    // Alone on the main fiber: the check's yields would run the main loop's
    // passes for nothing.
    shell::Scheduler().noSliceYield = 1;
  }
  void TearDown() override {
    CloseStructure();
    CurrentConversionLanguageHooks() = {};
    shell::CurrentProgressServices() = {};
    shell::ResetMainProgress();
    shell::Scheduler().noSliceYield = 0;
    shell::ResetServerSettingsForTests();
    platform::sim::ResetFileHooks();
    platform::CloseAllResFiles();
    engine_structure::ResetForTests();
    engine_base::ResetForTests();
    shell::ResetForTests();
    platform::SetClock(nullptr);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  std::string StructurePath() const { return dir_ + "/Old.Q7B"; }
  std::string ReportPath() const {
    return dir_ + "/" + shell::ApplicationStringText(kConversionReportNameList, 1);
  }
  // One report as the file holds it: its blank lines and header (the
  // virtual clock's date and time), its lines and the closing one, each
  // ended by a carriage return.
  static std::string ReportText(const std::vector<std::string>& lines, const char* when) {
    std::string text = "  \r  \r" + shell::ApplicationStringText(kConversionReportNameList, 2) +
                       "Old.Q7B, " + when + "\r  \r";
    for (const std::string& line : lines) text += line + "\r";
    return text + " \r";
  }

  // Writes the structure's file and opens it as the opening does for its
  // situation; the file is current.
  void OpenStructure(const OlderStructure& s) {
    CloseStructure();
    std::remove(ReportPath().c_str());
    olderstructure::WriteFile(StructurePath(), s.Image());
    const std::string colon = platform::ColonPathFromPosix(StructurePath());
    refNum_ = s.situation == Situation::kOlderKind ? OpenOldPseudoResFile(colon)
                                                   : OpenPseudoResFile(colon, false);
    ASSERT_GT(refNum_, 0) << PseudoResError();
  }
  void CloseStructure() {
    if (refNum_ > 0) ClosePseudoResFile(refNum_, false);
    refNum_ = 0;
  }
  // Loads every resource of the structure but `keep`, then makes every
  // later read of the disk fail: `keep` no longer loads.
  void MakeUnreadable(const OlderStructure& s, std::pair<ResType, SInt16> keep) {
    for (const auto& [key, bytes] : s.resources)
      if (key != keep) {
        ASSERT_NE(Get1PseudoResource(key.first, key.second), nullptr);
      }
    platform::sim::FailFileIOAfter(1, 1 << 20);
  }

  platform::ManualClock clock_;
  std::string dir_;
  SInt16 refNum_ = 0;
};

TEST_F(ConversionCheckTest, ASoundOlderStructurePassesWithoutReportOrChange) {
  for (Situation situation : {Situation::kOlderKind, Situation::kFormatNine}) {
    SCOPED_TRACE(situation == Situation::kOlderKind ? "older kind" : "format 9");
    OpenStructure(OlderStructure::Sound(situation));
    EXPECT_EQ(CurrentOlderStructureKind(), situation == Situation::kOlderKind
                                               ? OlderStructureKind::kOlderFile
                                               : OlderStructureKind::kFormatNine);
    const CcTestBytes before = CcTestFileBytes(StructurePath());
    platform::test::ScriptedResponder nobodyAsked;
    EXPECT_TRUE(ConfirmConversion());
    EXPECT_TRUE(OlderUsersAndGroupsAreSound());
    EXPECT_EQ(Get1PseudoResource(kConversionReportType, 0), nullptr);
    EXPECT_EQ(CcTestFileBytes(StructurePath()), before);
    EXPECT_NE(FSRefExists(FSRef{ReportPath()}), noErr);
  }
}

TEST_F(ConversionCheckTest, EachDamageIsReportedWithItsItemNumberAndName) {
  using S = OlderStructure;
  const Situation older = Situation::kOlderKind;
  const Situation nine = Situation::kFormatNine;
  const std::vector<SInt16> tables = {S::kCustomers, S::kInvoices};
  const CcTestBytes noUsers = olderstructure::OlderUsersStream({}, {});
  struct Case {
    const char* what;
    Situation situation;
    std::function<void(S&)> damage;
    std::vector<Line> lines;
    std::pair<ResType, SInt16> unreadable{0, 0};
  } cases[] = {
      {"no table list", older, [](S& s) { s.Remove('PRQ7', 0); }, {{12, 0, ""}}},
      {"an old table list under 1,066 bytes",
       older,
       [&](S& s) { s.Set('PRQ7', 0, olderstructure::OldPrefsRecord(tables, 1065)); },
       {{12, 2, ""}}},
      {"an old table count below 0",
       older,
       [&](S& s) { s.Set('PRQ7', 0, olderstructure::OldPrefsRecord(tables, 1066, -1)); },
       {{12, -1, ""}}},
      // Taken as 100 tables: the names and structures of tables 3 and up are
      // missing (their ids read 0).
      {"an old table count above 100",
       older,
       [&](S& s) { s.Set('PRQ7', 0, olderstructure::OldPrefsRecord(tables, 1066, 101)); },
       {{12, 101, ""}, {14, 3, ""}, {13, 3, ""}}},
      {"a format-9 table list shorter than its count",
       nine,
       [](S& s) { olderstructure::Put16(s.At('PRQ7', 0), 0, 3); },
       {{12, 3, ""}}},
      {"no table names", older, [](S& s) { s.Remove('WNQ7', 0); }, {{14, 1, ""}}},
      {"a table without a name",
       nine,
       [](S& s) { s.Set('WNQ7', 0, olderstructure::OldTableNames({"Customers"})); },
       {{
           14,
           2,
           "",
       }}},
      {"a table without its structure",
       older,
       [](S& s) { s.Remove('FIQ7', S::kInvoices); },
       {{13, 2, "Invoices"}}},
      {"a table structure a byte short",
       nine,
       [](S& s) { s.At('FIQ7', S::kCustomers).pop_back(); },
       {{13, 1, "Customers"}}},
      {"a table structure without its spare record",
       older,
       [](S& s) { s.At('FIQ7', S::kCustomers).resize(24 + 46 * 2); },
       {{13, 1, "Customers"}}},
      {"a negative field count",
       older,
       [](S& s) { olderstructure::Put16(s.At('FIQ7', S::kCustomers), 0, -1); },
       {{13, 1, "Customers"}}},
      {"a damaged subtable",
       older,
       [](S& s) { s.At('FIQ7', S::kLines).push_back(0); },
       {{13, 2, "[Invoices]Lines"}}},
      // The subtable field leads back to its own table, which could never
      // load; [Lines] is then reached by no table and checked on its own.
      {"a subtable leading back to its table",
       older,
       [](S& s) { olderstructure::Put16(s.At('FIQ7', S::kInvoices), 24 + 46 + 30, S::kInvoices); },
       {{13, 2, "[Invoices]Lines"}}},
      // [Lines] (depth 1) opens a chain of subtables: the one at depth 17
      // is deeper than the loader takes. The rest of the chain is then
      // reached by no table and checked on its own.
      {"subtables nested deeper than a structure loads",
       older,
       [](S& s) {
         for (SInt16 id = S::kLines; id < S::kLines + 17; ++id)
           s.Set('FIQ7', id,
                 olderstructure::OldTableStructure({.fields = {{"Deeper", 7, 0, SInt16(id + 1)}}}));
         s.Set('FIQ7', S::kLines + 17,
               olderstructure::OldTableStructure({.fields = {{"Last", 9}}}));
       },
       {{13, 2, "[Invoices]Deeper"}}},
      {"a damaged structure no table names",
       older,
       [](S& s) { s.Set('FIQ7', 150, CcTestBytes(30, 0)); },
       {{13, 150, ""}}},
      {"a form list counting more entries than it holds",
       older,
       [](S& s) {
         s.Set('TFQ7', S::kCustomerForms,
               olderstructure::OldFormList({{"Input", S::kInputForm}}, SInt16(2)));
       },
       {{15, S::kCustomerForms, "Customers"}}},
      {"a font name of 56 characters",
       older,
       [](S& s) {
         s.Set('FON#', S::kInputForm, olderstructure::FontList({{3, std::string(56, 'x')}}));
       },
       {{20, S::kInputForm, "Input"}}},
      {"a font list with a byte after its entries",
       nine,
       [](S& s) { s.At('FON#', S::kInputForm).push_back(0); },
       {{20, S::kInputForm, "Input"}}},
      {"a font list counting below 0",
       older,
       [](S& s) { olderstructure::Put16(s.At('FON#', S::kInputForm), 0, -1); },
       {{20, S::kInputForm, "Input"}}},
      {"a form that does not load",
       older,
       [](S&) {},
       {{17, S::kOutputForm, "Output"}},
       {'FOQ7', S::kOutputForm}},
      {"a project method naming no method",
       older,
       [](S& s) {
         s.Set(
             'TPQ7', 0,
             olderstructure::OldProjectMethods(
                 {{"Startup", S::kStartupMethod}, {"Missing", 499}, {"Report", S::kReportMethod}}));
       },
       {{16, 499, "Missing"}}},
      {"a project method list with a partial entry",
       older,
       [](S& s) { s.At('TPQ7', 0).resize(2 * 28 + 10); },
       {{21, 2, ""}}},
      {"a project method that does not walk",
       older,
       [](S& s) { s.At('CCQ7', S::kReportMethod)[0] = kCcTestDamagedMarker; },
       {{16, S::kReportMethod, "Report"}}},
      {"a form method that does not walk",
       nine,
       [](S& s) { s.At('CCQ7', S::kInputForm)[0] = kCcTestDamagedMarker; },
       {{16, S::kInputForm, "Input"}}},
      {"a method nothing names that does not walk",
       older,
       [](S& s) {
         CcTestBytes method = s.At('CCQ7', S::kStartupMethod);
         method[0] = kCcTestDamagedMarker;
         s.Set('CCQ7', 450, method);
       },
       {{16, 450, CcTestText(kReportUnnamedMethodItem)}}},
      {"a method that does not load",
       older,
       [](S&) {},
       {{16, S::kStartupMethod, "Startup"}},
       {'CCQ7', S::kStartupMethod}},
      {"a menu counting more items than it holds",
       older,
       [](S& s) {
         s.Set('MENQ', S::kFileMenu, olderstructure::OldMenu("File", {"New"}, SInt16(3)));
       },
       {{18, S::kFileMenu, "File"}}},
      {"a menu that does not load",
       nine,
       [](S&) {},
       {{18, S::kFileMenu, ""}},
       {'MENQ', S::kFileMenu}},
      {"a choice list that does not load",
       older,
       [](S&) {},
       {{19, S::kChoiceList, ""}},
       {'ENQ7', S::kChoiceList}},
      {"damaged users of the second table beside sound ones",
       older,
       [](S& s) {
         CcTestBytes cut = olderstructure::OlderUsersStream({{"Guest", ""}}, {});
         cut.resize(cut.size() - 1);
         s.Set('PAQ7', 1, olderstructure::ScrambledWithOlderKey(cut));
       },
       {{11, 1, ""}}},
      {"no users of the second table", nine, [](S& s) { s.Remove('PAQ7', 1); }, {{11, 1, ""}}},
      {"users scrambled with the current key",
       older,
       [&](S& s) {
         s.Set('PAQ7', 0,
               olderstructure::ScrambledWith(olderstructure::OlderUsersStream({{"Designer", ""}}),
                                             UsersResourceScrambleKey()));
       },
       {{11, 0, ""}}},
      {"several problems, in the order of the checks",
       older,
       [&](S& s) {
         s.Remove('PAQ7', 0);
         s.At('MENQ', S::kFileMenu).pop_back();
         s.At('FIQ7', S::kInvoices).pop_back();
         s.Set('PAQ7', 1, noUsers);  // not scrambled: reads as 4 non-zero counts
       },
       {{13, 2, "Invoices"}, {18, S::kFileMenu, "File"}, {11, 0, ""}, {11, 1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OlderStructure s = OlderStructure::Sound(c.situation);
    c.damage(s);
    OpenStructure(s);
    const OlderStructureKind kind = CurrentOlderStructureKind();
    if (c.unreadable.first != 0) MakeUnreadable(s, c.unreadable);
    const ConversionReport report = VerifyOlderStructure(kind);
    platform::sim::ResetFileHooks();
    EXPECT_EQ(report.lines, c.lines);
    EXPECT_FALSE(report.aborted);
  }
}

// Every layout whose size its counts decide is reported when cut anywhere;
// and no byte set to a large or negative value leads the check past the
// bytes it holds (which the sanitizer build would show).
TEST_F(ConversionCheckTest, ACutOrAlteredResourceNeverLeadsTheCheckOutsideItsBytes) {
  const OlderStructure sound = OlderStructure::Sound(Situation::kOlderKind);
  OpenStructure(sound);
  struct Cut {
    ResType type;
    SInt16 id;
    size_t shortest;  // cuts from here up are reported
  } cuts[] = {
      {'PRQ7', 0, 0},
      {'WNQ7', 0, 0},
      {'FIQ7', OlderStructure::kCustomers, 0},
      {'FIQ7', OlderStructure::kLines, 0},
      {'TFQ7', OlderStructure::kCustomerForms, 0},
      {'FON#', OlderStructure::kInputForm, 0},
      {'MENQ', OlderStructure::kFileMenu, 0},
      {'PAQ7', 0, 1},  // 0 bytes: an empty list
      {'PAQ7', 1, 1},
  };
  for (const Cut& c : cuts) {
    const CcTestBytes whole = sound.resources.at({c.type, c.id});
    Handle h = Get1PseudoResource(c.type, c.id);
    ASSERT_NE(h, nullptr);
    for (size_t length = c.shortest; length < whole.size(); ++length) {
      SetHandleSize(h, Size(length));
      std::copy_n(whole.begin(), length, reinterpret_cast<UInt8*>(*h));
      EXPECT_FALSE(VerifyOlderStructure(OlderStructureKind::kOlderFile).Empty())
          << pseudorestest::HandleBytes(h).size() << " bytes of a resource of " << whole.size();
    }
    SetHandleSize(h, Size(whole.size()));
    std::copy(whole.begin(), whole.end(), reinterpret_cast<UInt8*>(*h));
  }
  for (const auto& [key, whole] : sound.resources) {
    Handle h = Get1PseudoResource(key.first, key.second);
    ASSERT_NE(h, nullptr);
    UInt8* p = reinterpret_cast<UInt8*>(*h);
    for (size_t at = 0; at < whole.size(); ++at) {
      for (UInt8 value : {UInt8(0x7F), UInt8(0x80), UInt8(0xFF)}) {
        p[at] = value;
        IgnoreStatus(OSStatus(VerifyOlderStructure(OlderStructureKind::kOlderFile).lines.size()),
                     "only the walk's bounds are looked at");
        IgnoreStatus(OSStatus(OlderUsersAndGroupsAreSound()), "the same");
      }
      p[at] = whole[at];
    }
  }
  EXPECT_TRUE(VerifyOlderStructure(OlderStructureKind::kOlderFile).Empty());
}

TEST_F(ConversionCheckTest, TheUsersCheckWalksTheOlderStreamToItsEnd) {
  using olderstructure::OlderUsersStream;
  using olderstructure::ScrambledWithOlderKey;
  const CcTestBytes sound =
      OlderUsersStream({{"Designer", ""}, {"Sales", "pw"}}, {{"Staff", 1, {2}}});
  CcTestBytes groupless = OlderUsersStream({{"Designer", ""}}, {});
  // A first table above 32,767 bytes is scrambled all the same.
  std::vector<olderstructure::OldUser> many(400, {"User", "secret"});
  const CcTestBytes large = OlderUsersStream(many, {{"All", 1, {1, 2, 3}}});
  ASSERT_GT(large.size(), 32767u);
  auto edited = [&](std::function<void(CcTestBytes&)> f) {
    CcTestBytes b = sound;
    f(b);
    return b;
  };
  // The group's prefix at 4 + 2 x 96; its own count 34 bytes further.
  const size_t group = 4 + 2 * 96;
  struct Case {
    const char* what;
    std::optional<CcTestBytes> first, second;  // not scrambled yet; none: missing
    bool scramble;
    bool sound;
  } cases[] = {
      {"users and a group", sound, CcTestBytes{0, 0, 0, 0}, true, true},
      {"a first table above 32,767 bytes", large, CcTestBytes{0, 0, 0, 0}, true, true},
      {"two 0-byte tables", CcTestBytes{}, CcTestBytes{}, false, true},
      // Nothing after the counts is read when there is no user.
      {"no users, a group count and nothing else", CcTestBytes{0, 0, 0, 5, 1, 2}, CcTestBytes{},
       true, true},
      {"no second table", sound, std::nullopt, true, false},
      {"no first table", std::nullopt, CcTestBytes{}, true, false},
      {"a negative group count", edited([&](CcTestBytes& b) { olderstructure::Put16(b, 2, -1); }),
       CcTestBytes{}, true, false},
      {"a negative user count", CcTestBytes{0xFF, 0xFE, 0, 0}, CcTestBytes{}, true, false},
      {"the current stream form", edited([&](CcTestBytes& b) {
         b.insert(b.begin(), {0xA0, 0xA0});
       }),
       CcTestBytes{}, true, false},
      {"a group whose prefix is not its count",
       edited([&](CcTestBytes& b) { olderstructure::Put16(b, group + 34, 2); }), CcTestBytes{},
       true, false},
      {"a byte after the last group", edited([](CcTestBytes& b) { b.push_back(0); }), CcTestBytes{},
       true, false},
      {"a user record cut short", CcTestBytes(groupless.begin(), groupless.end() - 1),
       CcTestBytes{}, true, false},
      {"three bytes", CcTestBytes{0, 0, 0}, CcTestBytes{}, true, false},
      {"a second table scrambled with the current key", CcTestBytes{}, groupless, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OlderStructure s = OlderStructure::Sound(Situation::kFormatNine);
    s.Remove('PAQ7', 0);
    s.Remove('PAQ7', 1);
    const std::optional<CcTestBytes>* tables[] = {&c.first, &c.second};
    for (SInt16 id = 0; id < 2; ++id) {
      if (!tables[id]->has_value()) continue;
      CcTestBytes stored = **tables[id];
      if (c.scramble)
        stored = olderstructure::ScrambledWithOlderKey(stored);
      else if (!stored.empty())
        stored = olderstructure::ScrambledWith(stored, UsersResourceScrambleKey());
      s.Set('PAQ7', id, stored);
    }
    OpenStructure(s);
    EXPECT_EQ(OlderUsersAndGroupsAreSound(), c.sound);
    const ConversionReport report = VerifyOlderStructure(OlderStructureKind::kFormatNine);
    EXPECT_EQ(report.Empty(), c.sound);
  }
}

// Nobody at the console: the daemon declines unless the setting allows it;
// a service of an application holding 'TRUC' 128 does not ask. The report
// is beside the structure either way; only an accepted one is kept in it
// (in an older-kind file, by the conversion's own write).
TEST_F(ConversionCheckTest, OnlyAnAcceptedConversionWritesTheStructure) {
  struct Case {
    const char* what;
    Situation situation;
    const char* setting;  // null: not set
    bool service;
    bool accepted;
    size_t confirmations;
  } cases[] = {
      {"declined by default", Situation::kOlderKind, nullptr, false, false, 1},
      {"declined by the setting", Situation::kFormatNine, "no", false, false, 1},
      {"accepted by the setting", Situation::kOlderKind, "yes", false, true, 1},
      {"accepted by the setting, format 9", Situation::kFormatNine, "yes", false, true, 1},
      {"a service accepts without asking", Situation::kOlderKind, nullptr, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::ResetServerSettingsForTests();
    if (c.setting) shell::SetServerSettingForTests(kConvertStructureSetting, c.setting);
    shell::AppGlobals().serviceMode = c.service ? 1 : 0;
    OlderStructure s = OlderStructure::Sound(c.situation);
    s.At('FIQ7', OlderStructure::kCustomers).pop_back();
    s.Remove('PAQ7', 1);
    OpenStructure(s);
    const std::string expected = CcTestText(13) + " 1 Customers\n" + CcTestText(11) + " 1\n";
    const std::string expectedFile =
        ReportText({CcTestText(13) + " 1 Customers", CcTestText(11) + " 1"}, kClockStart);
    const CcTestBytes before = CcTestFileBytes(StructurePath());
    IgnoreStatus(OSStatus(platform::sim::TakeAskedQuestions().size()), "forget earlier questions");

    EXPECT_EQ(ConfirmConversion(), c.accepted);

    std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    size_t confirmations = 0;
    for (const platform::Question& q : asked) {
      if (q.source != "ConvertConfirm") continue;
      ++confirmations;
      EXPECT_EQ(q.texts, std::vector<std::string>{CcTestText(kConversionProblemsItem)});
    }
    EXPECT_EQ(confirmations, c.confirmations);
    const bool declinedAlert =
        !asked.empty() && asked.back().texts == std::vector<std::string>{CcTestText(6)};
    EXPECT_EQ(declinedAlert, !c.accepted);

    EXPECT_EQ(CcTestFileBytes(ReportPath()), CcTestBytes(expectedFile.begin(), expectedFile.end()));
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(FSRef{ReportPath()}, &info), noErr);
    EXPECT_EQ(info.fileType, kConversionReportFileType);
    EXPECT_EQ(info.fileCreator, kConversionReportFileCreator);

    if (!c.accepted) {
      EXPECT_EQ(CcTestFileBytes(StructurePath()), before);
      EXPECT_EQ(Get1PseudoResource(kConversionReportType, 0), nullptr);
      continue;
    }
    if (c.situation == Situation::kOlderKind) {
      // Held for the conversion's one write: until then the older file is
      // as it was, so a crash leaves it still readable as older.
      EXPECT_EQ(CcTestFileBytes(StructurePath()), before);
      Handle held = Get1PseudoResource(kConversionReportType, 0);
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(pseudorestest::HandleBytes(held), CcTestBytes(expected.begin(), expected.end()));
      continue;
    }
    // Kept on disk: a reading of the file as it is now finds the report.
    CloseStructure();
    refNum_ = OpenPseudoResFile(platform::ColonPathFromPosix(StructurePath()), true);
    ASSERT_GT(refNum_, 0);
    Handle kept = Get1PseudoResource(kConversionReportType, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(pseudorestest::HandleBytes(kept), CcTestBytes(expected.begin(), expected.end()));
  }
  shell::AppGlobals().serviceMode = 0;
}

// Each conversion with problems appends its own report; a report that
// cannot be made stops nothing.
TEST_F(ConversionCheckTest, ConversionsAppendTheirReportsToOneFile) {
  OlderStructure s = OlderStructure::Sound(Situation::kFormatNine);
  s.Remove('PAQ7', 1);
  OpenStructure(s);
  const std::vector<std::string> lines = {CcTestText(11) + " 1"};
  // Declined (the daemon's answer), so the structure stays to be converted.
  EXPECT_FALSE(ConfirmConversion());
  clock_.AdvanceMicroseconds(UInt64(3723) * 1000000);  // 1 h 2 min 3 s
  EXPECT_FALSE(ConfirmConversion());
  const std::string expected =
      ReportText(lines, kClockStart) + ReportText(lines, "Saturday, January 1, 2000 01:02:03");
  EXPECT_EQ(CcTestFileBytes(ReportPath()), CcTestBytes(expected.begin(), expected.end()));

  // The report's name taken by a folder: no report, and the conversion
  // still goes on when accepted.
  std::remove(ReportPath().c_str());
  ASSERT_EQ(mkdir(ReportPath().c_str(), 0755), 0);
  shell::SetServerSettingForTests(kConvertStructureSetting, "yes");
  EXPECT_TRUE(ConfirmConversion());
  rmdir(ReportPath().c_str());
}

TEST_F(ConversionCheckTest, TheProgressCountsTheResourcesAndAnAbortStopsTheChecks) {
  shell::ProgressServices& services = shell::CurrentProgressServices();
  services.servesClient = [] { return true; };
  services.newClientIndicator = [](ConstStr255Param message, UInt8,
                                   UInt32) -> shell::ProgressIndicator* {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message + 1), message[0]),
              CcTestText(kConversionProgressItem));
    return new CcTestProgressIndicator;
  };
  // 2 x 3 methods + 3 table structures + 2 form lists + 2 forms + 1 menu +
  // 1 choice list.
  const SInt32 maximum = 15;
  struct Case {
    const char* what;
    SInt32 stopAt;  // 0: never
    std::vector<Line> lines;
  } cases[] = {
      // Without a stop the damaged table and the second table's users are
      // both reported.
      {"not stopped", 0, {{13, 1, "Customers"}, {11, 1, ""}}},
      {"stopped at the first table", 1, {{10, 0, ""}}},
      // Tables (3) and form lists (2) are done; the first form stops; no
      // later check runs, the users' among them.
      {"stopped at the first form", 6, {{13, 1, "Customers"}, {10, 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OlderStructure s = OlderStructure::Sound(Situation::kOlderKind);
    s.At('FIQ7', OlderStructure::kCustomers).pop_back();
    s.Remove('PAQ7', 1);
    OpenStructure(s);
    CcTestIndicator() = {};
    CcTestIndicator().stopAt = c.stopAt;
    shell::InterruptFlag = 1;  // an earlier request is not this check's

    const ConversionReport report = VerifyOlderStructure(OlderStructureKind::kOlderFile);

    EXPECT_EQ(report.lines, c.lines);
    EXPECT_EQ(report.aborted, c.stopAt != 0);
    EXPECT_EQ(shell::InterruptFlag, 0);
    EXPECT_EQ(shell::CurrentProgressCount(), 0);
    EXPECT_EQ(CcTestIndicator().maximum, maximum);
    // One step per item, never past the maximum; a stop ends at its step.
    const std::vector<SInt32>& values = CcTestIndicator().values;
    ASSERT_FALSE(values.empty());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], SInt32(i + 1));
    EXPECT_LE(values.back(), maximum);
    if (c.stopAt != 0) {
      EXPECT_EQ(values.back(), c.stopAt);
    }
  }
}

TEST_F(ConversionCheckTest, AStoppedCheckAsksWithItsOwnMessage) {
  shell::ProgressServices& services = shell::CurrentProgressServices();
  services.servesClient = [] { return true; };
  services.newClientIndicator = [](ConstStr255Param, UInt8, UInt32) -> shell::ProgressIndicator* {
    return new CcTestProgressIndicator;
  };
  CcTestIndicator().stopAt = 2;
  OpenStructure(OlderStructure::Sound(Situation::kOlderKind));
  const CcTestBytes before = CcTestFileBytes(StructurePath());
  platform::test::ScriptedResponder responder;
  responder.Expect(QuestionKind::kModalDialog, CcTestText(kConversionAbortedItem),
                   platform::ItemAnswer(2));
  responder.Expect(QuestionKind::kAlert, CcTestText(kConversionDeclinedItem),
                   platform::ItemAnswer(1));
  EXPECT_FALSE(ConfirmConversion());
  const std::string expected = ReportText({CcTestText(kReportStoppedItem)}, kClockStart);
  EXPECT_EQ(CcTestFileBytes(ReportPath()), CcTestBytes(expected.begin(), expected.end()));
  EXPECT_EQ(CcTestFileBytes(StructurePath()), before);
}

}  // namespace
