#include "platform/ui/WindowDefinitions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/QuickDraw.h"

namespace {

// A definition that logs what it is asked and answers as the test sets: its
// shape is the content less its top-right quarter (an L), kept in global
// coordinates by message 2 as a shaped window's definition keeps its own.
struct Recorded {
  std::vector<SInt16> messages;
  std::vector<Point> hitPoints;
  SInt32 hitAnswer = wInContent;
  UInt32 features = kWindowDefSupportsColorGrafPort | kWindowCanGetWindowRegion;
  Rect shape{};  // placed by message 2
  GrafPtr portWhileDrawing = nullptr;
};
Recorded gRecordedDef;

SInt32 RecordingDefinition(SInt16, WindowRef window, SInt16 message, intptr_t param) {
  gRecordedDef.messages.push_back(message);
  switch (message) {
    case kWindowMsgDraw:
      SetPortWindowPort(window);
      GetPort(&gRecordedDef.portWhileDrawing);
      return 0;
    case kWindowMsgHitTest:
      gRecordedDef.hitPoints.push_back(WindowDefParamToPoint(param));
      return gRecordedDef.hitAnswer;
    case kWindowMsgCalculateShape:
      GetWindowBounds(window, kWindowContentRgn, &gRecordedDef.shape);
      return 0;
    case kWindowMsgGetFeatures: *reinterpret_cast<UInt32*>(param) = gRecordedDef.features; return 1;
    case kWindowMsgGetRegion: {
      auto* request = reinterpret_cast<GetWindowRegionRec*>(param);
      if (request->regionCode != kWindowStructureRgn && request->regionCode != kWindowContentRgn)
        return 0;
      const Rect& s = gRecordedDef.shape;
      const SInt16 midH = SInt16((s.left + s.right) / 2), midV = SInt16((s.top + s.bottom) / 2);
      RgnHandle top = NewRgn();
      SetRectRgn(request->winRgn, s.left, midV, s.right, s.bottom);
      SetRectRgn(top, s.left, s.top, midH, midV);
      UnionRgn(request->winRgn, top, request->winRgn);
      DisposeRgn(top);
      return 0;
    }
    default: return 0;
  }
}

class WindowDefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override { gRecordedDef = Recorded{}; }
  void TearDown() override {
    platform::sim::ResetWindows();
    if (world_) DisposeGWorld(world_);
    gRecordedDef = Recorded{};
  }
  // A custom window with its content at 100..200 down, 100..300 across.
  WindowRef MakeCustom(bool show = true) {
    const WindowDefSpec spec{kWindowDefProcPtr, RecordingDefinition};
    const Rect bounds{100, 100, 200, 300};
    WindowRef w = nullptr;
    EXPECT_EQ(CreateCustomWindow(&spec, kPlainWindowClass, kWindowNoAttributes, &bounds, &w),
              noErr);
    if (show) ShowWindow(w);
    return w;
  }
  // Some port of the test's own, current while the model calls the
  // definition.
  GrafPtr OwnPort() {
    const Rect r{0, 0, 4, 4};
    EXPECT_EQ(NewGWorld(&world_, 32, &r, nullptr, nullptr, 0), noErr);
    SetPort(world_);
    return world_;
  }
  GWorldPtr world_ = nullptr;
};

// The model asks the definition at creation, after each change of place or
// size, when the window shows and when it goes; the caller's port comes
// back every time although the draw message takes the window's own.
TEST_F(WindowDefinitionsTest, TheModelAsksTheDefinitionThroughTheWindowsLife) {
  const GrafPtr own = OwnPort();
  WindowRef w = MakeCustom(false);
  EXPECT_EQ(gRecordedDef.messages, (std::vector<SInt16>{kWindowMsgInitialize, kWindowMsgGetFeatures,
                                                        kWindowMsgCalculateShape}));
  UInt32 features = 0;
  ASSERT_EQ(GetWindowFeatures(w, &features), noErr);
  EXPECT_EQ(features, gRecordedDef.features);
  struct Step {
    const char* what;
    void (*change)(WindowRef);
    std::vector<SInt16> messages;
    Rect shape;
  } steps[] = {
      {"shown", [](WindowRef x) { ShowWindow(x); }, {kWindowMsgDraw}, {100, 100, 200, 300}},
      {"moved",
       [](WindowRef x) { MoveWindow(x, 50, 60, false); },
       {kWindowMsgCalculateShape},
       {60, 50, 160, 250}},
      {"sized",
       [](WindowRef x) { SizeWindow(x, 100, 40, false); },
       {kWindowMsgCalculateShape},
       {60, 50, 100, 150}},
      {"bounds set",
       [](WindowRef x) {
         const Rect r{300, 310, 340, 410};
         SetWindowBounds(x, kWindowContentRgn, &r);
       },
       {kWindowMsgCalculateShape},
       {300, 310, 340, 410}},
      {"dragged",
       [](WindowRef x) {
         platform::sim::CurrentTrackingAnswers().drags = {Point{-10, 5}};
         DragWindow(x, Point{310, 320}, nullptr);
       },
       {kWindowMsgCalculateShape},
       {290, 315, 330, 415}},
  };
  for (const Step& step : steps) {
    gRecordedDef.messages.clear();
    step.change(w);
    EXPECT_EQ(gRecordedDef.messages, step.messages) << step.what;
    EXPECT_TRUE(EqualRect(&gRecordedDef.shape, &step.shape)) << step.what;
    GrafPtr now = nullptr;
    GetPort(&now);
    EXPECT_EQ(now, own) << step.what;
  }
  EXPECT_EQ(gRecordedDef.portWhileDrawing, GetWindowPort(w));
  // Clean-up comes after the close handlers, while the window is whole.
  InstallWindowClosedHandler(w, [](WindowRef) { gRecordedDef.messages.push_back(-1); });
  gRecordedDef.messages.clear();
  DisposeWindow(w);
  EXPECT_EQ(gRecordedDef.messages, (std::vector<SInt16>{-1, kWindowMsgCleanUp}));
}

// FindWindow looks only where the structure region lies: the point in the
// L's missing quarter reaches the window behind, or the desk; inside, the
// definition's hit answer becomes the part, with the global point handed to
// it.
TEST_F(WindowDefinitionsTest, FindWindowHitsTheShapeAndAsksThePart) {
  WindowRef behind = nullptr;
  const Rect behindBounds{120, 250, 300, 400};
  ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &behindBounds, &behind), noErr);
  ShowWindow(behind);
  WindowRef w = MakeCustom();
  SelectWindow(w);
  struct {
    const char* what;
    Point where;
    SInt32 hit;
    SInt16 part;
    WindowRef window;
    bool inShape;
  } cases[] = {
      {"lower half", {180, 280}, wInContent, inContent, w, true},
      {"top-left quarter", {110, 110}, wInDrag, inDrag, w, true},
      {"grow", {195, 295}, wInGrow, inGrow, w, true},
      {"close box", {105, 105}, wInGoAway, inGoAway, w, true},
      {"zoom", {105, 150}, wInZoomOut, inZoomOut, w, true},
      {"zoomed", {105, 150}, wInZoomIn, inZoomIn, w, true},
      {"collapse", {105, 160}, wInCollapseBox, inCollapseBox, w, true},
      {"structure", {190, 101}, wInStructure, inStructure, w, true},
      {"no part", {190, 102}, wNoHit, inDesk, nullptr, true},
      {"an answer of no part's", {190, 103}, 42, inDesk, nullptr, true},
      // Inside the bounding box, outside the shape: not this window's.
      {"missing quarter over the window behind", {140, 280}, wInContent, inContent, behind, false},
      {"missing quarter over the desk", {110, 240}, wInContent, inDesk, nullptr, false},
      {"outside everything", {400, 400}, wInContent, inDesk, nullptr, false},
  };
  for (const auto& c : cases) {
    gRecordedDef.hitAnswer = c.hit;
    gRecordedDef.hitPoints.clear();
    WindowRef found = WindowRef(1);
    EXPECT_EQ(FindWindow(c.where, &found), c.part) << c.what;
    EXPECT_EQ(found, c.window) << c.what;
    ASSERT_EQ(gRecordedDef.hitPoints.size(), c.inShape ? 1u : 0u) << c.what;
    if (c.inShape) {
      EXPECT_EQ(gRecordedDef.hitPoints[0].h, c.where.h) << c.what;
      EXPECT_EQ(gRecordedDef.hitPoints[0].v, c.where.v) << c.what;
    }
  }
  // Moved, the shape goes with it; hidden, the window is not hit at all.
  MoveWindow(w, 500, 400, false);
  gRecordedDef.hitAnswer = wInContent;
  WindowRef found = nullptr;
  EXPECT_EQ(FindWindow(Point{480, 600}, &found), inContent);
  EXPECT_EQ(found, w);
  EXPECT_EQ(FindWindow(Point{180, 280}, &found), inContent);
  EXPECT_EQ(found, behind);
  HideWindow(w);
  gRecordedDef.hitPoints.clear();
  EXPECT_EQ(FindWindow(Point{480, 600}, &found), inDesk);
  EXPECT_TRUE(gRecordedDef.hitPoints.empty());
}

// The regions a custom window's definition gives, and those of one whose
// definition keeps none (its content both ways) or of the model's own
// windows (the frame rectangles).
TEST_F(WindowDefinitionsTest, RegionsComeFromTheDefinitionOrTheRectangles) {
  RgnHandle rgn = NewRgn();
  RgnHandle expected = NewRgn();
  WindowRef w = MakeCustom();
  ASSERT_EQ(GetWindowRegion(w, kWindowStructureRgn, rgn), noErr);
  SetRectRgn(expected, 100, 150, 300, 200);
  RgnHandle top = NewRgn();
  SetRectRgn(top, 100, 100, 200, 150);
  UnionRgn(expected, top, expected);
  DisposeRgn(top);
  EXPECT_TRUE(EqualRgn(rgn, expected));
  ASSERT_EQ(GetWindowRegion(w, kWindowContentRgn, rgn), noErr);
  EXPECT_TRUE(EqualRgn(rgn, expected));
  ASSERT_EQ(GetWindowRegion(w, kWindowTitleBarRgn, rgn), noErr);
  EXPECT_TRUE(EmptyRgn(rgn));
  Rect structure;
  ASSERT_EQ(GetWindowBounds(w, kWindowStructureRgn, &structure), noErr);
  const Rect box{100, 100, 200, 300};
  EXPECT_TRUE(EqualRect(&structure, &box));

  gRecordedDef.features = kWindowDefSupportsColorGrafPort;
  WindowRef plain = MakeCustom();
  gRecordedDef.messages.clear();
  ASSERT_EQ(GetWindowRegion(plain, kWindowStructureRgn, rgn), noErr);
  RectRgn(expected, &box);
  EXPECT_TRUE(EqualRgn(rgn, expected));
  ASSERT_EQ(GetWindowRegion(plain, kWindowGrowRgn, rgn), noErr);
  EXPECT_TRUE(EmptyRgn(rgn));
  EXPECT_TRUE(gRecordedDef.messages.empty());

  WindowRef doc = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &box, &doc), noErr);
  ASSERT_EQ(GetWindowRegion(doc, kWindowStructureRgn, rgn), noErr);
  SetRectRgn(expected, 99, 100 - 1 - kWindowTitleBarHeight, 301, 201);
  EXPECT_TRUE(EqualRgn(rgn, expected));
  EXPECT_EQ(GetWindowRegion(doc, kWindowTitleBarRgn, rgn), paramErr);
  EXPECT_EQ(GetWindowDefProc(doc), nullptr);
  EXPECT_EQ(GetWindowDefProc(w), &RecordingDefinition);
  UInt32 features = 0;
  EXPECT_EQ(GetWindowFeatures(doc, &features), paramErr);
  DisposeRgn(rgn);
  DisposeRgn(expected);
}

TEST_F(WindowDefinitionsTest, CreateCustomWindowRefusesIncompleteSpecs) {
  const Rect bounds{0, 0, 10, 10};
  const WindowDefSpec good{kWindowDefProcPtr, RecordingDefinition};
  const WindowDefSpec otherType{2, RecordingDefinition};
  const WindowDefSpec noProc{kWindowDefProcPtr, nullptr};
  struct {
    const char* what;
    const WindowDefSpec* spec;
    const Rect* bounds;
  } cases[] = {
      {"no spec", nullptr, &bounds},
      {"another kind of spec", &otherType, &bounds},
      {"no procedure", &noProc, &bounds},
      {"no bounds", &good, nullptr},
  };
  for (const auto& c : cases) {
    WindowRef w = WindowRef(1);
    EXPECT_EQ(CreateCustomWindow(c.spec, kPlainWindowClass, 0, c.bounds, &w), paramErr) << c.what;
    EXPECT_EQ(w, nullptr) << c.what;
  }
  EXPECT_EQ(CreateCustomWindow(&good, kPlainWindowClass, 0, &bounds, nullptr), paramErr);
  EXPECT_TRUE(gRecordedDef.messages.empty());
  EXPECT_EQ(GetWindowList(), nullptr);
}

TEST(WindowDefParamTest, PointsPackVerticalHighHorizontalLow) {
  const Point points[] = {{0, 0}, {12, -3}, {-32768, 32767}, {-1, -1}};
  for (const Point& p : points) {
    const Point back = WindowDefParamToPoint(PointToWindowDefParam(p));
    EXPECT_EQ(back.v, p.v);
    EXPECT_EQ(back.h, p.h);
  }
  EXPECT_EQ(PointToWindowDefParam(Point{2, 3}), intptr_t(0x00020003));
}

}  // namespace
