// For tests of the mouse tracking of the creation tools and of moving and
// resizing: the drawing fixture with a document that fills its 96 x 64
// world (pixel (h, v) is the document point (h, 64 - v) points), scripted
// mouse paths in the world's pixels, a host that hands the tracking loops
// scripted events from the process's queue and records the alerts, and the
// document as a writer would store it, to compare before and after undo.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"

namespace chart::tracking_test {

using chart::test::DocBox;
using chart::test::kDocPoint;

inline constexpr const char* kToolGoldens = "chart/editor/testdata/golden";
inline constexpr UInt8 kShiftKeyCode = 56;
inline constexpr UInt8 kOptionKeyCode = 58;

inline bool SameRect(const ChartDocRect& a, const ChartDocRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// An event the host hands out at the first next-event call made once the
// mouse path has at most `pending` steps left (so a key can come mid-drag).
struct ScriptedEvent {
  size_t pending = 0;
  EventRecord event;
};

struct TrackingHostState {
  std::vector<ScriptedEvent> events;
  std::vector<SInt32> calls;          // selectors, positive
  std::function<void()> onNextEvent;  // runs at every next-event call
  int alerts = 0;
};

inline TrackingHostState& TrackingHost() {
  static TrackingHostState state;
  return state;
}

inline void TrackingHostCallback(int32_t selector, HostParamBlock* block) {
  const SInt32 sel = selector < 0 ? -selector : selector;
  TrackingHostState& host = TrackingHost();
  host.calls.push_back(sel);
  block->error = 0;
  if (sel == 249) {
    ++host.alerts;
    return;
  }
  if (sel != kHostSelNextProcessEvent) {
    block->error = -1;
    return;
  }
  if (host.onNextEvent) host.onNextEvent();
  auto* out = static_cast<EventRecord*>(block->handleOrPtr);
  const UInt16 mask = UInt16(block->longs[0]);
  for (auto it = host.events.begin(); it != host.events.end(); ++it) {
    if (platform::sim::PendingMouseSteps() > it->pending) continue;
    if (!EventMatchesMask(it->event, mask)) continue;
    *out = it->event;
    host.events.erase(it);
    block->answer = 1;
    block->longs[3] = 1;
    return;
  }
}

inline EventRecord KeyEvent(UInt8 character, UInt16 modifiers = 0) {
  EventRecord e;
  e.what = keyDown;
  e.message = character;
  e.modifiers = modifiers;
  return e;
}

class ChartTrackingTest : public chart::test::ChartDocumentDrawingTest {
 public:
  using ChartDocumentDrawingTest::area;

 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    // The system's watch, made once on first use, is not a case's.
    (void)GetCursor(4);
    savedHost_ = HostHooks().hostCallback;
    HostHooks().hostCallback = TrackingHostCallback;
    TrackingHost() = TrackingHostState{};
    platform::sim::ResetInputState();
    area()->docBounds = DocBox(64, 0, 0, 96);
    area()->contentRect = Rect{0, 0, 64, 96};
    liveHandles_ = platform::sim::LiveHandleCount();
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
  }
  void TearDown() override {
    ForgetUndo(area());
    DisposeGroupShell(area(), &area()->selection);
    DisposeObjectArray(area(), &area()->objects);
    for (Handle& h : made_) DisposeChartObject(area(), &h);
    EXPECT_EQ(platform::sim::LiveHandleCount(), liveHandles_) << "a case leaves blocks behind";
    platform::sim::ResetInputState();
    HostHooks().hostCallback = savedHost_;
    TrackingHost() = TrackingHostState{};
    ChartDocumentDrawingTest::TearDown();
  }

 public:
  // A path through the pixels, the button held at each; released at the
  // last one.
  static std::vector<platform::sim::MouseStep> Drag(std::vector<Point> points) {
    std::vector<platform::sim::MouseStep> steps;
    for (const Point& p : points) steps.push_back({p, true, 1});
    if (!points.empty()) steps.push_back({points.back(), false, 1});
    return steps;
  }
  static Point Px(SInt16 h, SInt16 v) { return Point{v, h}; }
  // The document point of a pixel.
  static ChartDocPoint DocAt(SInt16 h, SInt16 v) {
    return ChartDocPoint{(64 - v) * kDocPoint, h * kDocPoint};
  }

  Handle At(SInt16 i) { return ObjectArrayAt(area()->objects, i); }
  // A rectangle with a black one-point frame and an optional fill, appended
  // to the document.
  Handle AddRect(const ChartDocRect& rect, SInt32 fillColor = -1) {
    Handle object = nullptr;
    EXPECT_EQ(NewRectObject(area(), rect, 0, &object), noErr);
    ChartPen pen;
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = SInt16(kDocPoint);
    ObjSetPen(object, chartobj::kPen, pen);
    if (fillColor >= 0) {
      ChartPaint fill;
      fill.kind = 1;
      fill.color = fillColor;
      fill.SetShade(10000);
      ObjSetPaint(object, chartobj::kFill, fill);
    }
    Append(object);
    return object;
  }
  Handle AddLine(const ChartDocPoint& p1, const ChartDocPoint& p2) {
    Handle object = nullptr;
    EXPECT_EQ(NewLineObject(area(), p1, p2, &object), noErr);
    Append(object);
    return object;
  }
  void Append(Handle object) {
    SetObjectId(area(), ObjectArrayCount(area()->objects) + 1, object);
    EXPECT_EQ(AppendObjectToArray(area(), object, area()->objects), noErr);
  }
  // Selects the objects at the indexes and makes the selection group.
  void Select(const std::vector<SInt16>& indexes) { chart::test::SelectObjectsAt(area(), indexes); }
  // An object a tool made, freed with the fixture.
  void Keep(Handle object) {
    if (object) made_.push_back(object);
  }
  // The document as a writer would store it: every object's image in order
  // without the changed flag and the marks (the editor's bookkeeping).
  std::string DocumentBytes() {
    std::string out;
    for (SInt16 i = 0; i < ObjectArrayCount(area()->objects); ++i) {
      Handle object = At(i);
      std::string image(reinterpret_cast<const char*>(ChartObjectImage(object)),
                        size_t(ChartObjectImageSize(object)));
      image[chartobj::kFlags] = char(UInt8(image[chartobj::kFlags]) & ~kChartObjChanged);
      image[chartobj::kMarks] = 0;
      out += image;
    }
    return out;
  }
  ChartDocRect BoundsOf(Handle object) {
    ChartDocRect r;
    ObjectBounds(area(), &r, object);
    return r;
  }
  std::vector<UInt32> Pixels() {
    std::vector<UInt32> out;
    for (SInt16 v = 0; v < 64; ++v)
      for (SInt16 h = 0; h < 96; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        out.push_back(UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | (c.blue >> 8));
      }
    return out;
  }
  int Alerts() const { return TrackingHost().alerts; }

 private:
  HostCallbackProc savedHost_ = nullptr;
  SInt32 liveHandles_ = 0;
  std::vector<Handle> made_;
};

}  // namespace chart::tracking_test
