// The default button's draw handler: over the form's background world the
// button's background rectangle comes from the world and the button draws
// on it with rectangle fills ignored; anything else leaves the drawing to
// the standard handler alone.
#include "forms/entry/ui/DefaultButtonDrawing.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms::default_button_test {
namespace {

using platform::sim::DrawKind;

// Colours in the form PixelAt returns, 0xRRGGBB, so that they compare directly with pixels read
// from a port.
constexpr UInt32 kWorldRed = 0xFF0000;
constexpr UInt32 kWindowWhite = 0xFFFFFF;
// Rect fields run top, left, bottom, right: the button is 20 high and 80 wide, with its middle at
// v 50, h 80.
constexpr Rect kButtonBounds{40, 40, 60, 120};
constexpr Rect kWindowBounds{100, 100, 300, 400};
// The window's 200 by 300 content in local coordinates; the worlds use it too, so a point means
// the same place in both.
constexpr Rect kLocalAll{0, 0, 200, 300};

// Reads from the current port, so callers must set the port first. The high byte of each 16-bit
// component is kept: 0xFFFF, 0, 0 gives 0xFF0000.
UInt32 PixelAt(SInt16 h, SInt16 v) {
  RGBColor px;
  GetCPixel(h, v, &px);
  return (UInt32(px.red >> 8) << 16) | (UInt32(px.green >> 8) << 8) | UInt32(px.blue >> 8);
}

// An older draw handler that paints the button black with a rectangle
// fill and passes on: what the standard drawing's own rectangle fills do.
OSStatus PaintOverWithARect(EventHandlerCallRef, EventRef event, void*) {
  ControlRef button = nullptr;
  (void)GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof button,
                          nullptr, &button);
  Rect r;
  GetControlBounds(button, &r);
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  PaintRect(&r);
  // Not handled, so the standard handler still draws after the black fill and the button's draw
  // log still gets its one entry.
  return eventNotHandledErr;
}

// Gives each test a world painted wholly red and the rectangle the handler is expected to copy.
// Windows are white, so a red pixel in one can only have come from the world.
class DefaultButtonDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NewGWorld(&world_, 32, &kLocalAll, nullptr, nullptr, 0), noErr);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // The current port and device are saved and put back around the painting, so the red goes into
    // the world and nowhere else.
    GetGWorld(&port, &device);
    SetGWorld(world_, nullptr);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PaintRect(&kLocalAll);
    SetGWorld(port, device);
    // The same state, value and adornment as the handler passes to the theme, so background_ is
    // the very rectangle it copies.
    const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff, kThemeAdornmentDefault};
    ASSERT_EQ(GetThemeButtonBackgroundBounds(&kButtonBounds, kThemePushButton, &info, &background_),
              noErr);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
  }
  // A white window with a visible push button, its port current.
  ControlRef MakeButton(WindowRef* window) {
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &kWindowBounds, window), noErr);
    SetPortWindowPort(*window);
    // Starts from a known white, against which both the copy and the button's own drawing can be
    // told apart.
    EraseRect(&kLocalAll);
    // A Pascal string: the length 2, then the two characters.
    const UInt8 title[] = {2, 'O', 'K'};
    return NewControl(*window, &kButtonBounds, title, true, 0, 0, 1, 368, 0);
  }
  // The pixels of the background rectangle in the current port.
  std::vector<UInt32> BackgroundPixels() const {
    // Row by row from the top left, the order in which the tests compute an index from a point.
    std::vector<UInt32> pixels;
    for (SInt16 v = background_.top; v < background_.bottom; ++v)
      for (SInt16 h = background_.left; h < background_.right; ++h) pixels.push_back(PixelAt(h, v));
    return pixels;
  }
  // Owned by the fixture and disposed in TearDown, so a test may keep it in a record but must not
  // dispose it.
  GWorldPtr world_ = nullptr;
  Rect background_{0, 0, 0, 0};
};

// Each case draws a fresh button once and compares it with a plain button that has no handler. The
// table covers both the refusals and the copy, with and without a rectangle fill from another
// handler.
TEST_F(DefaultButtonDrawingTest, TheBackgroundComesFromTheWorldOnlyWithARecordAndAWorld) {
  // What is kept on the button: nothing, a record with a live, null or disposed world, or a live
  // world plus one control to keep out.
  enum class Record {
    kNone,
    kWithWorld,
    kWithoutWorld,
    kWorldDisposed,
    kKeepOutVisible,
    kKeepOutHidden
  };
  struct Case {
    const char* what;
    Record record;
    bool olderRectPainter;  // an older handler paints a rectangle over the button
    bool fromWorld;         // the world's pixels show around the button
  };
  const Case cases[] = {
      {"no property: the standard handler alone", Record::kNone, false, false},
      {"no property, an older rectangle fill shows", Record::kNone, true, false},
      {"a record without a world", Record::kWithoutWorld, false, false},
      {"a record whose world is gone", Record::kWorldDisposed, false, false},
      {"a record and a world", Record::kWithWorld, false, true},
      {"a record and a world: rectangle fills are ignored", Record::kWithWorld, true, true},
      {"a visible control kept out of the copy", Record::kKeepOutVisible, false, true},
      {"a hidden control is not kept out", Record::kKeepOutHidden, false, true},
  };
  // The plain button: no handler at all.
  WindowRef plainWindow = nullptr;
  ControlRef plain = MakeButton(&plainWindow);
  ASSERT_NE(plain, nullptr);
  // Drawn while its own window's port is current; the pixels saved here are the reference for
  // every case below.
  Draw1Control(plain);
  const std::vector<UInt32> plainPixels = BackgroundPixels();
  // A 3 by 3 square in the top left corner of the background rectangle, a spot where the world
  // would otherwise show.
  const Rect keepOutBounds{background_.top, background_.left, SInt16(background_.top + 3),
                           SInt16(background_.left + 3)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRef window = nullptr;
    ControlRef button = MakeButton(&window);
    ASSERT_NE(button, nullptr);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    // Installed before the handler under test. Carbon calls the latest handler first, so this one
    // runs inside CallNextEventHandler when the record is usable, and after the refusal when it is
    // not.
    if (c.olderRectPainter) {
      ASSERT_EQ(InstallControlEventHandler(button, PaintOverWithARect, 1, &draw, nullptr, nullptr),
                noErr);
    }
    ASSERT_EQ(InstallDefaultButtonDrawing(button), noErr);
    GWorldPtr gone = nullptr;
    // Leaves a pointer that is not null but no longer names a port, so the handler's null check
    // alone would not stop it.
    if (c.record == Record::kWorldDisposed) {
      ASSERT_EQ(NewGWorld(&gone, 32, &kLocalAll, nullptr, nullptr, 0), noErr);
      DisposeGWorld(gone);
    }
    // Made in every case but named in the record only by the two keep-out cases; its visibility is
    // what sets those two apart.
    ControlRef keepOut = NewControl(window, &keepOutBounds, nullptr,
                                    c.record != Record::kKeepOutHidden, 0, 0, 1, 99, 0);
    DefaultButtonBackground record;
    record.world = c.record == Record::kWithoutWorld    ? nullptr
                   : c.record == Record::kWorldDisposed ? gone
                                                        : world_;
    // Only the second slot is filled, which shows that a null first slot does not end the search
    // for controls.
    if (c.record == Record::kKeepOutVisible || c.record == Record::kKeepOutHidden)
      record.keepOut[1] = keepOut;
    if (c.record != Record::kNone) {
      ASSERT_EQ(SetDefaultButtonBackground(button, &record), noErr);
    }

    CGrafPtr port = GetWindowPort(window);
    // Taken just before the drawing, to be compared with the clip the handler leaves behind.
    RgnHandle clipBefore = NewRgn();
    GetClip(clipBefore);
    // Both logs are emptied so that what they hold afterwards comes from this single draw.
    platform::sim::ClearControlDrawLog(button);
    platform::sim::ClearPortDrawLog(port);
    Draw1Control(button);

    // The standard handler drew the button every time.
    EXPECT_EQ(platform::sim::ControlDrawLog(button).size(), 1u);
    const std::vector<UInt32> pixels = BackgroundPixels();
    ASSERT_EQ(pixels.size(), plainPixels.size());
    const SInt16 width = SInt16(background_.right - background_.left);
    // Turns a port point into an index in the row-ordered list: the rectangle's top left is 0 and
    // the point below it is width.
    const auto at = [&](SInt16 h, SInt16 v) {
      return pixels[size_t((v - background_.top) * width + (h - background_.left))];
    };
    const SInt16 midV = SInt16((kButtonBounds.top + kButtonBounds.bottom) / 2);
    const SInt16 midH = SInt16((kButtonBounds.left + kButtonBounds.right) / 2);
    // The button's rounded corner: the face leaves it, a rectangle covers it.
    const UInt32 corner = at(kButtonBounds.left, kButtonBounds.top);
    // With no usable record the fill is not suppressed, so black reaches the corner that the
    // button's face leaves free.
    if (c.olderRectPainter && !c.fromWorld) {
      EXPECT_EQ(corner, 0u);
    } else if (!c.fromWorld) {
      // A refusal must leave no trace: every pixel equals the plain button's.
      EXPECT_EQ(pixels, plainPixels);
    } else {
      // What the button draws is as on the plain one; what it leaves shows
      // the world, except where a visible control is kept out.
      EXPECT_EQ(at(midH, midV),
                plainPixels[size_t((midV - background_.top) * width + (midH - background_.left))]);
      // Two points the button does not draw on, the left edge at mid height and the rounded
      // corner, both show the copy.
      EXPECT_EQ(at(background_.left, midV), kWorldRed);
      EXPECT_EQ(corner, kWorldRed);
      // The rectangle's own corner lies in the kept-out square: the window's white stays there
      // when the control is visible, and the world's red covers it when the control is hidden.
      EXPECT_EQ(at(background_.left, background_.top),
                c.record == Record::kKeepOutVisible ? kWindowWhite : kWorldRed);
      // Apart from the kept-out square, a pixel may differ from the plain button only by being red
      // where the plain one was white; the face and ring must be unchanged.
      for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != plainPixels[i] &&
            !(c.record == Record::kKeepOutVisible && pixels[i] == kWindowWhite)) {
          ASSERT_EQ(pixels[i], kWorldRed) << i;
          ASSERT_EQ(plainPixels[i], kWindowWhite) << i;
        }
      bool copied = false;
      // The log proves how the pixels came about: no rectangle was drawn, and one copy covered
      // exactly the background rectangle.
      for (const auto& op : platform::sim::PortDrawLog(port)) {
        EXPECT_NE(op.kind, DrawKind::kRect);
        if (op.kind == DrawKind::kBits && op.rect.top == background_.top &&
            op.rect.left == background_.left && op.rect.bottom == background_.bottom &&
            op.rect.right == background_.right)
          copied = true;
      }
      EXPECT_TRUE(copied);
    }
    // The port is as the handler found it.
    EXPECT_EQ(GetPortGrafProcs(port), nullptr);
    // The clip is compared as a region, so a hole left from a kept-out control would show.
    RgnHandle clipAfter = NewRgn();
    GetClip(clipAfter);
    EXPECT_TRUE(EqualRgn(clipBefore, clipAfter));
    Rect portBounds;
    GetPortBounds(port, &portBounds);
    EXPECT_EQ(portBounds.top, 0);
    EXPECT_EQ(portBounds.left, 0);
    DisposeRgn(clipBefore);
    DisposeRgn(clipAfter);
    DisposeWindow(window);
  }
  DisposeWindow(plainWindow);
}

// One button is drawn into three ports in turn. The horizontal origin of 10 must shift the copy
// only in the window's port, and each port must have origin 0, 0 afterwards.
TEST_F(DefaultButtonDrawingTest, TheRecordsOriginHoldsInTheWindowsPortAloneAndIsPutBack) {
  WindowRef window = nullptr;
  ControlRef button = MakeButton(&window);
  ASSERT_EQ(InstallDefaultButtonDrawing(button), noErr);
  DefaultButtonBackground record;
  record.world = world_;
  // With the origin at 10, local h 40 falls on the column that is h 30 once the origin is back at
  // 0, so the drawing lands 10 pixels to the left.
  record.originH = 10;
  ASSERT_EQ(SetDefaultButtonBackground(button, &record), noErr);
  const SInt16 midV = SInt16((kButtonBounds.top + kButtonBounds.bottom) / 2);
  const SInt16 midH = SInt16((kButtonBounds.left + kButtonBounds.right) / 2);
  struct Case {
    const char* what;
    enum { kWindowPort, kAnotherPort, kTheWorld } port;
    SInt16 shift;  // how far left the copy lands
    bool copied;
  };
  const Case cases[] = {
      {"the window's port: drawn at the record's origin", Case::kWindowPort, 10, true},
      {"another port: its own origin", Case::kAnotherPort, 0, true},
      {"the world itself: the standard handler alone", Case::kTheWorld, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GWorldPtr other = nullptr;
    // A new world for each pass, though only the second case draws into it.
    ASSERT_EQ(NewGWorld(&other, 32, &kLocalAll, nullptr, nullptr, 0), noErr);
    CGrafPtr savedPort = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&savedPort, &device);
    CGrafPtr port = c.port == Case::kWindowPort    ? GetWindowPort(window)
                    : c.port == Case::kAnotherPort ? other
                                                   : world_;
    SetGWorld(port, nullptr);
    // The red world is not erased: its red around the button is what the last case checks.
    if (port != world_) EraseRect(&kLocalAll);
    platform::sim::ClearControlDrawLog(button);
    // Draw1Control serves the window's own port; the other call sends the drawing to whichever
    // port was made current above.
    if (c.port == Case::kWindowPort)
      Draw1Control(button);
    else
      DrawControlInCurrentPort(button);
    // Must hold before the entry is read below; the entry's port then confirms where the drawing
    // went.
    ASSERT_EQ(platform::sim::ControlDrawLog(button).size(), 1u);
    EXPECT_EQ(platform::sim::ControlDrawLog(button)[0].port, port);
    if (c.copied) {
      // Read after the origin is back at 0. With a shift of 10 the copy starts 10 columns early
      // and also ends 10 early, so the last column of the unshifted rectangle is still white;
      // without a shift it is red.
      EXPECT_EQ(PixelAt(SInt16(background_.left - c.shift), midV), kWorldRed);
      EXPECT_EQ(PixelAt(SInt16(background_.right - 1), midV),
                c.shift != 0 ? kWindowWhite : kWorldRed);
    } else {
      // The world keeps its red around the button and the face is drawn.
      EXPECT_EQ(PixelAt(SInt16(background_.left), midV), kWorldRed);
      EXPECT_NE(PixelAt(midH, midV), kWorldRed);
    }
    Rect bounds;
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    SetGWorld(savedPort, device);
    DisposeGWorld(other);
  }
  DisposeWindow(window);
}

// Calls the handler directly with events it must refuse, then checks that removing the record
// works and can be repeated.
TEST_F(DefaultButtonDrawingTest, OtherEventsAndControlsWithoutAWindowAreNotHandled) {
  WindowRef window = nullptr;
  ControlRef button = MakeButton(&window);
  DefaultButtonBackground record;
  record.world = world_;
  // A usable record is in place, so a refusal for this button comes from the event and not from a
  // missing world.
  ASSERT_EQ(SetDefaultButtonBackground(button, &record), noErr);
  // Disposed at once, so the reference is not null but no longer names a control.
  ControlRef disposed = NewControl(window, &kButtonBounds, nullptr, true, 0, 0, 1, 368, 0);
  DisposeControl(disposed);
  struct Case {
    const char* what;
    UInt32 eventClass, eventKind;
    ControlRef directObject;  // null: no parameter
  };
  const Case cases[] = {
      {"another kind of the control class", kEventClassControl, 5, button},
      {"another class", kEventClassKeyboard, kEventRawKeyDown, button},
      {"no direct object", kEventClassControl, kEventControlDraw, nullptr},
      {"a control with no owner window", kEventClassControl, kEventControlDraw, disposed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, c.eventClass, c.eventKind, 0, 0, &event), noErr);
    if (c.directObject != nullptr) {
      ASSERT_EQ(SetEventParameter(event, kEventParamDirectObject, typeControlRef,
                                  sizeof c.directObject, &c.directObject),
                noErr);
    }
    // Emptied in each pass, so that any drawing found below belongs to this event.
    platform::sim::ClearPortDrawLog(GetWindowPort(window));
    // A null call reference will do, because each case must return before the next handler is
    // called.
    EXPECT_EQ(DrawButtonOverFormBackground(nullptr, event, nullptr), eventNotHandledErr);
    // Nothing was copied or drawn.
    EXPECT_TRUE(platform::sim::PortDrawLog(GetWindowPort(window)).empty());
    ReleaseEvent(event);
  }
  // Removing the record leaves the button to the standard handler; removing
  // it twice is no fault.
  EXPECT_EQ(SetDefaultButtonBackground(button, nullptr), noErr);
  // The property is already gone here, and the not-found error is turned into noErr.
  EXPECT_EQ(SetDefaultButtonBackground(button, nullptr), noErr);
  UInt32 size = 0;
  // Checks the control itself: the property was removed, not merely overwritten with an empty
  // record.
  EXPECT_EQ(GetControlPropertySize(button, kDefaultButtonPropertyCreator,
                                   kDefaultButtonBackgroundTag, &size),
            controlPropertyNotFoundErr);
  DisposeWindow(window);
}

TEST_F(DefaultButtonDrawingTest, TheIgnoringRectangleProcedureLeavesThePixels) {
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world_, nullptr);
  CQDProcs procs;
  // Starts from the standard procedures and replaces one, so the other shapes keep their normal
  // drawing, as in the handler.
  SetStdCProcs(&procs);
  procs.rectProc = IgnoreRectDrawing;
  SetPortGrafProcs(world_, &procs);
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  const Rect r{10, 10, 20, 20};
  // Without the replaced procedure this would turn the point 15, 15 black.
  PaintRect(&r);
  EXPECT_EQ(PixelAt(15, 15), kWorldRed);
  // Other shapes still draw.
  PaintOval(&r);
  // The same point, the centre of the oval, is now black, so it was the rectangle procedure and
  // not the port that held back the first shape.
  EXPECT_EQ(PixelAt(15, 15), 0u);
  // The port must let go of procs before this local goes out of scope, and world_ outlives the
  // test body.
  SetPortGrafProcs(world_, nullptr);
  SetGWorld(saved, device);
}

}  // namespace
}  // namespace forms::default_button_test

namespace forms::default_button_form_test {
namespace {

// A form's default button under the theme look: its native button carries
// the handler, so the background the window keeps on it shows around it.
class FormDefaultButtonTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    // Has the form build its control objects with the real maker, which the native button depends
    // on.
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
  }
};

// Goes through a real form window: the test never installs the handler itself, so a green corner
// shows that building the form's default button did.
TEST_F(FormDefaultButtonTest, TheThemeLooksDefaultButtonDrawsOverTheBackgroundKeptOnIt) {
  test::Obj button{"vDefault", 20, 30, 40, 110, kVariableObject, 28};
  saisierec* context = NewFormContext(&table, {{}, {button}}, false, 0);
  Handle record = FormRecord::PageFirst(context->form, 1);
  VariableObjectRecord::lookNumber::Set(record, kThemeLookNumber);
  // A Pascal string, the length 8 first; it must match the name given to Put below.
  Str255 name = {8, 'v', 'D', 'e', 'f', 'a', 'u', 'l', 't'};
  VariableObjectRecord::variableName::Set(record, name);
  Put("vDefault", language::test::MakeReal(0));
  ShowFormWindow(context, false, false);
  Send(context, kFormEventOpenForm);
  // Read only after the window is shown and the form opened, since the native button is expected
  // to exist by then.
  auto control = static_cast<ControlRef>(VariableObjectRecord::nativeReference::Get(record));
  ASSERT_TRUE(IsValidControlHandle(control));
  Rect bounds;
  GetControlBounds(control, &bounds);
  Rect all;
  // The world takes the window port's bounds, so the button has the same coordinates in both.
  GetPortBounds(GetWindowPort(context->windowRef), &all);
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 32, &all, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  const RGBColor green{0, 0xFFFF, 0};
  RGBForeColor(&green);
  PaintRect(&all);
  // The window's port stays current from here on, for the drawing and for cornerPixel, and starts
  // out white.
  SetGWorld(GetWindowPort(context->windowRef), nullptr);
  EraseRect(&all);
  // The button's top left corner, which its rounded face leaves free, packed as 0xRRGGBB.
  const auto cornerPixel = [&] {
    RGBColor px;
    GetCPixel(bounds.left, bounds.top, &px);
    return (UInt32(px.red >> 8) << 16) | (UInt32(px.green >> 8) << 8) | UInt32(px.blue >> 8);
  };
  // Nothing kept on it: drawn as any push button.
  Draw1Control(control);
  EXPECT_EQ(cornerPixel(), 0xFFFFFFu);
  DefaultButtonBackground background;
  background.world = world;
  ASSERT_EQ(SetDefaultButtonBackground(control, &background), noErr);
  Draw1Control(control);
  // The same button and draw call as before; only the record was added, so the green can only be
  // the world's.
  EXPECT_EQ(cornerPixel(), 0x00FF00u);
  SetGWorld(saved, device);
  DisposeGWorld(world);
}

}  // namespace
}  // namespace forms::default_button_form_test
