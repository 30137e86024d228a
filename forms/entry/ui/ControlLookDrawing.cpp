// The controls the looks draw whole: the object's description
// (forms/looks/ui/VIObj.h) filled from it and drawn by its handler's one
// drawing sequence, which leaves the port as it found it. Pop-up menus
// show their current item (the description's fill asks app/ for it) and
// combo boxes their box under the entry frame. Text areas, pictures and
// the other value kinds stay with the value drawer, and a default button
// under the theme look is the theme's native control.
//
// A tab control's tabs are read here, where the choice items of arrays and
// lists are known, rather than in the description's fill, which sits below
// them.
#include <algorithm>
#include <new>
#include <vector>

#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "language/core/LangValue.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace forms {

namespace {

// A tab control's tabs from its array: the element texts through the
// object's format, each enabled unless its "_" companion says not, the
// array's current element selected. None (no tabs drawn) for another value
// or when memory is short.
VI_TabInfoBlock* TabsFromArray(VFormObject_Control& object) {
  LangValue source;
  if (!IsFormObjectArrayVariable(&object, &source)) return nullptr;
  const SInt32 count = std::min<SInt32>(CountChoiceItems(source), 32767);
  std::vector<std::vector<UInt8>> titles;
  std::vector<bool> enabled;
  SInt16 readable = 0;
  for (SInt32 i = 1; i <= count; ++i) {
    Str255 text;
    if (!GetChoiceItemText(object.GetObjectRecord(), source, i, text)) break;
    titles.emplace_back(text + 1, text + 1 + text[0]);
    enabled.push_back(IsItemEnabledByCompanion(&object, i));
    ++readable;
  }
  VI_TabInfoBlock* tabs = nullptr;
  try {
    tabs = new VI_TabInfoBlock;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  tabs->FillFromTitles(titles, enabled, SInt16(std::clamp<SInt32>(source.array.current, 0, 32767)),
                       1, readable);
  return tabs;
}

}  // namespace

bool VFormObject_Control::DrawThroughLook() {
  if (GetAppearanceManager() == nullptr || GetNativeControl() != nullptr) return false;
  VIObj description(this);
  switch (description.category) {
    case kLookPushButton:
    case kLookRadioButton:
    case kLookCheckBox:
    case kLookBooleanField:
    case kLookThermometer:
    case kLookRuler:
    case kLookDial:
    case kLookBevelButton:
    case kLookButtonGrid:
    case kLookSplitter:
    case kLookTabControl:
    case kLookPopupMenu:
    case kLookComboBox: break;
    default: return false;
  }
  if (description.GetHandler(nullptr) == nullptr) return false;
  // A combo box's text is its frame's, drawn over the look's box: the box
  // shows no title of its own then.
  if (description.category == kLookComboBox && DrawsTextFromFrame()) {
    description.textBuffer[0] = 0;
    description.title = description.textBuffer;
  }
  if (description.category == kLookTabControl && description.items == nullptr) {
    description.items = TabsFromArray(*this);
    description.ownsItems = description.items != nullptr ? 1 : 0;
  }
  description.Draw(0, nullptr);
  if (description.category == kLookComboBox && DrawsTextFromFrame()) DrawComboText(description);
  return true;
}

void VFormObject_Control::DrawComboText(const VIObj& description) {
  // The frame spans the whole object; its text goes inside the look's text
  // box only, leaving the look's arrow and frame as drawn.
  VI_Handler* handler = description.GetHandler(nullptr);
  Rect text = description.rect;
  if (handler != nullptr) handler->GetComboTextRect(description, &text);
  RgnHandle saved = NewRgn();
  RgnHandle box = NewRgn();
  if (saved == nullptr || box == nullptr) {
    if (saved != nullptr) DisposeRgn(saved);
    if (box != nullptr) DisposeRgn(box);
    return;
  }
  GetClip(saved);
  RectRgn(box, &text);
  SectRgn(saved, box, box);
  SetClip(box);
  DrawScrolledText();
  SetClip(saved);
  DisposeRgn(box);
  DisposeRgn(saved);
}

}  // namespace forms
