// The borders dialog run over its form's objects by a scripted toolkit: the
// inner choices follow the selection, presets and boxes give the borders
// the chooser's line in the menu's colour, a cleared box gives the cells'
// own border back, the mixed item marks every border mixed, a restore
// starts again, and a cancel after any edit hands back the set the dialog
// was given. The chooser and the preview are drawn against goldens.
#include "reports/quickreport/ui/CQRCellBorderDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/ScriptedHostForTests.h"
#include "framework/system/SystemColors.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Windows.h"
#include "reports/quickreport/ui/CQRBorderChooser.h"
#include "reports/quickreport/ui/CQRBorderViewer.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport::border_dialog_test {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;
using Step = ScriptedFormToolkit::Step;
using Record = ScriptedFormToolkit::Record;

// The editor's view as the dialog asks it.
class SelectionOwner : public VFrame, public CQR_BorderDialogOwner {
 public:
  SelectionOwner(bool v, bool h) : vertical(v), horizontal(h) {}
  void GetInnerBorderOptions(bool* v, bool* h) override {
    *v = vertical;
    *h = horizontal;
  }
  bool vertical, horizontal;
};

QRBorder Line(UInt8 kind, UInt8 red = 0, UInt8 green = 0, UInt8 blue = 0) {
  return QRBorder{kind, red, green, blue};
}

// A set of six different borders, as cells might have them.
QRBorderSet CellsOwnSet() {
  QRBorderSet set;
  set.borders[kQRBorderLeft] = Line(kQRBorderTwo, 0xFF, 0, 0);
  set.borders[kQRBorderInnerVertical] = Line(kQRBorderDotted);
  set.borders[kQRBorderRight] = Line(kQRBorderGrey, 0, 0, 0xFF);
  set.borders[kQRBorderTop] = Line(kQRBorderOne, 0, 0x80, 0);
  set.borders[kQRBorderInnerHorizontal] = Line(kQRBorderNone);
  set.borders[kQRBorderBottom] = Line(kQRBorderMixed, 1, 2, 3);
  return set;
}

std::string Describe(const QRBorderSet& set) {
  std::string out;
  for (const QRBorder& b : set.borders)
    out += std::to_string(b.kind) + "/" + std::to_string(b.red) + "," + std::to_string(b.green) +
           "," + std::to_string(b.blue) + " ";
  return out;
}

// The chooser's items by line kind (item 1 mixed, 2 none, 3 dotted, 4 grey,
// 5 one point, 6 two points).
constexpr SInt32 kItemMixed = 1, kItemOnePoint = 5;

class BorderDialogTest : public test::QRScreenTest {
 public:
  void SetUp() override {
    QRScreenTest::SetUp();
    host_ = std::make_unique<ScriptedHost>();
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm(kQRBordersForm);
    host_->On(kHostSelDefaultLook);  // the components ask which look they draw in
  }
  void TearDown() override {
    EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    toolkit_.reset();
    host_.reset();
    platform::sim::ResetWindows();
    QRScreenTest::TearDown();
  }

  // A step inside which the dialog's two areas start (as the toolkit
  // starts a form's plug-in areas), then `more` runs; it ends with an
  // object event on `object`.
  void StartAreas(CQRCellBorderDialog& dialog, const std::string& object,
                  std::function<void(CQRCellBorderDialog&)> more = {}) {
    Step step;
    step.object = object;
    step.during = [this, &dialog, more](Record&) {
      SetPortWindowPort(dialog.GetWindow());
      static Rect chooserRect{32, 12, 92, 112}, previewRect{32, 200, 172, 400};
      const unsigned char chooser[] = "\x08vChooser";
      const unsigned char preview[] = "\x08vPreview";
      HostAreaEvent start{};
      start.what = kAreaEventStart;
      VDialQ7::AreaEventProc(&areaData_[0], chooser, intptr_t(&chooserRect), &start);
      VDialQ7::AreaEventProc(&areaData_[1], preview, intptr_t(&previewRect), &start);
      if (more) more(dialog);
    };
    toolkit_->AddStep(std::move(step));
  }
  // A step that sets form variables and ends with an object event.
  void Press(const std::string& object, std::map<std::string, SInt32> longs = {}) {
    Step step;
    step.object = object;
    step.during = [longs](Record& r) {
      for (const auto& [name, value] : longs) r.longs[name] = value;
    };
    toolkit_->AddStep(std::move(step));
  }
  // The last step: the areas end (as the form closes them), then the
  // dialog is accepted through "bOK" or cancelled.
  void Close(bool accept) {
    Step step;
    step.object = accept ? "bOK" : "bCancel";
    step.closing = true;
    step.cancelled = !accept;
    step.during = [this](Record&) {
      HostAreaEvent end{};
      end.what = kAreaEventEnd;
      const unsigned char chooser[] = "\x08vChooser";
      const unsigned char preview[] = "\x08vPreview";
      if (areaData_[0] != nullptr) VDialQ7::AreaEventProc(&areaData_[0], chooser, 0, &end);
      if (areaData_[1] != nullptr) VDialQ7::AreaEventProc(&areaData_[1], preview, 0, &end);
    };
    toolkit_->AddStep(std::move(step));
  }
  static std::function<void(CQRCellBorderDialog&)> Pick(SInt32 item) {
    return [item](CQRCellBorderDialog& d) {
      ASSERT_NE(d.GetChooser(), nullptr);
      d.GetChooser()->Select(item, false);
    };
  }
  // The enabled state each object was last given (selector 204).
  std::map<std::string, int> Enabled() const {
    std::map<std::string, int> out;
    for (const hosttest::HostCall* c : host_->CallsOf(204)) out[c->Name()] = c->in.byte8;
    return out;
  }
  Record& Form() { return *toolkit_->LastRecord(); }

  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
  void* areaData_[2] = {nullptr, nullptr};
};

// A selection of one cell has no inner borders: their boxes and the
// presets that set them are disabled, the preview shows no inner line, and
// the frame preset leaves both inner borders none. Wider selections enable
// what they have.
TEST_F(BorderDialogTest, TheInnerChoicesFollowTheSelection) {
  struct Case {
    const char* what;
    bool vertical, horizontal;
    std::map<std::string, int> enabled;
  };
  const Case cases[] = {
      {"one column, one row",
       false,
       false,
       {{"bAll", 0}, {"bColumn", 0}, {"bRow", 0}, {"chkHInner", 0}, {"chkVInner", 0}}},
      {"several columns",
       true,
       false,
       {{"bAll", 0}, {"bColumn", 1}, {"bRow", 0}, {"chkHInner", 0}, {"chkVInner", 1}}},
      {"several rows",
       false,
       true,
       {{"bAll", 0}, {"bColumn", 0}, {"bRow", 1}, {"chkHInner", 1}, {"chkVInner", 0}}},
      {"a block",
       true,
       true,
       {{"bAll", 1}, {"bColumn", 1}, {"bRow", 1}, {"chkHInner", 1}, {"chkVInner", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->ClearCalls();
    areaData_[0] = areaData_[1] = nullptr;
    SelectionOwner owner(c.vertical, c.horizontal);
    CQRCellBorderDialog dialog(&owner, CellsOwnSet());
    StartAreas(dialog, "bBorder", Pick(kItemOnePoint));
    Close(true);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(Enabled(), c.enabled);
    EXPECT_EQ(Form().form, kQRBordersForm);
    const QRBorderSet& r = dialog.resultBorders;
    for (int i : {kQRBorderLeft, kQRBorderRight, kQRBorderTop, kQRBorderBottom})
      EXPECT_EQ(r.borders[i].kind, kQRBorderOne) << i;
    EXPECT_EQ(r.borders[kQRBorderInnerVertical].kind, kQRBorderNone);
    EXPECT_EQ(r.borders[kQRBorderInnerHorizontal].kind, kQRBorderNone);
    // The boxes match the preset; an inner box only where the line shows.
    EXPECT_EQ(Form().longs["chkLeft"], 1);
    EXPECT_EQ(Form().longs["chkBottom"], 1);
    EXPECT_EQ(Form().longs["chkVInner"], 0);
    EXPECT_EQ(dialog.ShowsVerticalInner(), c.vertical);
    EXPECT_EQ(dialog.ShowsHorizontalInner(), c.horizontal);
    EXPECT_EQ(Form().longs["arColors"], 1);
  }
}

// The presets over a block: each border the current line or none, and the
// boxes to match.
TEST_F(BorderDialogTest, PresetsSetTheBordersAndTheBoxes) {
  struct Case {
    const char* preset;
    const char* kinds;  // left, inner vertical, right, top, inner horizontal, bottom
  };
  const Case cases[] = {
      {"bNone", "000000"}, {"bBottom", "000003"}, {"bBorder", "303303"},
      {"bAll", "333333"},  {"bColumn", "333303"}, {"bRow", "303333"},
  };
  const char* boxes[] = {"chkLeft", "chkVInner", "chkRight", "chkTop", "chkHInner", "chkBottom"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    areaData_[0] = areaData_[1] = nullptr;
    SelectionOwner owner(true, true);
    CQRCellBorderDialog dialog(&owner, CellsOwnSet());
    StartAreas(dialog, c.preset, Pick(kItemOnePoint));
    Close(true);
    ASSERT_TRUE(dialog.Run());
    std::string kinds, checked;
    for (int i = 0; i < kQRBorderCount; ++i) {
      kinds += char('0' + dialog.resultBorders.borders[i].kind);
      checked += Form().longs[boxes[i]] ? '3' : '0';
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(checked, c.kinds);
  }
}

// A cleared box gives back the border the cells had when the dialog
// opened, not the line a preset gave; a set box the current line.
TEST_F(BorderDialogTest, UncheckingLeftAfterAllPutsBackTheCellsOwnLeftBorder) {
  SelectionOwner owner(true, true);
  const QRBorderSet own = CellsOwnSet();
  CQRCellBorderDialog dialog(&owner, own);
  StartAreas(dialog, "bAll", Pick(kItemOnePoint));
  Press("chkLeft", {{"chkLeft", 0}});
  Press("chkHInner", {{"chkHInner", 1}});
  Close(true);
  ASSERT_TRUE(dialog.Run());
  const QRBorderSet& r = dialog.resultBorders;
  EXPECT_EQ(Describe(r).substr(0, Describe(r).find(' ')), "4/255,0,0");
  for (int i = 1; i < kQRBorderCount; ++i) EXPECT_EQ(r.borders[i].kind, kQRBorderOne) << i;
  EXPECT_EQ(Describe(dialog.originalBorders), Describe(own));
}

// The item of value 256 is the mixed line (kind 255): under "bAll" every
// border becomes mixed, which the editor then leaves as each cell had it.
TEST_F(BorderDialogTest, TheMixedItemMarksEveryBorderMixedUnderAll) {
  SelectionOwner owner(true, true);
  CQRCellBorderDialog dialog(&owner, CellsOwnSet());
  StartAreas(dialog, "bAll", Pick(kItemMixed));
  Close(true);
  ASSERT_TRUE(dialog.Run());
  for (const QRBorder& b : dialog.resultBorders.borders) EXPECT_EQ(b.kind, kQRBorderMixed);
}

// The colour menu: entries 1 to 8 are interface colours, 9 the picker,
// which a cancel leaves without effect. The lines a preset gives take it.
TEST_F(BorderDialogTest, TheColourMenuPicksTheLinesColour) {
  struct Case {
    const char* what;
    SInt32 entry;
    bool picker;
    bool pickerAccepts;
    SInt32 expected;  // 0x00BBGGRR
  };
  const SInt32 blue = SInt32(UInt32(GetSystemColor(13)));
  const Case cases[] = {
      {"blue", 2, false, false, blue},
      {"white", 8, false, false, SInt32(UInt32(GetSystemColor(0)))},
      {"the picker", 9, true, true, 0x123456},
      {"the picker cancelled", 9, true, false, SInt32(UInt32(GetSystemColor(10)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    areaData_[0] = areaData_[1] = nullptr;
    platform::test::ScriptedResponder responder;
    if (c.picker) {
      platform::Answer answer;
      if (c.pickerAccepts)
        answer.item = 0x123456;
      else
        answer.result = userCanceledErr;
      responder.Expect(platform::QuestionKind::kPicker, "ChooseColorDialog", answer);
    }
    SelectionOwner owner(false, false);
    CQRCellBorderDialog dialog(&owner, CellsOwnSet());
    StartAreas(dialog, "arColors", [&c](CQRCellBorderDialog& d) {
      Pick(kItemOnePoint)(d);
      d.SetLong(kQRBordersColors, c.entry);
    });
    Press("bBottom");
    Close(true);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.GetCurrentColor(), c.expected);
    // The areas went when the form closed.
    EXPECT_EQ(dialog.GetChooser(), nullptr);
    const QRBorder& bottom = dialog.resultBorders.borders[kQRBorderBottom];
    EXPECT_EQ(bottom.kind, kQRBorderOne);
    EXPECT_EQ(GetBorderColor(bottom), c.expected);
  }
}

// Every kind of edit, then a cancel: the set handed back is the one given.
TEST_F(BorderDialogTest, ACancelAfterAnyEditHandsBackTheOriginalSet) {
  struct Case {
    const char* what;
    std::function<void(BorderDialogTest&, CQRCellBorderDialog&)> edit;
  };
  const Case cases[] = {
      {"a preset", [](BorderDialogTest& t,
                      CQRCellBorderDialog& d) { t.StartAreas(d, "bAll", Pick(kItemOnePoint)); }},
      {"a box",
       [](BorderDialogTest& t, CQRCellBorderDialog& d) {
         t.StartAreas(d, "", Pick(kItemOnePoint));
         t.Press("chkTop", {{"chkTop", 1}});
       }},
      {"a colour and a preset",
       [](BorderDialogTest& t, CQRCellBorderDialog& d) {
         t.StartAreas(d, "", Pick(kItemMixed));
         t.Press("arColors", {{"arColors", 5}});
         t.Press("bRow");
       }},
      {"a restore after a preset",
       [](BorderDialogTest& t, CQRCellBorderDialog& d) {
         t.StartAreas(d, "bNone", Pick(kItemOnePoint));
         t.Press("bRestore");
         t.Press("bBottom");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    areaData_[0] = areaData_[1] = nullptr;
    SelectionOwner owner(true, true);
    const QRBorderSet own = CellsOwnSet();
    CQRCellBorderDialog dialog(&owner, own);
    c.edit(*this, dialog);
    Close(false);
    EXPECT_FALSE(dialog.Run());
    EXPECT_EQ(Describe(dialog.resultBorders), Describe(own));
    EXPECT_EQ(Describe(dialog.originalBorders), Describe(own));
  }
}

// "bRestore" brings the cells' borders back into the preview, clears the
// boxes and chooses the "none" line in the default colour again.
TEST_F(BorderDialogTest, RestoreStartsAgainFromTheCellsBorders) {
  SelectionOwner owner(true, true);
  const QRBorderSet own = CellsOwnSet();
  CQRCellBorderDialog dialog(&owner, own);
  StartAreas(dialog, "bAll", Pick(kItemOnePoint));
  Press("arColors", {{"arColors", 2}});
  Press("bRestore");
  Press("bBottom");
  Close(true);
  ASSERT_TRUE(dialog.Run());
  QRBorderSet expected = own;
  expected.borders[kQRBorderBottom] = Line(kQRBorderNone);
  // Every other border is none too: "bBottom" sets them all, and the line
  // chosen after the restore is the "none" line.
  for (QRBorder& b : expected.borders) b = Line(kQRBorderNone);
  EXPECT_EQ(Describe(dialog.resultBorders), Describe(expected));
  EXPECT_EQ(dialog.GetCurrentColor(), SInt32(UInt32(GetSystemColor(10))));
  EXPECT_EQ(Form().longs["chkBottom"], 1);
  EXPECT_EQ(Form().longs["chkTop"], 0);
}

// The preview and the chooser, drawn into a world with the test font.
TEST_F(BorderDialogTest, ThePreviewMatchesTheGolden) {
  VPainter& painter = MakeWorld(120, 80);
  const VRect rect(0, 0, 120, 80);
  CQRBorderViewer viewer(nullptr, &rect);
  QRBorderSet set;
  set.borders[kQRBorderLeft] = Line(kQRBorderTwo, 0xC0, 0, 0);
  set.borders[kQRBorderInnerVertical] = Line(kQRBorderOne, 0, 0, 0xC0);
  set.borders[kQRBorderRight] = Line(kQRBorderMixed, 1, 2, 3);
  set.borders[kQRBorderTop] = Line(kQRBorderOne);
  set.borders[kQRBorderInnerHorizontal] = Line(kQRBorderGrey);
  set.borders[kQRBorderBottom] = Line(kQRBorderNone);
  viewer.SetBorders(set);
  viewer.SetInnerLines(true, true);
  viewer.Draw(&painter);
  platform::draw::test::ExpectPortMatchesGolden(world_, "border-preview", test::kQRGoldenFolder);
}

// One cell: the inner borders are neither drawn nor marked, whatever they
// hold, and the outer ones run whole.
TEST_F(BorderDialogTest, ThePreviewOfOneCellMatchesTheGolden) {
  VPainter& painter = MakeWorld(80, 50);
  const VRect rect(0, 0, 80, 50);
  CQRBorderViewer viewer(nullptr, &rect);
  QRBorderSet set;
  for (QRBorder& b : set.borders) b = Line(kQRBorderOne);
  set.borders[kQRBorderBottom] = Line(kQRBorderTwo, 0, 0x80, 0);
  set.borders[kQRBorderInnerVertical] = Line(kQRBorderTwo, 0xC0, 0, 0);
  set.borders[kQRBorderInnerHorizontal] = Line(kQRBorderMixed, 1, 2, 3);
  viewer.SetBorders(set);
  viewer.SetInnerLines(false, false);
  viewer.Draw(&painter);
  platform::draw::test::ExpectPortMatchesGolden(world_, "border-preview-one-cell",
                                                test::kQRGoldenFolder);
}

TEST_F(BorderDialogTest, TheChooserMatchesTheGolden) {
  VPainter& painter = MakeWorld(100, 60);
  CQRBorderChooser chooser(nullptr);
  chooser.ResizeTo(100, 60, false);
  EXPECT_EQ(chooser.GetItemWidth(), 50);
  EXPECT_EQ(chooser.GetItemHeight(), 20);
  chooser.currentColor = 0x00C00000;  // blue
  chooser.Select(kItemOnePoint, false);
  EXPECT_EQ(chooser.GetSelectedKind(), kQRBorderOne);
  chooser.Draw(&painter);
  platform::draw::test::ExpectPortMatchesGolden(world_, "border-chooser", test::kQRGoldenFolder);
}

}  // namespace quickreport::border_dialog_test
