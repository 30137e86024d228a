#include "chart/area/ChartRefit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/area/ChartTypesForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "platform/draw/Devices.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace chart_refit_test {
namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;

// A chart object of the sizing mode, appended to the area's document.
Handle AddChart(ChartArea* area, UInt8 fitMode, const ChartDocRect& place) {
  ChartRecordHandle record = nullptr;
  EXPECT_EQ(NewSampleChart(area, 1, Rect{0, 0, 100, 200}, &record), noErr);
  if (record == nullptr) return nullptr;
  ChartSetByte(record, chartrec::kFitMode, fitMode);
  Handle chart = nullptr;
  EXPECT_EQ(NewChartGraphObject(area, place, reinterpret_cast<Handle>(record), &chart), noErr);
  if (chart == nullptr) return nullptr;
  EXPECT_EQ(AppendObjectToArray(area, chart, area->objects), noErr);
  return chart;
}

Rect PixelsOf(ChartArea* area, Handle object) {
  Rect r;
  ChartDocRectToPixel(area, ObjGetDocRect(object, chartobj::kBounds), &r);
  return r;
}

// The document is 300 x 200 points with pixel (0, 0) at its top left, at
// 100 %.
class ChartRefitTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    InitChartEngine();
    types_.emplace(chart::area_test::InstalledChartTypes::k2D);
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    area()->docBounds = DocBox(64, 0, -136, 300);
  }
  void TearDown() override {
    DisposeDocumentData(area());
    InitChartEngine();
    platform::sim::ResetDevices();
    ChartDocumentDrawingTest::TearDown();
    types_.reset();
  }
  std::optional<chart::area_test::InstalledChartTypes> types_;
};

// Charts follow the view (mode 2) or the page (mode 3), 10 pixels in from
// its edges; a chart of the other mode, or of none, stays where it was, and
// a view too small to leave anything inside the margin refits nothing.
TEST_F(ChartRefitTest, ChartsRefitByTheirSizingMode) {
  const ChartDocRect place = DocBox(44, 20, 4, 80);
  struct Case {
    const char* what;
    UInt8 mode;
    Rect content;
    bool refitted;
    Rect expected[3];  // the charts of modes 0, 2 and 3 afterwards, in pixels
  };
  const Rect before{20, 20, 60, 80};
  const Case cases[] = {
      {"the view, smaller than the document",
       kChartFitToView,
       Rect{0, 0, 100, 150},
       true,
       {before, Rect{10, 10, 90, 140}, before}},
      {"the view, larger than the document",
       kChartFitToView,
       Rect{0, 0, 500, 600},
       true,
       {before, Rect{10, 10, 190, 290}, before}},
      {"the page",
       kChartFitToPage,
       Rect{0, 0, 100, 150},
       true,
       {before, before, Rect{10, 10, 190, 290}}},
      {"a view 19 pixels high",
       kChartFitToView,
       Rect{0, 0, 19, 150},
       false,
       {before, before, before}},
      {"a view 20 pixels wide",
       kChartFitToView,
       Rect{0, 0, 100, 20},
       false,
       {before, before, before}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisposeDocumentData(area());
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    Handle charts[3] = {AddChart(area(), 0, place), AddChart(area(), kChartFitToView, place),
                        AddChart(area(), kChartFitToPage, place)};
    for (Handle h : charts) ASSERT_NE(h, nullptr);
    area()->contentRect = c.content;
    EXPECT_EQ(RefitChartsForMode(area(), c.mode), c.refitted);
    for (int i = 0; i < 3; ++i) {
      const Rect r = PixelsOf(area(), charts[i]);
      EXPECT_TRUE(EqualRect(&r, &c.expected[i]))
          << "chart " << i << ": " << r.top << "," << r.left << "," << r.bottom << "," << r.right;
    }
  }
}

// A chart inside a group follows too, and the group's bounds with it.
TEST_F(ChartRefitTest, AGroupedChartRefitsWithItsGroup) {
  Handle list = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &list), noErr);
  Handle objects = area()->objects;
  area()->objects = list;
  Handle chart = AddChart(area(), kChartFitToView, DocBox(44, 20, 4, 80));
  area()->objects = objects;
  ASSERT_NE(chart, nullptr);
  Handle group = nullptr;
  ASSERT_EQ(NewGroupObject(area(), list, &group), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), group, area()->objects), noErr);
  area()->contentRect = Rect{0, 0, 100, 150};
  EXPECT_TRUE(RefitChartsForMode(area(), kChartFitToView));
  const Rect want{10, 10, 90, 140};
  Rect r = PixelsOf(area(), chart);
  EXPECT_TRUE(EqualRect(&r, &want));
  r = PixelsOf(area(), group);
  EXPECT_TRUE(EqualRect(&r, &want)) << "the group's bounds are its member's";
}

// Dialogs open on the screen showing what the command concerns; without
// colour, without a command, or from a menu of window mode they take the
// default placement (nil).
TEST_F(ChartRefitTest, DialogsOpenOnTheScreenOfTheirCommand) {
  GDHandle second = platform::sim::AddScreenDevice(Rect{0, 1024, 768, 2048});
  ASSERT_NE(second, nullptr);
  GDHandle main = GetMainDevice();
  struct Case {
    const char* what;
    UInt8 colour;
    SInt16 source;
    SInt8 mode;
    Rect areaRect;
    bool withArea;
    GDHandle expected;
  };
  const Rect onSecond{100, 1500, 300, 1900};
  const Rect mostlyOnMain{100, 900, 300, 1100};
  const Case cases[] = {
      {"no colour", 0, 1, kChartAreaEditing, onSecond, true, nullptr},
      {"no command", 1, 0, kChartAreaEditing, onSecond, true, nullptr},
      {"a key, the area on the second screen", 1, 1, kChartAreaEditing, onSecond, true, second},
      {"a method, the area mostly on the main one", 1, 2, kChartAreaEditing, mostlyOnMain, true,
       main},
      {"a method without an area", 1, 2, kChartAreaEditing, onSecond, false, nullptr},
      {"a menu in window mode", 1, 3, kChartAreaWindowMode, onSecond, true, nullptr},
      {"a menu on a form: the mouse's screen", 1, 3, kChartAreaEditing, onSecond, true, main},
      {"a double click without a selection", 1, 4, kChartAreaEditing, onSecond, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    globals_->colorQD = c.colour;
    globals_->commandSource = c.source;
    area()->mode = c.mode;
    area()->areaRect = c.areaRect;
    EXPECT_EQ(DialogScreenDevice(c.withArea ? area() : nullptr), c.expected);
  }
}

// A double click on an object opens its dialog on the screen showing the
// selection (pixel x is the document's x in points here).
TEST_F(ChartRefitTest, ADoubleClickOpensOnTheSelectionsScreen) {
  GDHandle second = platform::sim::AddScreenDevice(Rect{0, 1024, 768, 2048});
  ASSERT_NE(second, nullptr);
  globals_->commandSource = 4;
  struct Case {
    const char* what;
    ChartDocRect place;
    GDHandle expected;
  };
  const Case cases[] = {
      {"on the main screen", DocBox(44, 20, 4, 80), GetMainDevice()},
      {"on the second screen", DocBox(44, 1120, 4, 1180), second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisposeDocumentData(area());
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    ASSERT_NE(AddChart(area(), 0, c.place), nullptr);
    SelectAll(area());
    ASSERT_NE(area()->selection, nullptr);
    EXPECT_EQ(DialogScreenDevice(area()), c.expected);
  }
}

// An area on a form, its document holding a chart sized to the view and
// one sized to the page.
class ChartRefitAreaTest : public chart::area_test::ChartAreaTest {
 protected:
  static constexpr Rect kRect{0, 0, 160, 320};
  void OpenWithCharts() {
    // The server installs the chart types after the module's start-up.
    types_.emplace(chart::area_test::InstalledChartTypes::k2D);
    reference_ = Open(kRect);
    area_ = Area(reference_);
    ASSERT_NE(area_, nullptr);
    ASSERT_NE(area_->objects, nullptr);
    ASSERT_NE(area_->vScrollBar, nullptr);
    ChartDocRect place;
    ChartPixelRectToDoc(area_, Rect{40, 40, 60, 80}, &place);
    viewChart_ = AddChart(area_, kChartFitToView, place);
    pageChart_ = AddChart(area_, kChartFitToPage, place);
    ASSERT_NE(viewChart_, nullptr);
    ASSERT_NE(pageChart_, nullptr);
  }
  // Where a view-sized chart belongs: the visible document less 10 pixels.
  Rect ViewTarget() {
    Rect doc;
    ChartDocRectToPixel(area_, area_->docBounds, &doc);
    const Rect& c = area_->contentRect;
    const SInt16 width = SInt16(std::min(doc.right - doc.left, c.right - c.left));
    const SInt16 height = SInt16(std::min(doc.bottom - doc.top, c.bottom - c.top));
    return Rect{SInt16(c.top + 10), SInt16(c.left + 10), SInt16(c.top + height - 10),
                SInt16(c.left + width - 10)};
  }
  // The rectangle the chart was given (its laid-out total is the engine's).
  Rect GivenBounds(Handle object) {
    return GetChartBoundsRect(reinterpret_cast<ChartRecordHandle>(ObjectData(object)));
  }
  SInt32 reference_ = 0;
  ChartArea* area_ = nullptr;
  Handle viewChart_ = nullptr;
  Handle pageChart_ = nullptr;
  std::optional<chart::area_test::InstalledChartTypes> types_;
};

// The host grows the area: the scroll bars go to the new edges, and the
// chart sized to the view fills it while the one sized to the page keeps
// its size.
TEST_F(ChartRefitAreaTest, AGrownAreaRefitsItsViewChartAndPlacesItsScrollBars) {
  ASSERT_NO_FATAL_FAILURE(OpenWithCharts());
  const ChartDocRect pageBefore = ObjGetDocRect(pageChart_, chartobj::kBounds);
  const Rect grown{0, 0, 400, 602};
  (void)Send(kChartAreaIdle, &reference_, grown);
  ASSERT_TRUE(EqualRect(&area_->areaRect, &grown));
  Rect bar;
  GetControlBounds(area_->vScrollBar, &bar);
  EXPECT_EQ(bar.right, grown.right + 1) << "the vertical bar at the new right edge";
  EXPECT_EQ(bar.bottom, grown.bottom - area_->scrollBarWidth + 2);
  GetControlBounds(area_->hScrollBar, &bar);
  EXPECT_EQ(bar.bottom, grown.bottom + 1) << "the horizontal bar at the new bottom edge";
  const Rect want = ViewTarget();
  ASSERT_FALSE(EmptyRect(&want));
  const Rect got = GivenBounds(viewChart_);
  EXPECT_TRUE(EqualRect(&got, &want))
      << got.top << "," << got.left << "," << got.bottom << "," << got.right << " want " << want.top
      << "," << want.left << "," << want.bottom << "," << want.right;
  EXPECT_TRUE(ChartEqualDocRects(ObjGetDocRect(pageChart_, chartobj::kBounds), pageBefore));
}

// The grow box of the area's own window: the window takes the size the
// mouse gave, the area its port bounds, and the view chart refits; without
// a new size nothing changes.
TEST_F(ChartRefitAreaTest, TheGrowBoxSizesTheWindowAndTheArea) {
  ASSERT_NO_FATAL_FAILURE(OpenWithCharts());
  const Rect areaBefore = area_->areaRect;
  const ChartDocRect chartBefore = ObjGetDocRect(viewChart_, chartobj::kBounds);
  // No size from the mouse.
  EXPECT_EQ(GrowAreaWindow(area_, window_, Point{170, 230}), 0);
  EXPECT_TRUE(EqualRect(&area_->areaRect, &areaBefore));
  EXPECT_TRUE(ChartEqualDocRects(ObjGetDocRect(viewChart_, chartobj::kBounds), chartBefore));

  GrafPtr before = nullptr;
  GetPort(&before);
  platform::sim::CurrentTrackingAnswers().grows.push_back((SInt32(300) << 16) | 402);
  EXPECT_EQ(GrowAreaWindow(area_, window_, Point{170, 230}), 0);
  GrafPtr after = nullptr;
  GetPort(&after);
  EXPECT_EQ(after, before) << "the caller's port comes back";
  Rect port;
  GetWindowPortBounds(window_, &port);
  EXPECT_EQ(port.right - port.left, 402);
  EXPECT_EQ(port.bottom - port.top, 300);
  EXPECT_TRUE(EqualRect(&area_->areaRect, &port));
  EXPECT_TRUE(EqualRect(&area_->visibleBounds, &port));
  const Rect want = ViewTarget();
  const Rect got = GivenBounds(viewChart_);
  EXPECT_TRUE(EqualRect(&got, &want))
      << got.top << "," << got.left << "," << got.bottom << "," << got.right << " want " << want.top
      << "," << want.left << "," << want.bottom << "," << want.right;
}

}  // namespace
}  // namespace chart_refit_test

namespace chart_tables_from_text_test {

Handle TextHandle(const std::string& s) {
  Handle h = NewHandle(Size(s.size()));
  if (h != nullptr) std::memcpy(*h, s.data(), s.size());
  return h;
}

std::vector<UInt8> Bytes(Handle h) {
  if (h == nullptr) return {};
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// The tables of a text, its one series read from column 2.
struct Read {
  OSErr err = noErr;
  std::vector<UInt8> categories, titles, series;
  Size textLength = 0;
};

Read ReadText(const std::string& s) {
  Read r;
  Handle text = TextHandle(s);
  ChartLabelTableHandle labels = nullptr;
  EXPECT_EQ(NewChartLabelTable(nullptr, 1, &labels), noErr);
  SetSeriesSource(nullptr, 1, 2, labels);
  ChartValueTableHandle categories = nullptr, titles = nullptr;
  r.err = ChartTablesFromText(nullptr, text, 1, labels, &categories, &titles);
  r.textLength = GetHandleSize(text);
  r.categories = Bytes(AsHandle(categories));
  r.titles = Bytes(AsHandle(titles));
  if (r.err == noErr) {
    r.series = Bytes(AsHandle(GetSeriesEntry(labels, 1).values));
  } else {
    EXPECT_EQ(categories, nullptr);
    EXPECT_EQ(titles, nullptr);
  }
  DisposeChartValueTable(nullptr, &categories);
  DisposeChartValueTable(nullptr, &titles);
  DisposeChartLabelTable(nullptr, &labels);
  DisposeHandle(text);
  return r;
}

// Returns and line feeds ending the text are cut off its handle and read
// as if they were absent; a text that is no table answers 57 with no table.
TEST(ChartTablesFromTextTest, TrailingReturnsAreIgnoredAndRaggedTextIsRefused) {
  const std::string table = "Q\tSales\rNorth\t1.5\rSouth\t3";
  const Read plain = ReadText(table);
  ASSERT_EQ(plain.err, noErr);
  EXPECT_FALSE(plain.categories.empty());
  EXPECT_FALSE(plain.series.empty());
  for (const std::string tail : {"\r", "\r\n", "\n\r\n\r\r"}) {
    const Read trailing = ReadText(table + tail);
    ASSERT_EQ(trailing.err, noErr) << tail.size();
    EXPECT_EQ(trailing.textLength, Size(table.size()));
    EXPECT_EQ(trailing.categories, plain.categories);
    EXPECT_EQ(trailing.titles, plain.titles);
    EXPECT_EQ(trailing.series, plain.series);
  }
  for (const std::string bad : {"", "\r\n", "Q\tSales", "Q\tSales\rNorth\t1\tx", "a\rb"})
    EXPECT_EQ(ReadText(bad).err, 57) << bad;
}

}  // namespace chart_tables_from_text_test
