#include "app/LayoutObjectServices.h"

#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutStream.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormResources.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"

namespace app {

namespace {

// The look's handler; the manager answers the default look's for 0 and -1.
// None before the manager is made.
void* LookHandler(SInt16 look) {
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  return manager != nullptr ? static_cast<void*>(manager->GetHandler(look)) : nullptr;
}

// A text object's characters laid out from the top of their box.
void DrawTextBox(const UInt8* text, Size length, const Rect& box, SInt32 justification,
                 bool printing) {
  VText characters;
  characters.FromBlock(text, 0, length, 0, nullptr);
  const VRect where(box.left, box.top, box.right - box.left, box.bottom - box.top);
  DrawStyledTextBox(nullptr, characters, justification, kBoxAlignTop, where, false, printing, false,
                    nullptr, false);
}

// The look number of a handler (1 to 7).
SInt16 LookIndex(void* handler) {
  return forms::VI_GetLookIndex(static_cast<const forms::VI_Handler*>(handler));
}

}  // namespace

void InstallLayoutObjectServices() {
  forms::LayoutObjectHooks& hooks = forms::GetLayoutObjectHooks();
  hooks.lookHandler = LookHandler;
  hooks.drawTextBox = DrawTextBox;
  // Forms stored as layout chunk streams load through the run-time reader.
  forms::GetFormLoadingHooks().readLayoutStream = forms::ReadLayoutStreamBytes;
  // Fields and variables: the look of a variable's kind, scroll bar sizes.
  hooks.lookIndex = LookIndex;
  hooks.scrollBarWidth = GetScrollBarWidth;
}

void RemoveLayoutObjectServices() {
  forms::GetLayoutObjectHooks() = {};
  forms::GetFormLoadingHooks().readLayoutStream = nullptr;
}

}  // namespace app
