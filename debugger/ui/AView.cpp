/*
 * Gives the base behaviour of a rectangular view that draws straight into its window's port. Init
 * places a view by copying the style, storing the bounds, running the Create hook and joining the
 * owner's list. Drawing then goes from Draw through DrawFrame, DrawContent and AfterDraw, and
 * state changes queue update rectangles through Invalidate or InvalidateFrame. Several operations
 * are empty or refusing defaults for subclasses to override. The drawing calls and InvalidateFrame
 * depend on the current port, which StViewWindowPort switches to the view's window and puts back.
 */
#include "debugger/ui/AView.h"

#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/GetThemeBackgroundColor.h"
#include "framework/system/DrawingUtilities.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {

namespace {

// What the current look's appearance handler draws for the kit: element 8
// (a frame), with the focus state or as a list box.
constexpr SInt16 kFrameElement = 8;
constexpr SInt16 kFocusStateFlags = 0x10 | 0x40;
// Passed as the flags of a kFrameElement drawing, so it lands in the description's frame field and
// not in its kind.
constexpr SInt16 kListBoxElement = 4;

// Scrollers lie outside bounds: 16 pixels at the bottom and at the right.
constexpr SInt16 kScrollerWidth = 16;

// Hands a frame description to the current look; nothing while no look
// draws.
void DrawThroughLook(const Rect& r, SInt16 element, SInt16 flags) {
  const auto draw = DrawingUtilityHooks().drawObject;
  if (!draw) return;
  InterfaceDrawDescription description;
  description.kind = element;
  description.bounds = r;
  description.width = static_cast<SInt16>(r.right - r.left);
  description.height = static_cast<SInt16>(r.bottom - r.top);
  description.frame = flags;
  draw(0, nullptr, description);
}

}  // namespace

void GetInterfaceFont(SInt16* font, SInt16* size) {
  // Entry 0 is the font number and entry 1 the point size; a size of zero or less becomes 12.
  const auto& fonts = shell::AppGlobals().interfaceFonts;
  *font = fonts[0];
  *size = fonts[1] > 0 ? fonts[1] : 12;
}

bool SetKitCursor(SInt16 id) {
  // The resource holds the cursor in its stored byte order.
  Cursor image;
  CursHandle handle = GetCursor(id);
  // A missing resource and a failed conversion both fall through to the arrow.
  if (handle && CursorFromHandle(handle, &image)) {
    SetCursor(&image);
    return true;
  }
  InitCursor();
  return false;
}

AView::AView() { GetInterfaceFont(&font, &size); }

AView::~AView() = default;

SInt32 AView::Init(AWindowDesc* newOwner, const Rect& rect, bool isEnabled, ConstStr255Param title,
                   const AItemStyle* style, SInt32 at) {
  // Set before Create and SetEnabled, because Invalidate finds the window through the owner.
  owner = newOwner;
  // Without a style the interface font and size from the constructor stay in force. The copy
  // precedes Create, so an override can already read these fields.
  if (style) {
    tag = style->tag;
    styleWordA = style->styleWordA;
    styleWordB = style->styleWordB;
    font = style->font;
    size = style->size;
    face = style->face;
    justification = style->justification;
  }
  bounds = rect;
  if (!Create(title, style)) return -1;
  SetEnabled(isEnabled, true);
  // A view with no owner also answers -1, although Create has succeeded.
  return owner ? owner->AddView(this, at) : -1;
}

void AView::DrawFrame() {
  Rect frame;
  GetFrameRect(&frame);
  // The clip stays set after this returns, so in Draw it also bounds what DrawContent and
  // AfterDraw paint.
  ClipRect(&frame);
  if (borderStyle != kNoBorder) DrawBorder();
  if (focusRing && focusable && IsCurrentView()) DrawFocusRing();
}

void AView::AfterDraw() {}

void AView::Draw() {
  if (CanDraw()) {
    DrawFrame();
    DrawContent();
    AfterDraw();
    return;
  }
  // EraseRect fills with the port's background colour, so that colour is swapped for the fill and
  // then restored. This path skips DrawFrame, so no border or ring is drawn and the clip is left
  // as it was.
  RGBColor background;
  GetThemeBackgroundColor(&background);
  RGBColor saved;
  GetBackColor(&saved);
  RGBBackColor(&background);
  EraseRect(&bounds);
  RGBBackColor(&saved);
}

void AView::DrawContent() {}

bool AView::AdjustCursor(Point) {
  // If the cursor resource is missing, SetKitCursor shows the arrow and the answer is false, the
  // same result as the plain path below.
  if (contextMenus && (GetCurrentKeyModifiers() & controlKey))
    return SetKitCursor(kContextMenuCursorId);
  InitCursor();
  return false;
}

// PtInRect leaves out the right and bottom edges. Scrollers and the border lie outside bounds, so
// points on them do not count.
bool AView::HitTest(Point point) { return enabled && active && PtInRect(point, &bounds); }

bool AView::Idle() { return false; }

void AView::Invalidate() {
  // Covers bounds only; the border and focus ring reach further and need InvalidateFrame. Nothing
  // is queued without an owner window.
  if (WindowRef window = GetOwnerWindow()) shell::AddWindowUpdateRect(window, &bounds);
}

void AView::Click(Point, UInt16, bool) {}
void AView::MouseDragged(Point) {}
void AView::WheelMoved(SInt32, UInt16) {}
void AView::BeginDrag(Point, ADropDataHandler*) {}
void AView::EndDrag(Point, ADropDataHandler*) {}
OSType AView::AcceptDrag(Point, AView*, RgnHandle, ADropDataHandler*) { return kRejectFlavor; }
bool AView::GetDragData(OSType, Ptr*, SInt32*) { return false; }
bool AView::Drop(AView*, Point, Ptr, SInt32, OSType) { return false; }

void AView::DisposeDragData(OSType, Ptr data) {
  if (data) DisposePtr(data);
}

bool AView::Scrolled(SInt16, SInt32, SInt32*, bool) { return true; }

bool AView::HandleKey(SInt16 character, UInt16) {
  SInt16 part = 0;
  switch (character) {
    case kHomeKey: part = kScrollerToStart; break;
    case kEndKey: part = kScrollerToEnd; break;
    case kPageUpKey: part = kScrollerPageUp; break;
    case kPageDownKey: part = kScrollerPageDown; break;
    default: return false;
  }
  // Checked after the key is recognised; answering false reports the key as unhandled.
  if (!verticalScroller) return false;
  ScrollerScroll(verticalScroller, part);
  return true;
}

bool AView::CanBecomeTarget() { return enabled && active && focusable; }

void AView::InvalidateFrame() {
  // The window comes from the current port and not from the owner, so the view's own port must be
  // current here.
  GrafPtr port = nullptr;
  GetPort(&port);
  WindowRef window = port ? GetWindowFromPort(port) : nullptr;
  if (!window) return;
  Rect frame;
  GetFrameRect(&frame);
  shell::AddWindowUpdateRect(window, &frame);
}

bool AView::Cut() { return false; }
bool AView::Copy() { return false; }
bool AView::Paste() { return false; }
bool AView::Clear() { return false; }
bool AView::SelectAll() { return false; }
bool AView::IsEnabled() { return enabled; }

void AView::SetEnabled(bool value, bool redraw) {
  enabled = value;
  if (redraw) Invalidate();
}

bool AView::IsActive() { return active; }

void AView::SetActive(bool value) {
  active = value;
  Invalidate();
}

void AView::GetFrameRect(Rect* out) {
  // By hand: InsetRect would empty a rectangle that arrives inverted.
  out->top = static_cast<SInt16>(bounds.top - 5);
  out->left = static_cast<SInt16>(bounds.left - 5);
  out->bottom = static_cast<SInt16>(bounds.bottom + 5);
  out->right = static_cast<SInt16>(bounds.right + 5);
  // With bounds of left 10, top 10, right 210, bottom 110 and a vertical scroller alone, the frame
  // is left 5, top 5, right 231, bottom 115.
  if (horizontalScroller) out->bottom = static_cast<SInt16>(out->bottom + kScrollerWidth);
  if (verticalScroller) out->right = static_cast<SInt16>(out->right + kScrollerWidth);
  // Bounds inverted by more than the outset collapse to zero width: left 50 and right 20 give 45
  // and 25, and left then becomes 25.
  if (out->left > out->right) out->left = out->right;
  if (out->top > out->bottom) out->top = out->bottom;
}

void AView::SetBounds(const Rect& rect, bool redraw) {
  Rect wanted = rect;
  if (wanted.right < wanted.left) wanted.right = wanted.left;
  if (wanted.bottom < wanted.top) wanted.bottom = wanted.top;
  // Compared after normalising, so an inverted rectangle that reduces to the present bounds causes
  // no redraw.
  if (EqualRect(&wanted, &bounds)) return;
  // Queued once before and once after the change, so both the vacated area and the new one are
  // repainted.
  if (redraw) Invalidate();
  bounds = wanted;
  if (redraw) Invalidate();
}

bool AView::GetRegion(RgnHandle region) {
  RectRgn(region, &bounds);
  return true;
}

void AView::SetText(ConstStr255Param) {}

void AView::GetText(StringPtr text) {
  // A zero length byte makes an empty Pascal string.
  if (text) text[0] = 0;
}

void AView::SetBorderStyle(SInt32 style) { borderStyle = style; }
void AView::SetTag(SInt16 value) { tag = value; }
SInt16 AView::GetTag() { return tag; }

void AView::SetTextStyle(SInt16 newFont, SInt16, UInt8 newFace) {
  font = newFont;
  face = newFace;
}

void AView::GetTextStyle(SInt16* outFont, SInt16* outSize, UInt8* outFace) {
  *outFont = font;
  *outSize = size;
  *outFace = face;
}

void AView::SubclassOperationA() {}
void AView::SubclassOperationB() {}
void AView::SetValue(SInt32) {}
SInt32 AView::GetValue() { return -1; }
void AView::SetCommand(SInt32) {}
SInt32 AView::GetCommand() { return 0; }

void AView::AttachVerticalScroller(AScrollerView* scroller) {
  verticalScroller = scroller;
  // The back pointer lets the scroller reach this view; a null scroller just clears the field.
  if (scroller) SetScrolledView(scroller, this);
}

void AView::AttachHorizontalScroller(AScrollerView* scroller) {
  horizontalScroller = scroller;
  if (scroller) SetScrolledView(scroller, this);
}

void AView::ContextClick(Point, UInt16) {}
void AView::MarkChanged() {}
ControlHandle AView::GetControl() { return nullptr; }
// Goes through the virtual Clicked with a zero point and no modifiers, so an override there also
// serves programmatic clicks.
bool AView::PerformClick() { return Clicked(Point{0, 0}, 0); }
bool AView::PerformOpen() { return OpenItem(Point{0, 0}, 0); }
bool AView::OpenItem(Point, UInt16) { return false; }
bool AView::Clicked(Point, UInt16) { return false; }
void AView::BeforePropertyMenu() {}

void AView::DrawBorder() {
  Rect r = bounds;
  if (horizontalScroller) r.bottom = static_cast<SInt16>(r.bottom + kScrollerWidth);
  if (verticalScroller) r.right = static_cast<SInt16>(r.right + kScrollerWidth);
  switch (borderStyle) {
    case kBlackFrameBorder: {
      // FrameRect draws inside its rectangle, so growing by one puts the line just outside the
      // bounds and scrollers.
      InsetRect(&r, -1, -1);
      PenNormal();
      ForeColor(blackColor);
      FrameRect(&r);
      break;
    }
    case kListBoxBorder:
      InsetRect(&r, 1, 1);
      DrawThroughLook(r, kFrameElement, kListBoxElement);
      break;
    default: break;
  }
}

void AView::DrawFocusRing() {
  Rect r;
  GetFrameRect(&r);
  // The frame is 5 outside the bounds, so insetting by 4 leaves the ring 1 outside: a left bound
  // of 10 gives 5, then 9.
  InsetRect(&r, 4, 4);
  DrawThroughLook(r, kFrameElement, kFocusStateFlags);
}

void AView::ToggleDragHilite(ADropDataHandler*) {
  Rect r;
  GetFrameRect(&r);
  PenState saved;
  GetPenState(&saved);
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenSize(2, 2);
  PenPat(&gray);
  // XOR restores the pixels on a second call only if the frame rectangle is the same both times,
  // so bounds and scrollers must not change in between.
  PenMode(patXor);
  ForeColor(blackColor);
  FrameRect(&r);
  SetPenState(&saved);
}

void AView::EraseDragHilite(RgnHandle) {}
void AView::Activate(bool) {}
void AView::FocusChanged(bool) {}
bool AView::Create(ConstStr255Param, const AItemStyle*) { return true; }
bool AView::CanDraw() { return true; }

void AView::SetFocus(bool on) {
  // The ring is drawn at once but removed by a queued repaint. DrawFrame asks IsCurrentView during
  // that repaint, so the owner's current view must have changed by then or the ring returns.
  if (focusRing) {
    if (on)
      DrawFocusRing();
    else
      InvalidateFrame();
  }
  FocusChanged(on);
}

void AView::GetDrawRect(Rect* out) {
  // Tests whether the view can show a ring, not whether it has the focus, so the answer stays the
  // same as focus moves.
  if (borderStyle != kNoBorder || (focusable && focusRing))
    GetFrameRect(out);
  else
    *out = bounds;
}

WindowRef AView::GetOwnerWindow() const { return owner ? owner->window : nullptr; }

bool AView::IsCurrentView() const { return owner && owner->GetCurrentView() == this; }

StViewWindowPort::StViewWindowPort(AView* view) {
  // Saved before any switch; when the view has no window the port stays put and the destructor
  // sets the same one again.
  GetPort(&saved_);
  if (WindowRef window = view->GetOwnerWindow())
    SetPort(reinterpret_cast<GrafPtr>(GetWindowPort(window)));
}

StViewWindowPort::~StViewWindowPort() {
  if (saved_) SetPort(saved_);
}

}  // namespace debugger
