#include "debugger/ui/AView.h"

#include "debugger/ui/AViewKinds.h"
#include "debugger/ui/AWindowDesc.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {

void GetInterfaceFont(SInt16* font, SInt16* size) {
  *font = applicationFont;
  *size = 12;
}

AView::AView() { GetInterfaceFont(&font, &size); }

AView::~AView() = default;

SInt32 AView::Init(AWindowDesc* newOwner, const Rect& rect, bool isEnabled, ConstStr255Param title,
                   const AItemStyle* style, SInt32 at) {
  owner = newOwner;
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
  return owner ? owner->AddView(this, at) : -1;
}

void AView::DrawFrame() {}
void AView::AfterDraw() {}

void AView::Draw() {
  if (CanDraw()) {
    DrawFrame();
    DrawContent();
    AfterDraw();
  }
}

void AView::DrawContent() {}
bool AView::AdjustCursor(Point) { return false; }

bool AView::HitTest(Point point) { return enabled && active && PtInRect(point, &bounds); }

bool AView::Idle() { return false; }

void AView::Invalidate() {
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
bool AView::HandleKey(SInt16, UInt16) { return false; }
bool AView::CanBecomeTarget() { return enabled && active && focusable; }
void AView::InvalidateFrame() {}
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

void AView::GetFrameRect(Rect* out) { *out = bounds; }
void AView::SetBounds(const Rect& rect, bool) { bounds = rect; }

bool AView::GetRegion(RgnHandle region) {
  RectRgn(region, &bounds);
  return true;
}

void AView::SetText(ConstStr255Param) {}
void AView::GetText(StringPtr text) {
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
  if (scroller) SetScrolledView(scroller, this);
}

void AView::AttachHorizontalScroller(AScrollerView* scroller) {
  horizontalScroller = scroller;
  if (scroller) SetScrolledView(scroller, this);
}

void AView::ContextClick(Point, UInt16) {}
void AView::MarkChanged() {}
ControlHandle AView::GetControl() { return nullptr; }
bool AView::PerformClick() { return Clicked(Point{0, 0}, 0); }
bool AView::PerformOpen() { return OpenItem(Point{0, 0}, 0); }
bool AView::OpenItem(Point, UInt16) { return false; }
bool AView::Clicked(Point, UInt16) { return false; }
void AView::BeforePropertyMenu() {}
void AView::DrawBorder() {}
void AView::DrawFocusRing() {}
void AView::ToggleDragHilite(ADropDataHandler*) {}
void AView::EraseDragHilite(RgnHandle) {}
void AView::Activate(bool) {}
void AView::FocusChanged(bool) {}
bool AView::Create(ConstStr255Param, const AItemStyle*) { return true; }
bool AView::CanDraw() { return true; }

void AView::SetFocus(bool on) { FocusChanged(on); }

void AView::GetDrawRect(Rect* out) { *out = bounds; }

WindowRef AView::GetOwnerWindow() const { return owner ? owner->window : nullptr; }

bool AView::IsCurrentView() const { return owner && owner->GetCurrentView() == this; }

}  // namespace debugger
