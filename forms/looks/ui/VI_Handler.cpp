/*
 * Draws interface elements, follows clicks on them and turns colour kinds into colours, with
 * defaults that a look overrides one by one. A drawing runs from DrawObject through the colours to
 * DrawElement, which picks a virtual operation by category; many of those defaults just invert the
 * rectangle. TrackObject opens the same drawing state around a tracker from NewTracker and feeds
 * it the mouse. Each BeginDrawing has to be matched by an End on the description's context, whose
 * argument decides whether the port gets its old state back. The free functions at the end serve
 * looks and callers that have no full description at hand.
 */
#include "forms/looks/ui/VI_Handler.h"

#include <cstdlib>
#include <cstring>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/looks/ui/VI_Tracker.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VLookHandler.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/SystemColors.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"

namespace forms {

namespace {

// The framework look 5 colour numbers of the theme colour kinds -7 to -15.
constexpr SInt16 kSampleItemsListId = 803;

// Indexed by -7 - kind: kind -9 reads entry 2, colour number 34. The order of the entries is
// therefore part of the meaning.
constexpr SInt32 kThemeColorNumbers[9] = {30, 28, 34, 32, 60, 61, 62, 59, 65};

// Multiplying by 257 repeats a byte in both halves of the 16-bit channel, so 0x80 becomes 0x8080
// and 0xFF becomes full 0xFFFF. A negative kind is taken by its bits: -16 is 0xFFFFFFF0, giving
// red and green 0xFFFF and blue 0xF0F0.
RGBColor ColorOfLow24Bits(SInt32 kind) {
  const UInt32 bits = UInt32(kind);
  return RGBColor{UInt16(((bits >> 16) & 0xFF) * 257), UInt16(((bits >> 8) & 0xFF) * 257),
                  UInt16((bits & 0xFF) * 257)};
}

}  // namespace

VI_Handler::VI_Handler(SInt16 number) : lookNumber(number) { OpenLook(); }

// By now the derived part is gone, so the virtual call inside CloseLook reaches the base's empty
// Close. A look's own Close runs when CloseLook is called on the live handler.
VI_Handler::~VI_Handler() { CloseLook(); }

// Open runs here as the base's (a constructor's virtual call), and again as
// the look's when the manager opens every handler.
void VI_Handler::OpenLook() { VI_Handler::Open(); }

void VI_Handler::CloseLook() { Close(); }

void VI_Handler::Open() {}
void VI_Handler::Close() {}

void VI_Handler::SetDefaultItems(VIObj& object) {
  object.notDrawn = 0;
  // The handle belongs to the shared lists, so disposing it through one description would leave
  // the others, and the stored list, dangling. Categories without a list keep the items they have.
  if (Handle list = VI_SampleItemList(object.category)) object.items = list;
}

// Inversion does not depend on the colours set in the port, and a second one over the same
// rectangle brings the first pixels back.
void VI_Handler::InvertElement(const VIObj& object) {
  const Rect r = object.rect;
  InvertRect(&r);
}

// The operations are virtual, so a look can replace one element and leave this dispatch alone.
// DrawObject has set font and colours before it gets here.
void VI_Handler::DrawElement(VIObj& object) {
  switch (object.category) {
    case kLookBackground: DrawBackground(object); break;
    case kLookLine: DrawLine(object); break;
    case kLookRectangle: DrawRectangle(object); break;
    case kLookGroupBox: DrawGroupBox(object); break;
    case kLookPushButton: DrawPushButton(object); break;
    case kLookRadioButton:
    case kLookCheckBox: DrawRadioCheck(object); break;
    case kLookBooleanField: DrawBooleanField(object); break;
    case kLookArea: DrawAreaFrame(object); break;
    case kLookOval: DrawOval(object); break;
    case kLookRoundRect: DrawRoundRect(object); break;
    case kLookThermometer: DrawTrack(object); break;
    case kLookRuler: DrawRuler(object); break;
    case kLookDial: DrawDial(object); break;
    case kLookPopupMenu: DrawPopupMenu(object); break;
    case kLookBevelButton: DrawBevelButton(object); break;
    case kLookButtonGrid: DrawButtonGrid(object); break;
    case kLookSplitter: DrawSplitter(object); break;
    case kLookTabControl: DrawTabControl(object); break;
    case kLookComboBox: DrawComboBox(object); break;
    case kLookScrollBar: DrawScrollBar(object); break;
    default: break;
  }
}

SInt16 VI_Handler::GetHalfHeight(const VIObj& object) { return SInt16(object.height / 2); }

void VI_Handler::GetComboTextRect(const VIObj& object, Rect* out) {
  *out = object.rect;
  InsetRect(out, 2, 2);
  // The second step starts from the inset edge: a rectangle ending at 100 gives a text area ending
  // at 98 - 16 = 82.
  out->right = SInt16(out->right - 16);
}

void VI_Handler::SetDrawingColors(VIObj& object) {
  // Black on white is the fallback. Both the framework lookup and the unanswered kinds -6 to -1
  // leave their output untouched, so without these values the port could receive unset colours.
  RGBColor fore = {0, 0, 0};
  RGBColor back = {0xFFFF, 0xFFFF, 0xFFFF};
  GetDrawingColors(object, &fore, &back);
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

// Only -1 as foreground and -2 as background are settled here, by a framework colour number that
// depends on the element; every other kind goes to GetSystemColor. Callers must preset both
// outputs, since a number the framework look does not answer changes nothing.
void VI_Handler::GetDrawingColors(const VIObj& object, RGBColor* fore, RGBColor* back) {
  if (object.foreColour == -1) {
    const SInt32 index =
        (object.category == kLookBackground || object.category == kLookPushButton) ? 26 : 25;
    VI_FrameworkColor(GetLookHandler(lookNumber), index, fore);
  } else {
    GetSystemColor(object.foreColour, fore);
  }
  if (object.backColour == -2) {
    // Field-like elements take background number 27 and the rest 17. An area of type 1 gets 27, an
    // area of type 2 gets 17, and a combo box gets 27 only as type 25.
    bool fieldBackground = false;
    if (object.category == kLookArea) {
      switch (object.type) {
        case -1:
        case 0:
        case 1:
        case 6:
        case 23:
        case 25: fieldBackground = true; break;
        default: break;
      }
    } else if (object.category == kLookComboBox) {
      fieldBackground = object.type == 25;
    }
    VI_FrameworkColor(GetLookHandler(lookNumber), fieldBackground ? 27 : 17, back);
  } else {
    GetSystemColor(object.backColour, back);
  }
}

bool VI_Handler::AcceptsFocus(const VIObj& object) {
  return object.category >= kLookPushButton && object.category <= kLookBooleanField;
}

void VI_Handler::CalcBestSize(VIObj&) {}
void VI_Handler::GetButtonBackgroundRect(const VIObj& object, Rect* out) { *out = object.rect; }
bool VI_Handler::HasRollover(const VIObj&) { return false; }
bool VI_Handler::NeedsOffscreenForPrinting(const VIObj&) { return false; }
bool VI_Handler::NeedsOffscreenForPicture(const VIObj&) { return false; }

bool VI_Handler::NeedsBackgroundSnapshot(const VIObj& object) {
  // The type is tested first, so bevel data is looked up for types 18 to 20 alone. A button of
  // those types without bevel data needs no snapshot.
  if (object.type < 18 || object.type > 20) return false;
  VI_BevelInfoBlockRef bevel(object);
  return bevel.get() != nullptr && VI_BevelWantsBackground(*bevel.get());
}

void VI_Handler::GetObjectRect(const VIObj& object, Rect* out) { *out = object.rect; }

void VI_Handler::DrawBackground(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawPushButton(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawRadioCheck(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawAreaFrame(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawRectangle(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawRoundRect(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawTrack(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawRuler(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawButtonGrid(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawPopupMenu(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawGroupBox(VIObj& object) { InvertElement(object); }
void VI_Handler::Draw3DFrame(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawDial(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawLine(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawOval(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawSplitter(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawScrollBar(VIObj&) {}
bool VI_Handler::UsesWindowActivity(const VIObj&) { return false; }

// Answering false sends GetSystemColor on to its general rules for the kind.
bool VI_Handler::GetLookColor(SInt32, RGBColor*) { return false; }

VLookHandler* VI_Handler::GetFrameworkLookHandler() { return GetLookHandler(3); }

// Moves the opposite way to VI_ShiftPressedFrameInside. The inset keeps the 1-pixel edge in place,
// and the strip vacated at the right and bottom is filled with the port's background.
void VI_Handler::DrawFramePressed(VIObj& object) {
  Rect inner = object.rect;
  InsetRect(&inner, 1, 1);
  ScrollRect(&inner, -1, -1, nullptr);
}

VI_Tracker* VI_Handler::NewTracker(VIObj& object) {
  switch (object.category) {
    case kLookPushButton:
    case kLookThermometer:
    case kLookPopupMenu:
    case kLookComboBox: return new VI_Tracker_PushButton(this, &object);
    case kLookRadioButton:
    case kLookCheckBox: return new VI_Tracker_RadioCheck(this, &object);
    case kLookBooleanField: return new VI_Tracker_BoolObj(this, &object);
    case kLookBevelButton: {
      // The holder stays in scope for as long as the pointer taken from it is read.
      VI_BevelInfoBlockRef holder(object);
      const VI_BevelInfoBlock* bevel = holder.get();
      // A run-time object that is no bevel button is not usable.
      if (bevel == nullptr) return nullptr;
      // Tested before IsTrackable, so a bevel that is not parsed or is a plain frame is tracked as
      // a 3D frame whatever IsTrackable would say. Of the remaining trackable ones, type 18 gets
      // the plain bevel tracker and other types the sticky one.
      if (!bevel->parsed || bevel->bevelKind == VI_BevelInfoBlock::kPlainFrame)
        return new VI_Tracker_3DFrame(this, &object);
      if (!bevel->IsTrackable()) return nullptr;
      if (object.type == 18) return new VI_Tracker_Bevel(this, &object);
      return new VI_Tracker_StickyBevel(this, &object);
    }
    case kLookButtonGrid: return new VI_Tracker_ButtonGrid(this, &object);
    case kLookTabControl: return new VI_Tracker_TabControl(this, &object);
    default: return nullptr;
  }
}

SInt16 VI_Handler::GetBorderStyle(const VIObj& object) { return object.borderStyle; }

void VI_Handler::DrawPopupArrow(VIObj&, const Rect&, SInt16, bool, SInt16) {}

bool VI_Handler::SetBevelTextColor(VIObj&, const Rect&, SInt16, bool, SInt16, SInt16) {
  return false;
}

bool VI_Handler::GetGridCellRect(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                                 Rect* out) {
  // Worked out in 32 bits, since the product of two 16-bit counts may not fit in 16.
  const SInt32 cells = SInt32(columns) * SInt32(rows);
  if (cell <= 0 || columns <= 0 || rows <= 0 || cell > cells) return false;
  const SInt32 i = (cell - 1) % columns;
  const SInt32 j = (cell - 1) / columns;
  SInt32 x = grid.left;
  SInt32 left = columns;
  // Each column takes its share of what is left, so rounding never builds up and the last column,
  // divided by 1, ends exactly on the grid's edge. Ten pixels in 3 columns give 10/3 = 3, then 7/2
  // = 3, then 4. Rows are split the same way below.
  for (SInt32 k = 0; k < i; ++k, --left) x += (grid.right - x) / left;
  out->left = SInt16(x);
  out->right = SInt16(x + (grid.right - x) / left);
  SInt32 y = grid.top;
  SInt32 above = rows;
  for (SInt32 k = 0; k < j; ++k, --above) y += (grid.bottom - y) / above;
  out->top = SInt16(y);
  out->bottom = SInt16(y + (grid.bottom - y) / above);
  return true;
}

SInt16 VI_Handler::FindGridCell(const Rect& grid, SInt16 columns, SInt16 rows, SInt16 none,
                                Point where) {
  if (!PtInRect(where, &grid)) return none;
  SInt32 cell = 1;
  SInt32 y = grid.top;
  // Walks the same edges as GetGridCellRect; the two divisions must stay alike or clicks and
  // drawing would disagree. With column edges at 3, 6 and 10, h 3 is found in column 1 and h 4 in
  // column 2. PtInRect has ruled out the far edges, so the last edge stops the search.
  for (SInt32 r = rows; r >= 1; --r) {
    y += (grid.bottom - y) / r;
    if (y >= where.v) break;
    cell += columns;
  }
  SInt32 x = grid.left;
  for (SInt32 c = columns; c >= 1; --c) {
    x += (grid.right - x) / c;
    if (x >= where.h) break;
    cell += 1;
  }
  return SInt16(cell);
}

void VI_Handler::DrawGridCell(const Rect& grid, SInt16 cell, SInt16 columns, SInt16 rows,
                              bool pressed) {
  Rect c;
  if (!GetGridCellRect(grid, cell, columns, rows, &c)) return;
  Rect inner = c;
  InsetRect(&inner, 1, 1);
  // Pressing moves the cell's picture right and down by one and releasing moves it back, so the
  // calls have to alternate: two presses in a row would shift it twice. The inset keeps the edge
  // pixels out of the move.
  ScrollRect(&inner, pressed ? 1 : -1, pressed ? 1 : -1, nullptr);
  const InterfaceColorSet& colors = InterfaceColors();
  const RGBColor& light = colors.light;
  const RGBColor& frame = colors.foreground;
  // A released cell is light at the left and top and dark at the right and bottom; a pressed one
  // swaps the two, which makes it look sunken.
  RGBForeColor(pressed ? &frame : &light);
  MoveTo(c.left, SInt16(c.bottom - 1));
  LineTo(c.left, c.top);
  LineTo(SInt16(c.right - 1), c.top);
  // The pen is still at the top right corner, so the other two sides go on from there without a
  // MoveTo.
  RGBForeColor(pressed ? &light : &frame);
  LineTo(SInt16(c.right - 1), SInt16(c.bottom - 1));
  LineTo(c.left, SInt16(c.bottom - 1));
  // The shadow line runs one pixel inside the edge, on the same two sides as the frame colour:
  // left and top when pressed, bottom and right when released. It comes after the scroll, which
  // would otherwise carry it along.
  RGBForeColor(&colors.shadow);
  MoveTo(SInt16(c.left + 1), SInt16(c.bottom - 2));
  if (pressed) {
    LineTo(SInt16(c.left + 1), SInt16(c.top + 1));
    LineTo(SInt16(c.right - 2), SInt16(c.top + 1));
  } else {
    LineTo(SInt16(c.right - 2), SInt16(c.bottom - 2));
    LineTo(SInt16(c.right - 2), SInt16(c.top + 1));
  }
  (void)NormalizeThemeDrawingState();
}

// -- the shared sequences --

void VI_Handler::DrawObject(VIObj& object, int activity, bool paintBackground,
                            bool forceOffscreen) {
  object.BeginDrawing(nullptr, activity);
  // Without useFont the element is drawn in whatever font the port already has.
  if (object.useFont) {
    SetTextFontMapped(object.font);
    TextSize(object.size);
    TextFace(Style(object.face));
  }
  Rect r;
  GetButtonBackgroundRect(object, &r);
  VIObj_DrawingContext& context = object.drawingContext;
  bool offscreen = forceOffscreen;
  // While a picture is recorded only the picture question is asked, even if the port is printing
  // too. Plain screen drawing goes through an offscreen only when the caller forces it.
  if (!offscreen) {
    if (context.recordingPicture)
      offscreen = NeedsOffscreenForPicture(object);
    else if (context.printing)
      offscreen = NeedsOffscreenForPrinting(object);
  }
  if (offscreen) (void)context.BeginOffscreen(r, object.backgroundWorld);
  // The background goes first for two reasons: it would cover the element if painted later, and
  // CopyBits tints what it copies with the port's colours, so the object's own must not be set
  // yet.
  if (paintBackground) PaintBackgroundCapture(object);
  SetDrawingColors(object);
  DrawElement(object);
  // Called whether or not an offscreen was begun, and before End, while the drawing state is still
  // open.
  context.EndOffscreen();
  context.End(true);
}

void VI_Handler::SetObjectColors(VIObj& object, int activity) {
  object.BeginDrawing(nullptr, activity);
  SetDrawingColors(object);
  // Passing false is what leaves the colours in the port; DrawObject passes true to have the old
  // state put back.
  object.drawingContext.End(false);
}

bool VI_Handler::TrackObject(VIObj& object, Point start) {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  const SInt16 savedFont = GetPortTextFont(port);
  const SInt16 savedSize = GetPortTextSize(port);
  const Style savedFace = GetPortTextFace(port);
  // Another port may be current when this runs, so it switches to the port the font was read from,
  // restores font, size and face there, and then returns to the port it found.
  const auto restoreFont = [&] {
    CGrafPtr now = nullptr;
    GDHandle nowDevice = nullptr;
    GetGWorld(&now, &nowDevice);
    SetGWorld(port, device);
    TextFont(savedFont);
    TextSize(savedSize);
    TextFace(savedFace);
    SetGWorld(now, nowDevice);
  };
  const bool snapshot = NeedsBackgroundSnapshot(object);
  // Captured before the tracker exists, so the picture does not hold any pressed drawing of this
  // click.
  if (snapshot) object.CaptureBackground(object.rect);
  object.BeginDrawing(nullptr, 0);
  if (object.useFont) {
    SetTextFontMapped(object.font);
    TextSize(object.size);
    TextFace(Style(object.face));
  }
  VI_Tracker* tracker = NewTracker(object);
  // Nothing to track: the open drawing state and the font are undone here as well, because this
  // path skips the cleanup at the end.
  if (tracker == nullptr) {
    object.drawingContext.End(true);
    restoreFont();
    return false;
  }
  tracker->start = start;
  tracker->startTicks = TickCount();
  // The click starts as tracked but not accepted: unless something sets clickResult during the
  // tracking, the answer is false.
  object.trackResult = 1;
  object.clickResult = 0;
  tracker->Begin(start);
  Point last = start;
  // Begin may already finish the click. Then neither Enter nor the loop runs, and End gets the
  // start point.
  if (!tracker->done) {
    bool inside = PtInRect(start, &object.rect);
    if (inside) tracker->Enter(start);
    // Nothing waits for a mouse that is not down: a click started by a
    // method or an event record ends here at the start point. While it is
    // down each poll waits for the mouse through the timed poll (at most
    // 0.03 second; at once headless) rather than spinning.
    while (!tracker->done && StillDownAtTimed(nullptr, nullptr)) {
      Point q;
      GetMouse(&q);
      const bool nowInside = PtInRect(q, &object.rect);
      // The old and new inside states choose the call: in to in is a move, out to in Enter, in to
      // out Leave, and out to out just records the point. Enter and Leave therefore alternate. A
      // long click is checked on each poll inside, even with the mouse at rest, and takes the
      // place of Move.
      if (nowInside && inside) {
        if (!tracker->CheckLongClick(q) && (q.h != last.h || q.v != last.v)) {
          tracker->Move(q);
          last = q;
        }
      } else if (nowInside) {
        tracker->Enter(q);
        last = q;
      } else if (inside) {
        tracker->Leave(q);
        last = q;
      } else {
        last = q;
      }
      inside = nowInside;
    }
  }
  tracker->End(last);
  if (tracker->longClickHappened) object.trackResult = 2;
  const bool accepted = object.trackResult != 0 && object.clickResult != 0;
  delete tracker;
  object.drawingContext.End(true);
  restoreFont();
  // The tracker may have drawn over the captured background, so the whole form object is asked to
  // redraw, after the port has its old state back. A description without a form object has nothing
  // to invalidate.
  if (snapshot && object.formObject != nullptr) object.formObject->Invalidate(true);
  return accepted;
}

// The order of the tests matters: white for -2 on a printing port beats the look's own colour, and
// that beats the general rules below it.
void VI_Handler::GetSystemColor(SInt32 kind, RGBColor* out) {
  if (kind == -2 && IsPrintingToPort()) {
    *out = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    return;
  }
  if (GetLookColor(kind, out)) return;
  if (kind >= -52 && kind <= -50) {
    // Indexed by -50 - kind and counted out of 255: kind -51 reads entry 1, so the highlight
    // weighs 130 and the dialog background 125. The dialog colour starts as white in case the
    // theme call does not supply one.
    static constexpr int kWeights[3] = {75, 130, 45};
    RGBColor highlight;
    LMGetHiliteRGB(&highlight);
    RGBColor dialog = {0xFFFF, 0xFFFF, 0xFFFF};
    (void)GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, 32, true, &dialog);
    VI_BlendColors(out, highlight, dialog, kWeights[-50 - kind], false);
    return;
  }
  if (kind >= -15 && kind <= -7) {
    VI_FrameworkColor(GetLookHandler(5), kThemeColorNumbers[-7 - kind], out);
    return;
  }
  // The output keeps what the caller put there, so callers need a default in it first.
  if (kind >= -6 && kind <= -1) return;
  *out = ColorOfLow24Bits(kind);
}

void VI_Handler::PaintBackgroundCapture(VIObj& object) {
  if (object.backgroundWorld == nullptr) return;
  const VIObj_DrawingContext& context = object.drawingContext;
  // The captured picture is read by backgroundRect in both cases; just the destination changes, to
  // the offscreen's rectangle when one is in use.
  const Rect target = context.HasOffscreen() ? context.offscreenRect : object.backgroundRect;
  EraseRect(&target);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  CopyBits(GetPortBitMapForCopyBits(object.backgroundWorld), GetPortBitMapForCopyBits(port),
           &object.backgroundRect, &target, srcCopy, nullptr);
}

// -- program-wide colour calls --

void VI_BlendColors(RGBColor* out, const RGBColor& a, const RGBColor& b, int weight,
                    bool keepOnWhite) {
  if (keepOnWhite && b.red == 0xFFFF && b.green == 0xFFFF && b.blue == 0xFFFF) {
    *out = a;
    return;
  }
  // Works on low bytes, which equal the 8-bit value in channels widened by 257. For 0xFFFF over 0
  // at weight 75 the result is 75, widened to 0x4B4B. Fractions are cut off, not rounded.
  const auto channel = [weight](UInt16 x, UInt16 y) {
    const float a8 = float(x & 0xFF);
    const float b8 = float(y & 0xFF);
    const float c = a8 * float(weight) / 255.0f + b8 * float(255 - weight) / 255.0f;
    return UInt16(UInt32(c) * 257);
  };
  // All three channels are computed before the output is written, so out may be the same colour as
  // a or b.
  const RGBColor blended = {channel(a.red, b.red), channel(a.green, b.green),
                            channel(a.blue, b.blue)};
  *out = blended;
}

void VI_ForeColorBetween() {
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  VI_ForeColorAverage(fore, back);
}

void VI_ApplyColors(SInt32 foreKind, SInt32 backKind, VI_Handler* handler, bool forceActive) {
  // Two plain colours need no look, so no handler is looked up. If either kind is negative, both
  // go through the handler.
  if (foreKind >= 0 && backKind >= 0) {
    const RGBColor fore = ColorOfLow24Bits(foreKind);
    const RGBColor back = ColorOfLow24Bits(backKind);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    return;
  }
  VIObj temporary;
  temporary.foreColour = foreKind;
  temporary.backColour = backKind;
  // The category decides what a default foreground means: as a background, kind -1 becomes
  // framework colour 26 in the base rather than 25.
  temporary.category = kLookBackground;
  temporary.forceActive = forceActive ? 1 : 0;
  VI_Handler* drawer = temporary.GetHandler(handler);
  // With no handler to ask, the port keeps its colours.
  if (drawer == nullptr) return;
  temporary.BeginDrawing(nullptr, 0);
  drawer->SetDrawingColors(temporary);
  temporary.drawingContext.End(false);
}

void VI_ApplyKindColors(SInt32 foreKind, SInt32 backKind, SInt8 type, VI_Handler* handler,
                        bool forceActive) {
  if (foreKind >= 0 && backKind >= 0) {
    VI_ApplyColors(foreKind, backKind, handler, forceActive);
    return;
  }
  VIObj temporary;
  temporary.foreColour = foreKind;
  temporary.backColour = backKind;
  temporary.type = type;
  temporary.ownHandler = handler;
  temporary.forceActive = forceActive ? 1 : 0;
  // The type is turned into a category because the look's defaults depend on it. Types not listed
  // count as areas, where GetDrawingColors looks at the type again to choose the field background.
  switch (type) {
    case 2:
    case 28: temporary.category = kLookPushButton; break;
    case 3: temporary.category = kLookRadioButton; break;
    case 4: temporary.category = kLookCheckBox; break;
    case 21:
    case 24:
    case 26: temporary.category = kLookPopupMenu; break;
    case 29: temporary.category = kLookSplitter; break;
    default: temporary.category = kLookArea; break;
  }
  temporary.SetColors(0, nullptr);
}

Handle VI_BuildItemList(const SInt16* itemNumbers) {
  Handle list = NewHandle(1000);
  if (list == nullptr) return nullptr;
  // The first two bytes are kept for the count, written once it is known. Strings of 3 and 5
  // characters move the end from 2 to 6 and then to 12.
  Size used = 2;
  SInt16 count = 0;
  for (const SInt16* item = itemNumbers; *item != 0; ++item) {
    Str255 text;
    GetIndString(text, kSampleItemsListId, *item);
    // The length byte is counted too. The first string that does not fit ends the list, and the
    // count covers just the strings copied.
    if (used + 1 + text[0] > GetHandleSize(list)) break;
    // The handle is dereferenced afresh for each string, since its block may move between Memory
    // Manager calls.
    std::memcpy(*list + used, text, size_t(text[0]) + 1);
    used += 1 + text[0];
    ++count;
  }
  platform::WriteBE16(reinterpret_cast<UInt8*>(*list), UInt16(count));
  SetHandleSize(list, used);
  return list;
}

Handle VI_SampleItemList(SInt16 category) {
  static constexpr SInt16 kListA[] = {24, 25, 26, 0};
  static constexpr SInt16 kListB[] = {27, 28, 29, 25, 26, 0};
  static constexpr SInt16 kListC[] = {27, 0};
  // Built once and shared by every handler until quit.
  static Handle listA = nullptr, listB = nullptr, listC = nullptr;
  Handle* slot = nullptr;
  const SInt16* items = nullptr;
  if (category == kLookBackground ||
      (category >= kLookPushButton && category <= kLookBooleanField)) {
    slot = &listC;
    items = kListC;
  } else if (category >= kLookLine && category <= kLookGroupBox) {
    slot = &listA;
    items = kListA;
  } else if (category == kLookArea) {
    slot = &listB;
    items = kListB;
  } else {
    return nullptr;
  }
  // A list that could not be built leaves its slot null, so the next request tries again.
  if (*slot == nullptr) *slot = VI_BuildItemList(items);
  return *slot;
}

SInt16 VI_SystemBorderStyle(const VIObj& object, SInt16 fieldStyle) {
  if (object.borderStyle != 6) return object.borderStyle;
  switch (object.type) {
    case -1:
    case 0:
    case 1:
    case 6:
    case 18:
    case 22:
    case 23: return fieldStyle;
    default: return -1;
  }
}

bool VI_FrameworkColor(VLookHandler* look, SInt32 index, RGBColor* out) {
  if (look == nullptr) return false;
  const PackedRGB packed = look->GetColor(index);
  // Tested before unpacking, so the caller's default survives an index the look does not answer.
  if (packed == kNoPackedRGB) return false;
  PackedRGBToRGBColor(packed, out);
  return true;
}

void VI_UseFrameworkColor(VLookHandler* look, SInt32 index, bool background) {
  RGBColor color;
  // The local colour is unset when the look gives no answer; returning here keeps it out of the
  // port.
  if (!VI_FrameworkColor(look, index, &color)) return;
  if (background)
    RGBBackColor(&color);
  else
    RGBForeColor(&color);
}

void VI_ShiftPressedFrameInside(const VIObj& object) {
  if (object.value == 0) return;
  // The visible region must come from the port that holds the pixels: the offscreen during
  // buffered drawing, otherwise the current port.
  CGrafPtr port = object.drawingContext.HasOffscreen() ? object.drawingContext.offscreen : nullptr;
  if (port == nullptr) {
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
  }
  RgnHandle visible = NewRgn();
  if (visible == nullptr) return;
  GetPortVisibleRegion(port, visible);
  // Nothing is moved when no part of the rectangle is visible. The inset leaves the frame's edges
  // where they are, and without memory for the region the shift is skipped.
  if (RectInRgn(&object.rect, visible)) {
    Rect inside = object.rect;
    InsetRect(&inside, 1, 1);
    ScrollRect(&inside, 1, 1, nullptr);
  }
  DisposeRgn(visible);
}

void VI_SplitterLineRect(VIObj& object) {
  // A splitter 100 wide and 4 high at top 10 becomes the row from 10 to 11 with style 0, and an
  // empty rectangle with style 2. Equal sides count as vertical. The description's own rectangle
  // is replaced, so a caller that needs the full one must save it first.
  const SInt16 thickness = (object.borderStyle == 0 || object.borderStyle == 1) ? 1 : 0;
  Rect r = object.rect;
  if (object.width > object.height)
    r.bottom = SInt16(r.top + thickness);
  else
    r.right = SInt16(r.left + thickness);
  object.SetRect(r);
}

}  // namespace forms
