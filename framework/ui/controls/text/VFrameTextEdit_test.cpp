#include "framework/ui/controls/text/VFrameTextEdit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/controls/text/TextFrameTestFixture.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragScrap.h"
#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/Drag.h"

// Text frames in a shown framework window: options, recreation between one
// and several lines, styles, insertion, ranges, keys through the window's
// focus manager, drops and the spell checker's chunks.
namespace {

class VFrameTextEditTest : public text::test::TextFrameTest {
 protected:
  VFrameTextEdit* Make(UInt32 options, const VRect& r = VRect(10, 10, 200, 60)) {
    auto* f = new VFrameTextEdit(window_.get(), options | kFrameTextVisible, &r);
    f->SetActive(true);
    return f;
  }
  static std::u16string Text(VFrameTextEdit* f) {
    VText t;
    f->GetTextRange(t, 0, -1);
    std::u16string s;
    for (SInt32 i = 1; i <= t.GetLength(); ++i) s.push_back(char16_t(t.GetUniChar(i)));
    return s;
  }
  static void Set(VFrameTextEdit* f, const char* text) { f->SetText(VStr<255>(text), false); }
  // A key typed by the user: the platform offers it to the window, the
  // window's handler posts it, the window's key path brings it to the
  // focused frame with the node current.
  void Type(UInt8 c, UInt8 keyCode = 0) { (void)queue_.Type(window_.get(), nullptr, c, keyCode); }
};

TEST_F(VFrameTextEditTest, CreationFlagsAndTheOptionWordAsTables) {
  struct {
    UInt32 options, creation;
  } flags[] = {
      {0x1, 0x2},           {0x2, 0x4},           {0x400, 0x800},       {0x20000, 0x40000},
      {0x40000, 0},         {0x80000, 0x80000},   {0x800000, 0x800000}, {0x1 | 0x2 | 0x400, 0x806},
      {0x200000, 0x200000}, {0x400000, 0x400000},
  };
  for (const auto& c : flags) {
    EXPECT_EQ(VFrameTextEdit::MakeCreationFlags(c.options), c.creation) << std::hex << c.options;
  }

  // What a frame created with a word reads back: visible (Make adds it) and
  // 0x2000 (not supported, always reported) added, word wrap never reported.
  struct {
    UInt32 options, read;
  } words[] = {
      {0x1 | 0x2 | 0x400, 0x1 | 0x2 | 0x400},
      {0x20000 | 0x10, 0x20000 | 0x10},
      {0x200 | 0x20000, 0x200 | 0x20000},
      {0x80000 | 0x20000 | 0x1, 0x20000 | 0x1},
  };
  for (const auto& c : words) {
    VFrameTextEdit* f = Make(c.options);
    EXPECT_EQ(f->GetOptionFlags(), c.read | 0x40000 | 0x2000) << std::hex << c.options;
    delete f;
  }
  VFrameTextEdit* f = Make(0x20000);
  EXPECT_EQ(f->TestOption(0x3), 0);  // not one bit
  EXPECT_NE(f->SetOption(0x3, true), 0);
  EXPECT_EQ(f->TestOption(0x2000), 1);  // not supported: always reported set
}

TEST_F(VFrameTextEditTest, AReadOnlyMultiLineFrameWithAScrollBarTakesNoTypedText) {
  VFrameTextEdit* f = Make(0x1 | 0x2 | 0x400);
  EXPECT_EQ(f->TestOption(0x400), 1);
  EXPECT_EQ(f->TestOption(0x1), 1);
  EXPECT_EQ(f->TestOption(0x2), 1);
  ASSERT_TRUE(f->RequestTarget());
  Type('a', 0);
  EXPECT_EQ(Text(f), u"");
}

TEST_F(VFrameTextEditTest, KeysThroughTheWindowInsertOnceAndOnlyNonNavigationMarksChanged) {
  VFrameTextEdit* f = Make(0x20000);
  ASSERT_TRUE(f->RequestTarget());
  Set(f, "ab");
  f->SetSelection(2, 2);
  f->SetChanged(false);
  Type(28, 0x7B);  // left arrow
  EXPECT_FALSE(f->IsChanged());
  SInt32 s = -1, e = -1;
  f->GetSelection(&s, &e);
  EXPECT_EQ(s, 1);
  Type('x');
  EXPECT_TRUE(f->IsChanged());
  EXPECT_EQ(Text(f), u"axb");
}

TEST_F(VFrameTextEditTest, GoingToOneLineKeepsTextStylesFocusSelectionAndChanged) {
  VFrameTextEdit* f = Make(0x1 | 0x4 | 0x80 | 0x80000 | 0x20000 | 0x200000);
  ASSERT_TRUE(f->RequestTarget());
  Set(f, "Some styled text");
  f->SetFontSize(14, 0);
  f->SetBold(true, 0);
  f->SetTextColor(PackedRGB(0x0000FF), 0);
  f->SetBackgroundColor(PackedRGB(0x00FF00));
  f->SetJustification(2, false);
  f->SetSelection(2, 6);
  f->SetChanged(true);
  MLTEText* before = f->GetTextObject();

  EXPECT_EQ(f->SetOption(0x1, false), 0);
  MLTEText* t = f->GetTextObject();
  EXPECT_EQ(f->TestOption(0x1), 0);
  EXPECT_EQ(f->TestOption(0x10), 1);
  EXPECT_EQ(Text(f), u"Some styled text");
  char name[256] = {0};
  SInt32 size = 0, charset = 0;
  EXPECT_EQ(MLTEGetFont(t, name, &size, &charset), 0);
  EXPECT_EQ(size, 14);
  SInt16 bold = 0;
  EXPECT_EQ(f->GetBold(&bold, 0), 0);
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(MLTEGetColor(t), PackedRGB(0x0000FF));
  EXPECT_EQ(MLTEGetBackground(t), PackedRGB(0x00FF00));
  EXPECT_EQ(f->GetJustification(), 2);
  EXPECT_TRUE(MLTEIsVisible(t));
  EXPECT_TRUE(t->focused);
  SInt32 s = 0, e = 0;
  f->GetSelection(&s, &e);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 6);
  EXPECT_TRUE(f->IsChanged());
  (void)before;
  // The same value again recreates nothing.
  f->SetOption(0x1, false);
  EXPECT_EQ(f->GetTextObject(), t);
}

TEST_F(VFrameTextEditTest, NoDrawByFlagsByOptionAndByNestedGuards) {
  VFrameTextEdit* a = Make(0x20000);
  VFrameTextEdit* b = Make(0x20000);
  a->SetOptionFlags(a->GetOptionFlags() | 0x800000);
  b->SetOption(0x800000, true);
  for (VFrameTextEdit* f : {a, b}) {
    EXPECT_EQ(f->TestOption(0x800000), 1);
    const UInt64 draws = platform::sim::TextObjectDraws();
    Set(f, "nothing shows");
    EXPECT_EQ(platform::sim::TextObjectDraws(), draws);
  }
  b->SetOption(0x800000, false);
  {
    VNoDrawFrameTextEdit outer(b);
    {
      VNoDrawFrameTextEdit inner(b);
      EXPECT_EQ(b->TestOption(0x800000), 1);
    }
    EXPECT_EQ(b->TestOption(0x800000), 1);  // the outer guard still holds
  }
  EXPECT_EQ(b->TestOption(0x800000), 0);
  VNoDrawFrameTextEdit none(nullptr);  // nothing happens without a frame
}

TEST_F(VFrameTextEditTest, ThePasswordFontEchoesBulletsAndJustificationAppliesOncePerValue) {
  VFrameTextEdit* f = Make(0x20000);
  f->SetFont(kPasswordFontNumber, 0);
  EXPECT_EQ(f->TestOption(0x200), 1);
  f->SetFont(0, 0);
  EXPECT_EQ(f->TestOption(0x200), 0);

  const UInt64 c0 = platform::sim::TextObjectChangeCalls();
  f->SetJustification(2, false);
  const UInt64 c1 = platform::sim::TextObjectChangeCalls();
  f->SetJustification(2, false);
  EXPECT_GT(c1, c0);
  EXPECT_EQ(platform::sim::TextObjectChangeCalls(), c1);  // the second changes nothing
  f->SetJustification(2, true);
  const UInt64 c2 = platform::sim::TextObjectChangeCalls();
  f->SetJustification(2, true);
  EXPECT_GT(platform::sim::TextObjectChangeCalls(), c2);  // forced: both apply
  EXPECT_GT(c2, c1);
}

TEST_F(VFrameTextEditTest, InsertionsAndRanges) {
  VFrameTextEdit* f = Make(0x20000);
  Set(f, "0123456789");
  f->SetSelection(2, 4);
  f->InsertTextAt(VStr<8>("xy"), 5, true, 0, false);
  EXPECT_EQ(Text(f), u"014xy56789");  // [2, 4) moved: xy at 3 of what is left
  SInt32 s = 0, e = 0;
  f->GetSelection(&s, &e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 5);
  EXPECT_TRUE(f->IsChanged());

  f->SetChanged(false);
  f->InsertTextAt(VStr<8>("ab"), 1, false, 0, false);
  EXPECT_EQ(Text(f), u"0ab14xy56789");
  f->GetSelection(&s, &e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 3);
  EXPECT_TRUE(f->IsChanged());

  Set(f, "abcd");
  VText out;
  out.FromCString("stale", 0);
  EXPECT_EQ(f->GetTextRange(out, 10, -1), 0);
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_EQ(f->GetTextRange(out, 1, 3), 2);
  EXPECT_EQ(out.GetUniChar(1), 'b');  // positions count from 1
}

TEST_F(VFrameTextEditTest, MacTextAndSixteenBitColoursAsTheFrameTakesThem) {
  VFrameTextEdit* f = Make(0x20000);
  const UInt8 bytes[] = {'c', 0x8E, 't', 0xA5};  // Mac Roman: e acute, bullet
  f->SetMacText(bytes, 4, false);
  EXPECT_EQ(Text(f), u"c\u00E9t\u2022");
  struct {
    RGBColor color;
    UInt32 packed;
  } colours[] = {
      {{0xFFFF, 0, 0}, 0x0000FF},
      {{0, 0x8080, 0}, 0x008000},
      {{0x0101, 0x0202, 0xFFFF}, 0xFF0201},
      {{0x0100, 0, 0}, 0x000000},  // below 257: 0
  };
  for (const auto& c : colours) {
    f->SetTextRGBColor(c.color, 0);
    EXPECT_EQ(UInt32(MLTEGetColor(f->GetTextObject())), c.packed);
    f->SetBackgroundRGBColor(c.color);
    EXPECT_EQ(UInt32(MLTEGetBackground(f->GetTextObject())), c.packed);
  }
  EXPECT_EQ(f->IgnoreValue(1, 2)->IgnoreFlag(true)->IgnorePointer(nullptr), f);
}

TEST_F(VFrameTextEditTest, TheDragImageShowsTheSelectedCharactersOnly) {
  struct Case {
    UInt32 options;
    SInt32 width, height;  // the frame's 200 x 60 less its bars
  } cases[] = {{0x20000, 200, 60}, {0x20000 | 0x1 | 0x2, 184, 60}, {0x20000 | 0x8, 200, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    VFrameTextEdit* f = Make(c.options);
    Set(f, "MMMM WWWW");
    f->SetSelection(5, 9);  // WWWW
    CGImageRef image = f->MakeDragImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), size_t(c.width));
    EXPECT_EQ(CGImageGetHeight(image), size_t(c.height));
    SInt32 h5 = 0, v5 = 0, h9 = 0, v9 = 0;
    f->OffsetToPoint(5, &h5, &v5);
    f->OffsetToPoint(9, &h9, &v9);
    const std::vector<UInt32>& px = *platform::sim::ImagePixels(image);
    // Ink only inside the selected characters' columns.
    size_t inside = 0, outside = 0;
    for (SInt32 y = 0; y < c.height; ++y)
      for (SInt32 x = 0; x < c.width; ++x) {
        if ((px[size_t(y * c.width + x)] & 0x00FFFFFF) == 0x00FFFFFF) continue;
        (x >= h5 && x < h9 ? inside : outside) += 1;
      }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(*platform::sim::ImageMask(image), px);
    // A drag keeps the image after the frame's reference is gone.
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    ASSERT_EQ(SetDragImageWithCGImage(drag, image, nullptr, 0), noErr);
    CGImageRelease(image);
    EXPECT_EQ(CGImageGetWidth(platform::sim::GetDragImage(drag)), size_t(c.width));
    EXPECT_EQ(DisposeDrag(drag), noErr);
    delete f;
  }
}

// The image a drag of a selection over two lines shows: the selected
// characters of each line where they stand in the frame, the rest white.
TEST_F(VFrameTextEditTest, TheDragImageOfASelectionOverTwoLinesMatchesItsGolden) {
  platform::sim::DrawEveryFamilyWithTestFont(true);
  VFrameTextEdit* f = Make(0x20000 | 0x1, VRect(10, 10, 120, 40));
  Set(f, "Hello drag\rsecond line");
  f->SetSelection(6, 17);  // "drag", the return and "second"
  CGImageRef image = f->MakeDragImage();
  ASSERT_NE(image, nullptr);
  const std::vector<UInt32>& px = *platform::sim::ImagePixels(image);
  platform::RGBImage rgb;
  rgb.width = SInt32(CGImageGetWidth(image));
  rgb.height = SInt32(CGImageGetHeight(image));
  for (const UInt32 p : px)
    rgb.rgb.insert(rgb.rgb.end(), {UInt8(p >> 16), UInt8(p >> 8), UInt8(p)});
  platform::draw::test::ExpectImageMatchesGolden(rgb, "text-frame-drag-image",
                                                 "framework/ui/controls/testdata/golden");
  CGImageRelease(image);
  delete f;
  platform::sim::DrawEveryFamilyWithTestFont(false);
}

TEST_F(VFrameTextEditTest, StyledTextIsDrawnInTheRectangleOfThePort) {
  VFrameTextEdit* f = Make(0x20000);
  Set(f, "MMMM");
  const Rect bounds{0, 0, 40, 120};
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  const auto inkColumns = [&] {
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    const SInt32 rowBytes = GetPixRowBytes(pm);
    SInt32 first = -1, last = -1;
    for (SInt32 y = 0; y < 40; ++y)
      for (SInt32 x = 0; x < 120; ++x) {
        const UInt8* p = base + y * rowBytes + x * 4;
        if (p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) continue;
        if (first < 0 || x < first) first = x;
        if (x > last) last = x;
      }
    return std::pair<SInt32, SInt32>(first, last);
  };
  // The frame's own text from the rectangle's left edge on.
  f->DrawStyledText(nullptr, VRect(60, 5, 60, 30), false, nullptr);
  const auto own = inkColumns();
  EXPECT_GE(own.first, 60);
  // Another string, printing: drawn the same way.
  EraseRect(&bounds);
  const VStr<8> w("W");
  f->DrawStyledText(nullptr, VRect(10, 5, 40, 30), true, &w);
  const auto other = inkColumns();
  EXPECT_GE(other.first, 10);
  EXPECT_LT(other.second, 50);  // one character, inside its rectangle
  EXPECT_EQ(Text(f), u"MMMM");
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
}

// A window's tree saves its clip, clips to each frame and restores the clip
// after the frame: a focused frame drawing itself in a drawing session of
// its own on the same port leaves that saved clip in place, so what is
// drawn after it is not clipped to the frame.
TEST_F(VFrameTextEditTest, DrawnInsideATreesSavedClipItGivesThatClipBack) {
  VFrameTextEdit* f = Make(0x20000, VRect(10, 10, 80, 20));
  Set(f, "abc");
  ASSERT_TRUE(f->RequestTarget());
  CGrafPtr port = GetWindowPort(window_->GetWindowRef());
  VScreenPainter painter(port);
  const auto clipBounds = [&] {
    RgnHandle clip = NewRgn();
    CGrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    GetClip(clip);
    SetPort(saved);
    Rect bounds{};
    GetRegionBounds(clip, &bounds);
    DisposeRgn(clip);
    return std::vector<SInt16>{bounds.top, bounds.left, bounds.bottom, bounds.right};
  };
  painter.ClipToRect(VRect(0, 0, 200, 100), false);
  const std::vector<SInt16> before = clipBounds();
  painter.SaveClip(false);
  painter.ClipToFrame(f, nullptr, true);
  EXPECT_EQ(clipBounds(), (std::vector<SInt16>{10, 10, 30, 90}));
  f->Draw(&painter);
  painter.RestoreClip();
  EXPECT_EQ(clipBounds(), before);
  // A sibling drawn after it, outside the frame, reaches the port.
  painter.SetFillColor(10);
  painter.FillRectCoords(120, 40, 10, 10);
  SetPort(port);
  RGBColor ink{0xFFFF, 0xFFFF, 0xFFFF};
  GetCPixel(125, 45, &ink);
  EXPECT_EQ(ink.red | ink.green | ink.blue, 0);
}

SInt32 gDrops = 0;
SInt32 gDropOffset = -1, gDropKind = -1, gDropLength = -1;
bool gDropSame = false;
std::u16string gDropText;
SInt32 TakeDrop(VFrameTextEdit*, VFrameTextEditDropInfo* info, void* refCon) {
  ++gDrops;
  gDropOffset = info->GetOffset();
  gDropKind = info->kind;
  gDropLength = info->length;
  gDropSame = info->fromSameSource;
  VText t;
  info->GetText(t);
  gDropText.clear();
  for (SInt32 i = 1; i <= t.GetLength(); ++i) gDropText.push_back(char16_t(t.GetUniChar(i)));
  return *static_cast<SInt32*>(refCon);
}

TEST_F(VFrameTextEditTest, TheDropHandlerSeesOffsetDataKindAndSourceBeforeTheText) {
  VFrameTextEdit* f = Make(0x20000 | 0x400000);
  Set(f, "abcdef");
  SInt32 answer = 1;
  EXPECT_EQ(f->SetDropHandler(TakeDrop, &answer), nullptr);
  gDrops = 0;
  MLTEText* t = f->GetTextObject();
  Rect view{};
  MLTEGetViewRect(t, &view);
  SInt32 h = 0, v = 0;
  MLTEOffsetToPoint(t, 3, &h, &v);
  const Point where{SInt16(view.top + v + 2), SInt16(view.left + h)};
  const UniChar units[2] = {'x', 'y'};
  DragDropInfo keys;
  keys.optionDown = 1;
  ASSERT_NE(t->dropCallback, nullptr);
  EXPECT_EQ(t->dropCallback(t, units, 4, 2, where, true, &keys, t->dropRefCon), 1);
  EXPECT_EQ(gDrops, 1);
  EXPECT_EQ(gDropOffset, 3);
  EXPECT_EQ(gDropKind, 2);
  EXPECT_EQ(gDropLength, 4);
  EXPECT_TRUE(gDropSame);
  EXPECT_EQ(gDropText, u"xy");
  const char bytes[] = "pq";
  EXPECT_EQ(t->dropCallback(t, bytes, 2, 3, where, false, nullptr, t->dropRefCon), 1);
  EXPECT_EQ(gDropKind, 3);
  EXPECT_EQ(gDropText, u"pq");
  EXPECT_EQ(f->SetDropHandler(nullptr, nullptr), TakeDrop);
  EXPECT_EQ(t->dropCallback(t, bytes, 2, 3, where, false, nullptr, t->dropRefCon), 0);
  EXPECT_EQ(gDrops, 2);
}

TEST_F(VFrameTextEditTest, TheDropLocatorKnowsTextFramesOnceTheControlsStart) {
  VFrameTextEdit* f = Make(0x20000);
  VDropFrameLocatorVFrameTextEdit::SetTextEditTest(nullptr);
  InstallTextFrameDropTest();
  ASSERT_NE(VDropFrameLocatorVFrameTextEdit::GetTextEditTest(), nullptr);
  EXPECT_TRUE(VDropFrameLocatorVFrameTextEdit::GetTextEditTest()(f));
  EXPECT_FALSE(VDropFrameLocatorVFrameTextEdit::GetTextEditTest()(window_.get()));
}

// A text frame that writes down the feedback phases it is given.
class PhaseLoggingTextFrame : public VFrameTextEdit {
 public:
  PhaseLoggingTextFrame(VView* parent, UInt32 options, const VRect* bounds,
                        std::vector<SInt32>* log)
      : VFrameTextEdit(parent, options, bounds), log_(log) {}
  void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                        void* data) override {
    log_->push_back(phase);
    VFrameTextEdit::DrawDragFeedback(dragger, point, phase, painter, data);
  }

 private:
  std::vector<SInt32>* log_;
};

// A text drag entering a text frame sets the drag's target rectangle to
// the frame's rectangle on the screen: the moves inside it are moves
// within the frame (phase 2), not a leave and an enter at every step; a
// move into another frame leaves the old one and enters the new one.
TEST_F(VFrameTextEditTest, ADragEnteringATextFrameMakesItsMovesMovesWithin) {
  ASSERT_NO_FATAL_FAILURE(RestartFrameworkWithViews());
  InstallTextFrameDropTest();
  ASSERT_EQ(InstallTrackingHandler(VDragger::TrackingHandler, nullptr, nullptr), noErr);
  constexpr UInt32 kDraggable = kFrameTextEnterable | kFrameTextVisible | kFrameTextDragAndDrop;
  constexpr UInt32 kTextDropAction = 1024;  // the action text frames accept
  std::vector<SInt32> sourceLog, leftLog, rightLog;
  const VRect sourceRect(10, 10, 150, 40), leftRect(10, 100, 150, 60), rightRect(200, 100, 150, 60);
  auto* source = new PhaseLoggingTextFrame(window_.get(), kDraggable, &sourceRect, &sourceLog);
  auto* left = new PhaseLoggingTextFrame(window_.get(), kDraggable, &leftRect, &leftLog);
  auto* right = new PhaseLoggingTextFrame(window_.get(), kDraggable, &rightRect, &rightLog);
  for (VFrameTextEdit* f :
       {static_cast<VFrameTextEdit*>(source), static_cast<VFrameTextEdit*>(left),
        static_cast<VFrameTextEdit*>(right)}) {
    f->SetActive(true);
    Set(f, "some text to drag");
  }
  auto at = [](const VFrame* frame, SInt32 h, SInt32 v, bool down = true) {
    SInt32 oh = 0, ov = 0;
    frame->GetScreenOrigin(&oh, &ov);
    return platform::sim::MouseStep{Point{SInt16(ov + v), SInt16(oh + h)}, down, 1};
  };
  struct Case {
    const char* name;
    std::vector<platform::sim::MouseStep> path;  // after the press in the source
    // The phases each frame was given: the release and the end's last
    // move are moves as well.
    std::vector<SInt32> left, right;
  };
  const Case cases[] = {
      {"three moves inside one frame",
       {at(left, 20, 20), at(left, 30, 22), at(left, 40, 25), at(left, 40, 25, false)},
       {0, 2, 2, 2, 2, 1},
       {}},
      {"from one frame into another",
       {at(left, 20, 20), at(left, 30, 22), at(right, 20, 20), at(right, 30, 20),
        at(right, 30, 20, false)},
       {0, 2, 1},
       {0, 2, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    leftLog.clear();
    rightLog.clear();
    VClic click;
    click.Set(15, 15);
    click.released = false;
    VDragDropDragger dragger(source, &click, kTextDropAction);
    dragger.SetLocator(new VDropFrameLocatorVFrameTextEdit);
    ASSERT_TRUE(dragger.GetScrap()->PutFlavor('TEXT', "xy", 2));
    std::vector<platform::sim::MouseStep> path = {at(source, 15, 15)};
    path.insert(path.end(), c.path.begin(), c.path.end());
    platform::sim::QueueMousePath(std::move(path));
    dragger.TrackDrag();
    EXPECT_EQ(leftLog, c.left);
    EXPECT_EQ(rightLog, c.right);
    VFrame* last = c.right.empty() ? static_cast<VFrame*>(left) : right;
    SInt32 h = 0, v = 0;
    last->GetScreenOrigin(&h, &v);
    const VRect& target = dragger.GetTargetRect();
    EXPECT_EQ((std::vector<SInt32>{target.GetLeft(), target.GetTop(), target.GetWidth(),
                                   target.GetHeight()}),
              (std::vector<SInt32>{h, v, last->GetWidth(), last->GetHeight()}));
  }
  platform::sim::ResetDrags();
}

// The spell checker's chunks: what GetTextRange hands out from each start.
class ChunkReader : public VFrameTextEditSpellCheckerCom {
 public:
  using VFrameTextEditSpellCheckerCom::VFrameTextEditSpellCheckerCom;
};

TEST_F(VFrameTextEditTest, SpellCheckChunksStopAfterASentenceEndAndStayWithin32000) {
  VFrameTextEdit* f = Make(0x1 | 0x20000);
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<SInt32> chunks;  // lengths, from offset 0 on
  };
  std::u16string sentences;
  while (sentences.size() < 40000) sentences += u"Words and more words here. ";
  sentences.resize(40000);
  std::u16string noEnd(40000, u'a');
  std::u16string shortText = u"Short. Text without end";
  // 27 characters a sentence: the last end before 32,000 is at 31,993.
  const Case cases[] = {
      {"sentences", sentences, {31994, 8006}},
      {"no sentence end", noEnd, {32000, 8000}},
      {"short", shortText, {23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->SetText(VText(), false);
    std::vector<UniChar> units(c.text.begin(), c.text.end());
    MLTESetText(f->GetTextObject(), units.size() * 2, units.data(), false);
    auto* com = new ChunkReader(f);
    SInt32 start = 0, end = 0;
    com->GetCheckRange(&start, &end);
    EXPECT_EQ(end, SInt32(c.text.size()));
    std::vector<SInt32> got;
    while (start < end) {
      VText chunk;
      com->GetTextRange(start, end, chunk);
      ASSERT_GT(chunk.GetLength(), 0);
      ASSERT_LE(chunk.GetLength(), 32000);
      got.push_back(chunk.GetLength());
      start += chunk.GetLength();
    }
    EXPECT_EQ(got, c.chunks);
    com->Release();
  }
  // A unit above 255 reads '*'.
  const UniChar kana[3] = {'a', 0x304B, 'b'};
  MLTESetText(f->GetTextObject(), 6, kana, false);
  auto* com = new ChunkReader(f);
  VText chunk;
  com->GetTextRange(0, 3, chunk);
  EXPECT_EQ(chunk.GetUniChar(2), '*');
  com->Release();
}

}  // namespace
