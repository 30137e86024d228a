/*
 * Checks the module's error alerts, questions, dialog placement, character lists, default
 * preferences and document paths, mostly against the application's own resources. The fixture
 * supplies fresh globals, an area and the host entry point, so a module call travels through a
 * host selector to the shell's alert, where a scripted responder answers it. Expected values are
 * largely read from the resources or measured from the font rather than written out. A test that
 * needs other host answers sets further selectors, and TearDown resets them.
 */
#include "chart/base/ChartModuleResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/base/ChartDocumentPath.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextMetrics.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ui/Alerts.h"

namespace chart::test {
namespace {

// The application's resources open, the module's globals and an area, and
// the real host entry point with the alert selectors served as the
// application serves them (shell/ui/Alerts.h, answered by the Responder).
class ModuleResourcesTest : public AppResourcesTest {
 protected:
  // The display globals are initialised before gChartGlobals points at them, and the old host
  // callback is saved before it is replaced, because TearDown has to put it back.
  void SetUp() override {
    AppResourcesTest::SetUp();
    platform::sim::ResetMemoryHooks();
    globals_ = std::make_unique<ChartGlobals>();
    ChartInitDisplayGlobals(globals_.get());
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    savedCallback_ = HostHooks().hostCallback;
    HostHooks().hostCallback = plugins::HostEntryPoint;
    plugins::SetHostSelector(249, [](HostParamBlock* b) {
      shell::ShowAlert(static_cast<ConstStringPtr>(b->longAddresses[0]));
    });
    // The answer goes back in longs[1], 1 for accepted and 0 for cancelled; the module's questions
    // turn these into 1 and 2.
    plugins::SetHostSelector(250, [](HostParamBlock* b) {
      b->longs[1] =
          shell::ShowConfirmDialog(nullptr, static_cast<ConstStringPtr>(b->longAddresses[0])) ? 1
                                                                                              : 0;
    });
  }
  void TearDown() override {
    HostHooks().hostCallback = savedCallback_;
    plugins::ResetHostSelectorsForTests();
    // Cleared while globals_ still owns the block, so the global pointer does not outlive what it
    // points to.
    gChartGlobals = nullptr;
    AppResourcesTest::TearDown();
  }
  // GetIndString gives an empty string for a missing list or index, which is why both callers
  // assert that the text is not empty.
  std::string ListItem(SInt16 list, SInt16 index) {
    Str255 text;
    GetIndString(text, list, index);
    return FromP(text);
  }
  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  HostCallbackProc savedCallback_ = nullptr;
};

// A code from 1 to 66 is itself the index into list 14521. A system error is looked up in list
// 14520, and a code found in neither way shows string 1 of that list with the number appended, so
// 67 gives that prefix followed by "67".
TEST_F(ModuleResourcesTest, ErrorCodesShowTheirTextsThroughTheHostsAlert) {
  struct Case {
    SInt16 code;
    SInt16 list;
    SInt16 index;
    const char* appended;
  } cases[] = {
      {-43, 14520, 8, ""},                           // a system error of the table
      {-108, 14520, 20, ""},                         // memory
      {25, 14521, 25, ""},                           // the module's own code
      {-50, 14520, 1, "-50"},                        // any other code: the prefix and the number
      {0, 14520, 1, "0"},     {67, 14520, 1, "67"},  // above the module's codes
  };
  for (const Case& c : cases) {
    const std::string expected = ListItem(c.list, c.index) + c.appended;
    // Without this check a missing string would leave an empty text, or the bare number, as the
    // expectation.
    ASSERT_FALSE(ListItem(c.list, c.index).empty()) << c.code;
    GrafPtr before = nullptr;
    GetPort(&before);
    {
      // The script lives for one case, so each code is matched against its own expectation alone.
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kAlert, expected, platform::ItemAnswer(1));
      ShowModuleError(area_.get(), c.code);
    }
    GrafPtr after = nullptr;
    GetPort(&after);
    EXPECT_EQ(after, before) << c.code;
  }
}

// The answers are used up in order, so the same confirmation is accepted the first time and
// cancelled the second. The alert is answered with item 1 as well, yet must give 2, since only the
// confirming kind can answer 1.
TEST_F(ModuleResourcesTest, QuestionsConfirmAlertOrShowNothingByKind) {
  const std::string message = ListItem(kChartMessagesID, 1);
  ASSERT_FALSE(message.empty());
  platform::test::ScriptedResponder script;
  // The third expectation holds just the first word of "Replace it", so it relies on the script
  // matching part of a question's text.
  script.Expect(platform::QuestionKind::kAlert, message, platform::ItemAnswer(1))
      .Expect(platform::QuestionKind::kAlert, message, platform::CancelAnswer())
      .Expect(platform::QuestionKind::kAlert, "Replace", platform::ItemAnswer(1));
  EXPECT_EQ(AskUserIndexed(area_.get(), 0, kChartConfirmKind, 1), 1);
  EXPECT_EQ(AskUserIndexed(area_.get(), 0, kChartConfirmKind, 1), 2);
  EXPECT_EQ(AskUser(area_.get(), 0, kChartAlertKind, PText("Replace it")), 2);
  // Another kind asks nothing (the script fails on any question).
  EXPECT_EQ(AskUser(area_.get(), 0, 14533, PText("never shown")), 2);
}

TEST_F(ModuleResourcesTest, DialogsArePlacedAThirdDownAndCentredBelowTheMenuBar) {
  // The numbers below depend on this height and on a screen of 1024 x 768, which leaves 746 pixels
  // under the bar.
  ASSERT_EQ(GetMBarHeight(), 22);
  // A 300 x 200 template: its frame of 316 x 216 goes to top 22 + (746 -
  // 216) / 3 and left (1024 - 316) / 2, the template 8 pixels inside.
  Rect r{0, 0, 200, 300};
  // A negative inset grows the rectangle by 8 on each side. The free height is then 746 - 216 =
  // 530, a third of it is 176 in whole numbers, and 22 + 176 gives the top of 198.
  InsetRect(&r, -8, -8);
  EXPECT_EQ(PlaceRectOnScreen(area_.get(), nullptr, &r), 198);
  EXPECT_EQ(r.left, 354);
  EXPECT_EQ(r.bottom - r.top, 216);
  InsetRect(&r, 8, 8);
  EXPECT_EQ(r.top, 206);
  EXPECT_EQ(r.left, 362);
  // Taller than the screen: one pixel below the menu bar.
  Rect tall{0, 0, 900, 100};
  // The free height is 746 - 900 = -154 here, so the plain formula would put the top above the
  // screen; the lower limit of 23 takes over.
  EXPECT_EQ(PlaceRectOnScreen(area_.get(), nullptr, &tall), 23);

  // The progress dialog's template is written back where it opens.
  Handle dlog = GetResource(MakeOSType("DLOG"), kChartProgressDialogID);
  ASSERT_NE(dlog, nullptr);
  // A 'DLOG' begins with its bounds as four big-endian words: top, left, bottom, right. The size
  // is taken now because the placement below overwrites these words.
  const auto* b = reinterpret_cast<const UInt8*>(*dlog);
  const SInt16 height = SInt16(platform::ReadBE16(b + 4) - platform::ReadBE16(b));
  const SInt16 width = SInt16(platform::ReadBE16(b + 6) - platform::ReadBE16(b + 2));
  Rect placed;
  PlaceDialogResource(area_.get(), nullptr, MakeOSType("DLOG"), kChartProgressDialogID, &placed);
  // The frame adds 16 to the height for the centring, and the final 8 steps from the frame back to
  // the template.
  EXPECT_EQ(placed.top, 22 + ((768 - 22) - (height + 16)) / 3 + 8);
  EXPECT_EQ(placed.left, (1024 - (width + 16)) / 2 + 8);
  // The handle is dereferenced again instead of using b, since the block may have moved during the
  // call.
  EXPECT_EQ(SInt16(platform::ReadBE16(*dlog)), placed.top);
  EXPECT_EQ(SInt16(platform::ReadBE16(*dlog + 2)), placed.left);
  // Another type, or a missing template, gives the empty rectangle.
  PlaceDialogResource(area_.get(), nullptr, MakeOSType("MENU"), kChartProgressDialogID, &placed);
  // The rectangle still held the previous placement, so a zero shows that the call cleared it.
  EXPECT_EQ(placed.bottom, 0);
  PlaceDialogResource(area_.get(), nullptr, MakeOSType("DLOG"), 31999, &placed);
  EXPECT_EQ(placed.right, 0);

  DialogRef dialog = OpenModuleDialog(area_.get(), nullptr, kChartProgressDialogID, nullptr);
  ASSERT_NE(dialog, nullptr);
  GrafPtr port = nullptr;
  GetPort(&port);
  // Drawing after the open must land in the dialog, so its port has to be the current one.
  EXPECT_EQ(port, GetDialogPort(dialog));
  CloseModuleDialog(dialog);
  EXPECT_EQ(OpenModuleDialog(area_.get(), nullptr, 31999, nullptr), nullptr);
}

TEST_F(ModuleResourcesTest, ListCharactersOutsideTheListAreZero) {
  Handle list = GetResource(MakeOSType("CHR#"), kChartMessagesID);
  ASSERT_NE(list, nullptr);
  const SInt16 count = SInt16(platform::ReadBE16(*list));
  ASSERT_GT(count, 0);
  // The list is a big-endian count word followed by one byte per character. Character i therefore
  // sits at byte 1 + i: the first at 2, the last at 1 + count.
  EXPECT_EQ(GetListChar(area_.get(), 1, kChartMessagesID), UInt8((*list)[2]));
  EXPECT_EQ(GetListChar(area_.get(), count, kChartMessagesID), UInt8((*list)[1 + count]));
  EXPECT_EQ(GetListChar(area_.get(), 0, kChartMessagesID), 0);
  EXPECT_EQ(GetListChar(area_.get(), SInt16(count + 1), kChartMessagesID), 0);
  EXPECT_EQ(GetListChar(area_.get(), 1, 31999), 0);
}

TEST_F(ModuleResourcesTest, PreferencesAndMenuStyleHaveTheirDefaultsWithoutResources) {
  // With no resource file open each lookup fails, which forces the built-in defaults.
  platform::CloseAllResFiles();
  LoadModulePreferences(globals_.get());
  // A Pascal string: the length byte 4, then its four characters. It sits at offset 2, behind the
  // word checked next.
  const UInt8 suffix[] = {4, '(', 'C', 'T', ')'};
  EXPECT_EQ(std::memcmp(globals_->drawPrefs + 2, suffix, sizeof suffix), 0);
  EXPECT_EQ(platform::ReadBE16(globals_->drawPrefs), 0);
  EXPECT_EQ(globals_->displayDepth, 1);

  // The menu style's missing metrics come from the application font at 9
  // points, bold: twice a space, the descent + 1, ascent + baseline + 1.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // The font is measured in a port of its own, so the current port keeps its text settings. That
  // port is made current again before the scratch one is disposed of.
  CGrafPtr scratch = CreateNewPort();
  SetPort(scratch);
  TextFont(GetAppFont());
  TextSize(9);
  TextFace(bold);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 space = CharWidth(' ');
  SetPort(saved);
  DisposePort(scratch);
  const UInt8* m = globals_->menuStyle;
  EXPECT_EQ(SInt16(platform::ReadBE16(m + 2)), GetAppFont());
  EXPECT_EQ(SInt16(platform::ReadBE16(m + 4)), 9);
  EXPECT_EQ(SInt16(platform::ReadBE16(m + 6)), 2 * space);
  EXPECT_EQ(SInt16(platform::ReadBE16(m + 8)), info.descent + 1);
  // The baseline at offset 8 is already descent + 1, so ascent + baseline + 1 comes to ascent +
  // descent + 2. With an ascent of 9 and a descent of 2 the words would be 3 and 13.
  EXPECT_EQ(SInt16(platform::ReadBE16(m + 0)), info.ascent + info.descent + 2);
  EXPECT_EQ(m[12], 1);
}

TEST_F(ModuleResourcesTest, DocumentPathJoinsTheHostsFolderTheNameAndTheSuffix) {
  UInt32 flags = 0;
  std::string structure = "Disk:Bases:Invoices.4DB";
  std::string documents = "Disk:Documents:";
  // The selectors capture the locals by reference, so changing flags or structure later changes
  // what the host answers. Bit 26 of the flags selects the structure's folder instead of the
  // documents folder.
  plugins::SetHostSelector(56, [&](HostParamBlock* b) {
    b->longs[0] = SInt32(flags);
    b->longs[1] = 2053;
  });
  auto text = [](HostParamBlock* b, const std::string& s) {
    // The host's text is a Pascal string, so the length goes in front and the source may have at
    // most 255 characters.
    b->text[0] = UInt8(s.size());
    std::memcpy(b->text + 1, s.data(), s.size());
  };
  plugins::SetHostSelector(335, [&](HostParamBlock* b) { text(b, structure); });
  plugins::SetHostSelector(411, [&](HostParamBlock* b) { text(b, documents); });

  // "Disk:Documents:" takes 15 characters and "_.QCT" takes 5, so a name of 235 fills the 255 of a
  // Str255 exactly. A name of 236 would need 256 and gets bdNamErr with an empty path.
  struct Case {
    const char* what;
    UInt32 flags;
    std::string name;
    OSErr err;
    std::string path;
  } cases[] = {
      {"documents folder", 0, "Sales", noErr, "Disk:Documents:Sales_.QCT"},
      {"beside the structure", 1u << 26, "Sales", noErr, "Disk:Bases:Sales_.QCT"},
      {"a colon stays in the name", 0, "Q1:Q2", noErr, "Disk:Documents:Q1/Q2_.QCT"},
      {"no name", 0, "", noErr, ""},
      {"exactly 255", 0, std::string(255 - 15 - 5, 'n'), noErr,
       "Disk:Documents:" + std::string(235, 'n') + "_.QCT"},
      {"one more is refused, not cut", 0, std::string(236, 'n'), bdNamErr, ""},
  };
  for (const Case& c : cases) {
    flags = c.flags;
    std::memcpy(area_->name, PText(c.name).b, 256);
    Str255 path;
    // A false length is planted so that the cases expecting an empty path pass only if the call
    // writes one.
    path[0] = 9;
    EXPECT_EQ(ChartDocumentPath(area_.get(), path, ':'), c.err) << c.what;
    EXPECT_EQ(FromP(path), c.path) << c.what;
  }
  // A structure path without the separator gives no folder.
  structure = "Invoices";
  flags = 1u << 26;
  std::memcpy(area_->name, PText("A").b, 256);
  Str255 path;
  EXPECT_EQ(ChartDocumentPath(area_.get(), path, ':'), noErr);
  EXPECT_EQ(FromP(path), "A_.QCT");
}

}  // namespace
}  // namespace chart::test
