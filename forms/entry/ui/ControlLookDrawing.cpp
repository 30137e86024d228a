// The controls the looks draw whole: the object's description
// (forms/looks/ui/VIObj.h) filled from it and drawn by its handler's one
// drawing sequence, which leaves the port as it found it. Text areas,
// pictures, pop-ups (whose face is their array's element) and the other
// value kinds stay with the value drawer, and a default button under the
// theme look is the theme's native control.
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
#include "forms/looks/ui/VI_Manager.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "language/core/LangValue.h"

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
    case kLookTabControl: break;
    default: return false;
  }
  if (description.GetHandler(nullptr) == nullptr) return false;
  if (description.category == kLookTabControl && description.items == nullptr) {
    description.items = TabsFromArray(*this);
    description.ownsItems = description.items != nullptr ? 1 : 0;
  }
  description.Draw(0, nullptr);
  return true;
}

}  // namespace forms
