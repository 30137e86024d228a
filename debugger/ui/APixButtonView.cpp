/*
 * Draws the button bar's picture buttons and follows the mouse through a press. Click marks the
 * press and sets the owner's tracking flag, MouseDragged swaps the faces as the mouse crosses the
 * bounds, and a release inside ends in Clicked, which flips the toggle and sends the command to
 * the owner. The size and the faces go through virtual methods, so APixButtonBG changes the look
 * and leaves the tracking as it is.
 */
#include "debugger/ui/APixButtonView.h"

#include <cstring>

#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ui/AppWindowHelpers.h"

namespace debugger {

namespace {

constexpr SInt16 kPixButtonIconSize = 22;
constexpr SInt16 kPixButtonBGIconSize = 23;
constexpr SInt16 kTitleGap = 5;
// The icon's place in an APixButtonBG.
constexpr SInt16 kBGIconWidth = 19;
constexpr SInt16 kBGIconHeight = 18;
constexpr SInt16 kBGIconLeft = 2;
constexpr SInt16 kBevelNormalFace = 2;
constexpr SInt16 kBevelPressedFace = 1;

// The port's pen and colours, put back when it goes.
class StPenAndColours {
 public:
  // Saves from the current port, and the destructor restores to the current port, so the port must
  // not change while one of these lives.
  StPenAndColours() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    PenNormal();
  }
  ~StPenAndColours() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  StPenAndColours(const StPenAndColours&) = delete;
  StPenAndColours& operator=(const StPenAndColours&) = delete;

 private:
  PenState pen_{};
  RGBColor fore_{};
  RGBColor back_{};
};

void FillIn(const Rect& r, const RGBColor& colour) {
  RGBForeColor(&colour);
  PaintRect(&r);
}

void LineIn(const RGBColor& colour, SInt16 h1, SInt16 v1, SInt16 h2, SInt16 v2) {
  RGBForeColor(&colour);
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

// A black outline whose four corner pixels stay as they were.
void OutlineWithoutCorners(const Rect& b) {
  // A rectangle's right and bottom lie just past its last pixels, while LineTo draws its end point
  // too. For a 22-pixel box at 0 the last column is 21, and the top line runs from 1 to 20.
  const SInt16 right = SInt16(b.right - 1);
  const SInt16 bottom = SInt16(b.bottom - 1);
  LineIn(kBlackColour, SInt16(b.left + 1), b.top, SInt16(right - 1), b.top);
  LineIn(kBlackColour, SInt16(b.left + 1), bottom, SInt16(right - 1), bottom);
  LineIn(kBlackColour, b.left, SInt16(b.top + 1), b.left, SInt16(bottom - 1));
  LineIn(kBlackColour, right, SInt16(b.top + 1), right, SInt16(bottom - 1));
}

}  // namespace

// -- APixButtonView --

APixButtonView::APixButtonView() : APixButtonView(0, 0, -1, -1) {}

APixButtonView::APixButtonView(SInt16 id, SInt32 number, SInt16 list, SInt16 item)
    : iconId(id), command(number), tipList(list), tipItem(item) {
  kind = 'Pixb';
  tracksCursor = true;
  if (iconId != 0) icon = std::make_unique<AIcon>(iconId, true);
}

APixButtonView::~APixButtonView() {
  if (title) DisposeHandle(title);
}

bool APixButtonView::Create(ConstStr255Param text, const AItemStyle*) {
  if (text && text[0] > 0 && !title) {
    // One byte for the length and the rest for the text: "Run" takes 4. The title must be in place
    // before SizedToIcon, which keeps the width only when there is one. Failing here leaves the
    // bounds untouched.
    title = NewHandle(Size(text[0]) + 1);
    if (!title) return false;
    std::memcpy(*title, text, size_t(text[0]) + 1);
  }
  bounds = SizedToIcon(bounds);
  return true;
}

Rect APixButtonView::SizedToIcon(const Rect& rect) {
  SInt16 width = 0;
  SInt16 height = 0;
  GetIconSize(&width, &height);
  Rect r = rect;
  // With a 22-pixel icon, a box at top 10, left 40 gets bottom 32; untitled, it also gets right
  // 62. A titled button keeps the caller's right edge, which must leave room for the title.
  r.bottom = SInt16(r.top + height);
  if (!HasTitle()) r.right = SInt16(r.left + width);
  return r;
}

void APixButtonView::SetBounds(const Rect& rect, bool redraw) {
  AView::SetBounds(SizedToIcon(rect), redraw);
}

void APixButtonView::GetIconSize(SInt16* width, SInt16* height) {
  *width = kPixButtonIconSize;
  *height = kPixButtonIconSize;
}

void APixButtonView::DrawIconIn(const Rect& r) {
  if (!icon) return;
  RGBForeColor(&kBlackColour);
  RGBBackColor(&kWhiteColour);
  icon->Draw(&r, false, false);
}

void APixButtonView::DrawNormal() {
  StPenAndColours saved;
  const Rect& b = bounds;
  Rect interior = b;
  InsetRect(&interior, 2, 2);
  FillIn(interior, kPixButtonLightGray);
  // Light from the top left: white one pixel inside the top and left edges,
  // dark gray two pixels inside the right and bottom edges.
  LineIn(kWhiteColour, SInt16(b.left + 1), SInt16(b.top + 1), SInt16(b.right - 2),
         SInt16(b.top + 1));
  LineIn(kWhiteColour, SInt16(b.left + 1), SInt16(b.top + 1), SInt16(b.left + 1),
         SInt16(b.bottom - 2));
  LineIn(kPixButtonDarkGray, SInt16(b.right - 2), SInt16(b.top + 2), SInt16(b.right - 2),
         SInt16(b.bottom - 2));
  LineIn(kPixButtonDarkGray, SInt16(b.left + 2), SInt16(b.bottom - 2), SInt16(b.right - 2),
         SInt16(b.bottom - 2));
  OutlineWithoutCorners(b);
  Rect iconRect = b;
  InsetRect(&iconRect, 3, 3);
  DrawIconIn(iconRect);
}

void APixButtonView::DrawPressed() {
  StPenAndColours saved;
  const Rect& b = bounds;
  Rect interior = b;
  InsetRect(&interior, 1, 1);
  // Reaches one pixel further out than the normal face's fill: the dark right and bottom lines
  // DrawNormal leaves there have to go, and nothing else here paints over them.
  FillIn(interior, kPixButtonLightGray);
  LineIn(kPixButtonDarkGray, SInt16(b.left + 1), SInt16(b.top + 1), SInt16(b.right - 2),
         SInt16(b.top + 1));
  LineIn(kPixButtonDarkGray, SInt16(b.left + 1), SInt16(b.top + 1), SInt16(b.left + 1),
         SInt16(b.bottom - 2));
  OutlineWithoutCorners(b);
  Rect iconRect = b;
  InsetRect(&iconRect, 3, 3);
  OffsetRect(&iconRect, 1, 1);
  DrawIconIn(iconRect);
}

// Goes through the virtual DrawNormal, so an APixButtonBG gets its own bevel, and there enabled
// decides how the icon is drawn.
void APixButtonView::DrawDisabled() { DrawNormal(); }

void APixButtonView::DrawFace(bool pressedFace) {
  if (pressedFace)
    DrawPressed();
  else
    DrawNormal();
}

void APixButtonView::DrawContent() {
  if (HasTitle()) FillLookBackground(bounds);
  // An icon-only button flips toggled at its clicks as well, so the title is tested too before the
  // toggle may choose the face.
  if (!enabled)
    DrawDisabled();
  else
    DrawFace(toggled && HasTitle());
  if (!HasTitle()) return;

  GrafPtr port = nullptr;
  GetPort(&port);
  const SInt16 savedFont = GetPortTextFont(port);
  const SInt16 savedSize = GetPortTextSize(port);
  const Style savedFace = GetPortTextFace(port);
  RGBColor fore;
  GetForeColor(&fore);
  SInt16 interfaceFont = 0;
  SInt16 interfaceSize = 0;
  GetInterfaceFont(&interfaceFont, &interfaceSize);
  TextFont(interfaceFont);
  TextSize(interfaceSize);
  TextFace(normal);
  RGBForeColor(&kBlackColour);
  FontInfo info;
  GetFontInfo(&info);
  SInt16 iconWidth = 0;
  SInt16 iconHeight = 0;
  GetIconSize(&iconWidth, &iconHeight);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent + info.leading);
  // The line is centred in the height, then MoveTo goes to its baseline. In a 22-pixel box with
  // ascent 9, descent 2 and leading 1 the line is 12 high, starts 5 down, and its baseline is 14
  // down.
  const SInt16 top = SInt16(bounds.top + (bounds.bottom - bounds.top - lineHeight) / 2);
  MoveTo(SInt16(bounds.left + iconWidth + kTitleGap), SInt16(top + info.ascent));
  DrawString(reinterpret_cast<ConstStringPtr>(*title));
  TextFont(savedFont);
  TextSize(savedSize);
  TextFace(savedFace);
  RGBForeColor(&fore);
}

bool APixButtonView::AdjustCursor(Point) {
  shell::SetCursorOverWindow(nullptr, GetOwnerWindow());
  return true;
}

void APixButtonView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  if (!mouseUp) {
    // MouseDragged never computes this value, so the first drag after the press counts as a change
    // and draws the face, unless a toggled title holds it.
    pressed = kPixButtonPress;
    if (owner) owner->tracking = true;
    return;
  }
  const bool inside = PtInRect(point, &bounds);
  pressed = kPixButtonReleased;
  if (inside) {
    StPortSetter port(GetOwnerWindow() ? GetWindowPort(GetOwnerWindow()) : nullptr);
    // Clicked has not flipped the toggle yet, so its opposite is the face to come: a titled button
    // that was off is drawn pressed, one that was on is drawn normal, and so is an icon-only one.
    DrawFace(HasTitle() && !toggled);
    Clicked(point, modifiers);
  }
  if (owner) {
    owner->tracking = false;
    owner->capturedView = nullptr;
  }
}

void APixButtonView::MouseDragged(Point point) {
  const UInt8 now = PtInRect(point, &bounds) ? kPixButtonInside : kPixButtonReleased;
  if (now == pressed) return;
  pressed = now;
  if (toggled && HasTitle()) return;
  StPortSetter port(GetOwnerWindow() ? GetWindowPort(GetOwnerWindow()) : nullptr);
  DrawFace(now == kPixButtonInside);
}

SInt32 APixButtonView::GetValue() { return HasTitle() ? (toggled ? 1 : 0) : -1; }

void APixButtonView::SetValue(SInt32 value) {
  if (HasTitle()) toggled = value != 0;
}

void APixButtonView::SetCommand(SInt32 number) { command = number; }
SInt32 APixButtonView::GetCommand() { return command; }

bool APixButtonView::PerformClick() {
  // Clicked ignores both arguments. Click's drawing of the face is bypassed here, so the view is
  // invalidated to show the new toggle.
  Clicked(Point{0, 0}, 0);
  Invalidate();
  return true;
}

bool APixButtonView::Clicked(Point, UInt16) {
  // Flipped before the message, so GetValue already gives the new state: a titled button that was
  // off reports 1.
  toggled = !toggled;
  if (owner) owner->DoMessage(command, GetValue(), reinterpret_cast<MsgWord>(this));
  return true;
}

// -- APixButtonBG --

APixButtonBG::APixButtonBG() = default;

APixButtonBG::APixButtonBG(SInt16 id, SInt32 number, SInt16 list, SInt16 item)
    : APixButtonView(id, number, list, item) {}

void APixButtonBG::GetIconSize(SInt16* width, SInt16* height) {
  *width = kPixButtonBGIconSize;
  *height = kPixButtonBGIconSize;
}

void APixButtonBG::DrawBevelAndIcon(SInt16 face, SInt16 offset) {
  StPenAndColours saved;
  DrawLookElement(kBevelElement, face, 0, bounds);
  if (!icon) return;
  Rect r;
  r.left = SInt16(bounds.left + kBGIconLeft + offset);
  // In a 23-pixel box the icon's top is (23 - 18) / 2 = 2 down and its left 2 in; the pressed face
  // passes offset 1 and gets 3 and 3.
  r.top = SInt16(bounds.top + (bounds.bottom - bounds.top - kBGIconHeight) / 2 + offset);
  r.right = SInt16(r.left + kBGIconWidth);
  r.bottom = SInt16(r.top + kBGIconHeight);
  RGBForeColor(&kBlackColour);
  RGBBackColor(&kWhiteColour);
  if (enabled)
    icon->Draw(&r, false, false);
  else
    icon->DrawTransformed(&r, false, true);
}

void APixButtonBG::DrawNormal() { DrawBevelAndIcon(kBevelNormalFace, 0); }
void APixButtonBG::DrawPressed() { DrawBevelAndIcon(kBevelPressedFace, 1); }

}  // namespace debugger
