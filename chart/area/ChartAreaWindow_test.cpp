// The area's window and view helpers and its picture-field save, over a
// scripted host.
#include "chart/area/ChartAreaWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/area/ChartPictureField.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartUtilitiesTestSupport.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartView.h"
#include "framework/system/ScriptedHostForTests.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Pictures.h"
#include "platform/ui/Windows.h"

namespace chart_area_window_test {
namespace {

using chart::test::FromP;
using chart::test::PText;

// Each test gets a fresh scripted host, whose answers are set per selector, and a 320 by 200
// offscreen world as the current port.
class ChartAreaWindowTest : public chart::test::ChartUtilitiesTest {
 protected:
  void SetUp() override {
    ChartUtilitiesTest::SetUp();
    platform::sim::RegisterTestFont();
    platform::sim::ResetWindows();
    host_ = std::make_unique<hosttest::ScriptedHost>();
    const Rect bounds{0, 0, 200, 320};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // The document's data is released while the host and the drawing world still exist; the base
    // fixture is torn down last.
    DisposeDocumentData(area());
    host_.reset();
    if (world_ != nullptr) DisposeGWorld(world_);
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::sim::ResetFonts();
    ChartUtilitiesTest::TearDown();
  }
  std::unique_ptr<hosttest::ScriptedHost> host_;
  GWorldPtr world_ = nullptr;
};

TEST_F(ChartAreaWindowTest, TheNamePrefixIsTheNameAndAnUnderscoreWithinTwoHundredFiftyFive) {
  struct Case {
    std::string name;
    std::string prefix;
  };
  // The last two cases sit on the cut: 254 characters are kept whole, while of 255 the last is
  // dropped, and both prefixes come out 255 long.
  const Case cases[] = {
      {"", ""},
      {"Chart", "Chart_"},
      {std::string(254, 'a'), std::string(254, 'a') + "_"},
      {std::string(255, 'b'), std::string(254, 'b') + "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    PText name(c.name);
    // All 256 bytes are copied, length byte included, so nothing of the previous case's name is
    // left over.
    std::copy(name.b, name.b + 256, area()->name);
    // The length byte starts at 99, so the empty name passes only if the function really writes a
    // 0 there.
    Str255 prefix = {99};
    ChartNamePrefix(area(), prefix);
    EXPECT_EQ(FromP(prefix), c.prefix);
  }
}

TEST_F(ChartAreaWindowTest, TheContentBoundsLeaveTheFrameAndTheAreaMenuBar) {
  // The menu bar height is read from the first word of the menu style as big-endian, so it is
  // planted that way: 20 pixels.
  platform::WriteBE16(globals_->menuStyle, 20);
  area()->areaRect = Rect{10, 20, 110, 220};
  struct Case {
    SInt8 mode;
    UInt8 menuBar;
    Rect bounds;
  };
  // From the area 10, 20, 110, 220 the inset gives 11, 21, 109, 219, and the bar moves only the
  // top, 11 + 20 = 31. The button case has the bar switched on to show that its mode wins over the
  // setting.
  const Case cases[] = {
      {kChartAreaButton, 1, Rect{10, 20, 110, 220}},
      {kChartAreaEditing, 0, Rect{11, 21, 109, 219}},
      {kChartAreaEditing, 1, Rect{31, 21, 109, 219}},
      {kChartAreaWindowMode, 1, Rect{31, 21, 109, 219}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode) * 10 + c.menuBar);
    area()->mode = c.mode;
    SetAreaSetting8(area(), chartset::kMenuBar, c.menuBar);
    Rect r;
    ChartContentBounds(area(), &r);
    EXPECT_EQ(r.top, c.bounds.top);
    EXPECT_EQ(r.left, c.bounds.left);
    EXPECT_EQ(r.bottom, c.bounds.bottom);
    EXPECT_EQ(r.right, c.bounds.right);
  }
  SInt16 w = 0;
  SInt16 h = 0;
  ChartMinimumAreaSize(area(), &w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 150);
}

TEST_F(ChartAreaWindowTest, APrivateWindowIsInvisibleFarOffAndTheCallingProcesssOwn) {
  // Selector 91 answers the current process, here 7; that number must come back in the call to
  // selector 92 checked below.
  host_->On(91, [](HostParamBlock* b) { b->longs[0] = 7; });
  host_->On(92);
  GrafPtr before = nullptr;
  GetPort(&before);
  WindowRef window = nullptr;
  ASSERT_EQ(ChartNewPrivateWindow(area(), &window), noErr);
  ASSERT_NE(window, nullptr);
  GrafPtr after = nullptr;
  GetPort(&after);
  // NewCWindow is called between saving and restoring the port, so equality here shows that the
  // caller's port is current again.
  EXPECT_EQ(after, before);
  EXPECT_FALSE(IsWindowVisible(window));
  Rect bounds;
  GetWindowBounds(window, kWindowContentRgn, &bounds);
  EXPECT_EQ(bounds.top, -32000);
  EXPECT_EQ(bounds.left, -32000);
  const hosttest::HostCall* owner = nullptr;
  // The loop keeps the last call to selector 92, the one that ties the window to its process.
  for (const auto& call : host_->Calls())
    if (call.selector == 92) owner = &call;
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->in.handleOrPtr, static_cast<void*>(window));
  EXPECT_EQ(owner->in.longs[0], 7);

  // Disposed only when the area gave it up and no command made the area.
  struct Case {
    UInt8 released;
    UInt8 commandArea;
    bool disposed;
  };
  // One window serves all three cases, so the disposing case has to be the last; an earlier one
  // would leave the next a dead window.
  for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{1, 0, true}}) {
    SCOPED_TRACE(int(c.released) * 10 + c.commandArea);
    area()->privateWindow = window;
    area()->privateWindowReleased = c.released;
    area()->commandArea = c.commandArea;
    // The flag is set again for each case, to show that it is cleared together with the disposal
    // and otherwise left alone.
    area()->closeWindowOnUpdate = 1;
    // In the last case the window is already disposed of, so the answer is only compared as a
    // pointer.
    EXPECT_EQ(ChartDisposePrivateWindow(area()), window);
    EXPECT_EQ(area()->privateWindow == nullptr, c.disposed);
    EXPECT_EQ(area()->closeWindowOnUpdate, c.disposed ? 0 : 1);
  }
  // With no private window in the area the answer is nil and nothing is disposed of.
  area()->privateWindow = nullptr;
  EXPECT_EQ(ChartDisposePrivateWindow(area()), nullptr);
}

TEST_F(ChartAreaWindowTest, ZoomingToFitAwayFromFullSizeEndsTextEditing) {
  area()->mode = kChartAreaPrinted;
  ASSERT_EQ(InitAreaDefaults(Rect{0, 0, 150, 300}, area()), noErr);
  Handle text = nullptr;
  // A plain rectangle object stands in for the text block; the editing flag and the area's
  // textEdit are what mark it as being edited.
  ASSERT_EQ(NewRectObject(area(), ChartDocRect{1024, 0, 0, 1024}, 0, &text), noErr);
  ASSERT_EQ(AppendObjectWithId(area(), text), noErr);
  ObjSet8(text, chartobj::kFlags, UInt8(ObjectFlags(text) | kChartObjEditing));
  area()->textEdit = text;
  // Tool 1 is the text tool, so both reasons for ending the editing hold at once: an open block
  // and the chosen tool.
  area()->currentTool = 1;
  ChartZoomToFit(area());
  // Three pages by two do not fit 300 x 150 pixels at 100 %.
  EXPECT_LT(area()->coords.zoom, 0x10000);
  EXPECT_EQ(area()->currentTool, 0);
  EXPECT_EQ(area()->textEdit, nullptr);
  EXPECT_EQ(ObjectFlags(text) & kChartObjEditing, 0);
  EXPECT_EQ(AreaSetting8(area(), chartset::kFitToWindow), 1);
  // Only at 100 % can the text tool be chosen.
  EXPECT_EQ(area()->toolEnabled[1], 0);
  EXPECT_EQ(area()->viewFlags[1], 0);
  // The zoom is set directly, without a zoom call, so the change in the tool's state can come only
  // from ChartUpdateZoomState.
  area()->coords.zoom = 0x10000;
  ChartUpdateZoomState(area());
  EXPECT_EQ(area()->toolEnabled[1], 1);
  EXPECT_EQ(area()->viewFlags[1], 1);
}

TEST_F(ChartAreaWindowTest, RefreshingTheViewFitsItAgainOrScrollsToTheDocumentOrigin) {
  struct Case {
    UInt8 fit;
    bool zoomedOut;
  };
  // The first case must stay at 100 % and keep its origin; the second must end below 100 %,
  // because the same document does not fit the area.
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(int(c.fit));
    // InitAreaDefaults builds new document data for each case, so that of the case before is
    // released first.
    DisposeDocumentData(area());
    area()->mode = kChartAreaPrinted;
    ASSERT_EQ(InitAreaDefaults(Rect{0, 0, 150, 300}, area()), noErr);
    // One position is put into the history beforehand, so it is larger than its two-byte count and
    // clearing it can be seen.
    RememberZoomPosition(area());
    ASSERT_GT(GetHandleSize(area()->zoomHistory), 2);
    SetAreaSetting8(area(), chartset::kFitToWindow, c.fit);
    SInt32 x = 0;
    SInt32 y = 0;
    // The origin is read before the refresh as the expected value: with fitting off, the refresh
    // scrolls to this same point.
    ChartGetDocOrigin(area(), &x, &y);
    ChartRefreshView(area());
    EXPECT_EQ(area()->coords.zoom < 0x10000, c.zoomedOut);
    if (!c.zoomedOut) {
      SInt32 nowX = 0;
      SInt32 nowY = 0;
      ChartGetDocOrigin(area(), &nowX, &nowY);
      EXPECT_EQ(nowX, x);
      EXPECT_EQ(nowY, y);
      // The zoom history was cleared: its count alone is left.
      ASSERT_NE(area()->zoomHistory, nullptr);
      EXPECT_EQ(GetHandleSize(area()->zoomHistory), 2);
    }
  }
}

// ---------------------------------------------------------------------------
// Picture fields

std::string PictureFieldBytes(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

// The caller owns the handle and has to dispose of it; the tests check its bytes after the call
// under test.
Handle PictureFieldHandle(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), *h);
  return h;
}

TEST_F(ChartAreaWindowTest, AFieldPictureOfSixteenBytesOrLessHasNoTrailer) {
  struct Case {
    std::string stored;
    SInt16 error;
    std::string trailer;
  };
  const std::string zeros(6, '\0');
  // Sixteen bytes is the last size without a trailer; at 11 + 6 = 17 the last six bytes, ABCDEF,
  // are the trailer. The third case is long enough, but the host refuses the read, so the answer
  // is zeros again.
  const Case cases[] = {
      {std::string(16, 'x'), 0, zeros},
      {std::string(11, 'x') + "ABCDEF", 0, "ABCDEF"},
      {std::string(40, 'x'), 4003, zeros},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    Handle stored = PictureFieldHandle(c.stored);
    // Only the next call to selector 17 is scripted. On an error no handle is passed back, as
    // there is no value to give.
    host_->Once(17, [&](HostParamBlock* b) {
      b->error = c.error;
      if (c.error == 0) b->textPointer = stored;
    });
    // The buffer starts as ones, so the expected zeros must have been written by the function.
    UInt8 trailer[6] = {1, 1, 1, 1, 1, 1};
    ChartGetFieldPictureTrailer(area(), 2, 3, trailer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(trailer), 6), c.trailer);
    // The record's own handle stays the record's.
    EXPECT_EQ(PictureFieldBytes(stored), c.stored);
    // This disposal is the handle's only one; had the function freed the record's handle, the
    // comparison above and this call would use a dead one.
    DisposeHandle(stored);
  }
}

TEST_F(ChartAreaWindowTest, AppendingATrailerThatCannotGrowLeavesThePictureAsItWas) {
  const UInt8 trailer[6] = {'t', 'r', 'a', 'i', 'l', 'r'};
  Handle picture = PictureFieldHandle("PICTURE");
  ASSERT_EQ(ChartAppendPictureTrailer(trailer, picture), noErr);
  EXPECT_EQ(PictureFieldBytes(picture), "PICTUREtrailr");
  // The budget equals the bytes in use, so any growth of the handle fails from here on.
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes());
  EXPECT_NE(ChartAppendPictureTrailer(trailer, picture), noErr);
  // The limit is lifted as soon as the failing call is done, so the checks and the disposal run
  // with normal memory.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(PictureFieldBytes(picture), "PICTUREtrailr");
  DisposeHandle(picture);
  // A nil picture is answered with an error of its own instead of being followed.
  EXPECT_EQ(ChartAppendPictureTrailer(trailer, nullptr), nilHandleErr);
}

TEST_F(ChartAreaWindowTest, TheAutomaticSaveWritesTheBoundFieldOrKeepsItsFlag) {
  // The stored picture is 20 + 6 = 26 bytes, over the sixteen-byte limit, so its last six, OLDTRL,
  // count as a trailer that the save has to carry over.
  const std::string oldPicture = std::string(20, 'p') + "OLDTRL";
  struct Case {
    const char* what;
    SInt16 table;
    SInt16 field;
    UInt8 saveMode;
    SInt16 writeError;
    bool written;
  };
  // The first three cases must write nothing and keep the changed flag: two have no bound field,
  // and in the third the host refuses the write. The last two differ only in save mode, 0 against
  // 2.
  const Case cases[] = {
      {"no table", 0, 3, 0, 0, false},
      {"no field", 2, 0, 0, 0, false},
      {"refused by the host", 2, 3, 0, 4003, false},
      {"picture and data", 2, 3, 0, 0, true},
      {"data only", 2, 3, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisposeDocumentData(area());
    area()->mode = kChartAreaPrinted;
    ASSERT_EQ(InitAreaDefaults(Rect{0, 0, 150, 300}, area()), noErr);
    Handle rect = nullptr;
    // Document units are 1024 to the point and the top is the larger number, so this is a square
    // of 20480 / 1024 = 20 points.
    ASSERT_EQ(NewRectObject(area(), ChartDocRect{20480, 0, 0, 20480}, 0, &rect), noErr);
    ChartPen pen;
    // The pen gives the rectangle visible ink, so that the picture way has something to record and
    // its frame is not empty.
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = 1024;
    ObjSetPen(rect, chartobj::kPen, pen);
    ASSERT_EQ(AppendObjectWithId(area(), rect), noErr);
    area()->table = c.table;
    area()->field = c.field;
    // The flag is set by hand for each case; only a successful write may clear it.
    area()->modified = 1;
    SetAreaSetting8(area(), chartset::kSaveMode, c.saveMode);
    Handle stored = PictureFieldHandle(oldPicture);
    std::vector<std::string> writes;
    host_->On(17, [&](HostParamBlock* b) { b->textPointer = stored; });
    host_->On(65, [](HostParamBlock* b) { b->error = -1; });
    // A refused write is not noted down, so the list counts accepted writes only. The bytes are
    // copied at once, since the handle need not outlive the call.
    host_->On(18, [&](HostParamBlock* b) {
      b->error = c.writeError;
      if (c.writeError == 0)
        writes.push_back(PictureFieldBytes(static_cast<Handle>(b->textPointer)));
    });
    // The busy cursor's resource is loaded once and kept.
    BeginBusy(area());
    EndBusy();
    // The count is taken after the old picture was made and the cursor loaded, so both are in it;
    // the copies in the list are strings and do not count as handles.
    const SInt32 handles = platform::sim::LiveHandleCount();
    ChartAutoSavePicture(area());
    EXPECT_EQ(area()->modified, c.written ? 0 : 1);
    ASSERT_EQ(writes.size(), c.written ? 1u : 0u);
    // Nothing of the attempt stays behind.
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
    if (c.written) {
      const std::string& w = writes[0];
      ASSERT_GT(w.size(), 16u);
      // The new picture ends with the old value's trailer, in both save modes.
      EXPECT_EQ(w.substr(w.size() - 6), "OLDTRL");
      // A picture starts with a two-byte size, then its frame as big-endian top, left, bottom and
      // right, at offsets 2, 4, 6 and 8.
      const Rect frame{
          SInt16(platform::ReadBE16(w.data() + 2)), SInt16(platform::ReadBE16(w.data() + 4)),
          SInt16(platform::ReadBE16(w.data() + 6)), SInt16(platform::ReadBE16(w.data() + 8))};
      // The data way stores an empty picture; the picture way the ink.
      EXPECT_EQ(frame.right > frame.left, c.saveMode != 2);
    }
    // The old picture is still the test's own after the save, which only read it, so it is freed
    // here once per case.
    DisposeHandle(stored);
  }
}

}  // namespace
}  // namespace chart_area_window_test
