/*
 * Routes a description to the drawing operation of its category and supplies the base versions of
 * those operations. Draw reads the category once and makes a virtual call, so a look changes one
 * kind of element by overriding one method. The base versions all end in InvertElement, and the
 * query methods return neutral values. DrawPopupArrow and DrawGroupBox are not reached through
 * Draw; they have to be called directly.
 */
#include "forms/looks/VI_Handler.h"

#include "platform/draw/QuickDraw.h"

namespace forms {

VI_Handler::~VI_Handler() = default;

// Inverting is its own undo: drawing the same element twice in place restores the pixels.
void VI_Handler::InvertElement(const VIObj& object) {
  const Rect r = object.GetBounds();
  InvertRect(&r);
}

void VI_Handler::Draw(VIObj& object) {
  switch (object.GetCategory()) {
    case kLookBackground: DrawBackground(object); break;
    // Categories 1, 2, 3, 7, 9 and 10 have no name in VILookCategory and are matched by number.
    case 1: DrawCategory1(object); break;
    case 2: DrawCategory2(object); break;
    case 3: DrawCategory3(object); break;
    case kLookPushButton: DrawPushButton(object); break;
    // Both categories share one operation, so an override must read GetCategory to tell a radio
    // button from a check box.
    case kLookRadioButton:
    case kLookCheckBox: DrawRadioCheckBox(object); break;
    case 7: DrawCategory7(object); break;
    case kLookListBoxFrame: DrawListBoxFrame(object); break;
    case 9: DrawCategory9(object); break;
    case 10: DrawCategory10(object); break;
    case kLookThermometer: DrawTrack(object); break;
    case kLookRuler: DrawRuler(object); break;
    case kLookDial: DrawDial(object); break;
    case kLookPopupMenu: DrawPopupMenu(object); break;
    case kLookBevelButton: DrawBevelButton(object); break;
    case kLookButtonGrid: DrawButtonGrid(object); break;
    case kLookSplitter: DrawSplitter(object); break;
    case kLookTabControl: DrawTabControl(object); break;
    case kLookEditTextFrame: DrawEditTextFrame(object); break;
    case kLookScrollBar: DrawScrollBar(object); break;
    // SetCategory accepts any number, so a value such as 21 can arrive here and is ignored.
    default: break;
  }
}

void VI_Handler::DrawBackground(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawCategory1(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawCategory2(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawCategory3(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawPushButton(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawRadioCheckBox(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawListBoxFrame(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawCategory9(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawCategory10(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawTrack(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawRuler(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawDial(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawPopupMenu(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawButtonGrid(VIObj& object) { InvertElement(object); }
void VI_Handler::DrawSplitter(VIObj& object) { InvertElement(object); }
// Left empty because inverting would cover the whole bounds, not just an arrow.
void VI_Handler::DrawPopupArrow(VIObj&) {}

SInt32 VI_Handler::IsDrawingLook() const { return 1; }
void VI_Handler::BeginLook() {}
void VI_Handler::EndLook() {}
void VI_Handler::PrepareColors(VIObj&) {}
void VI_Handler::RestoreColors(VIObj&) {}
SInt32 VI_Handler::GetLookOption1(const VIObj&) const { return 0; }
SInt32 VI_Handler::GetLookOption2(const VIObj&) const { return 0; }
SInt32 VI_Handler::GetLookOption3(const VIObj&) const { return 0; }
Rect VI_Handler::GetElementRect(const VIObj& object) const { return object.GetBounds(); }
void VI_Handler::InvalidateLook() {}
// Both pointers are written without a test, so callers must pass two valid ones.
void VI_Handler::GetContentInsets(const VIObj&, SInt16* horizontal, SInt16* vertical) const {
  *horizontal = 0;
  *vertical = 0;
}
SInt32 VI_Handler::GetThemeMetric(SInt32) const { return 0; }
SInt32 VI_Handler::GetLookFlags() const { return 0; }
bool VI_Handler::HasHoverLook(const VIObj&) const { return false; }
SInt32 VI_Handler::GetGroupBoxTitleOffset(const VIObj&) const { return 0; }

}  // namespace forms
