/*
 * Registers native controls in an array owned by the form context and draws those of one page. The
 * first registration makes the array; drawing and deletion accept a context that has none, so the
 * window may close or redraw before anything was registered. After a deletion the next
 * registration starts a new array.
 */
#include "forms/entry/ui/AExternalControlArray.h"

#include "forms/entry/ui/InputFormContext.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ui/AppWindows.h"

namespace forms {

AExternalControlArray::AExternalControlArray(WindowRef window)
    : VArray(SInt16(sizeof(ExternalControl)), 1, kKeepSorted), window_(window) {}

AExternalControlArray::~AExternalControlArray() = default;

// Compares the addresses instead of subtracting them, because a pointer-sized difference need not
// fit the SInt32 answer.
SInt32 AExternalControlArray::Compare(const void* a, const void* b) const {
  const auto x = reinterpret_cast<uintptr_t>(static_cast<const ExternalControl*>(a)->control);
  const auto y = reinterpret_cast<uintptr_t>(static_cast<const ExternalControl*>(b)->control);
  return x > y ? 1 : x < y ? -1 : 0;
}

ExternalControl AExternalControlArray::At(SInt32 index) const {
  ExternalControl element;
  GetAt(index, &element);
  return element;
}

void AddExternalControl(saisierec* context, ControlRef control, SInt16 page) {
  if (context == nullptr) return;
  if (context->externalControls == nullptr)
    context->externalControls = new AExternalControlArray(context->windowRef);
  // Tested after the array is made, so a call with a null control still leaves an empty array
  // behind.
  if (control == nullptr) return;
  const ExternalControl element{control, page, 0};
  (void)context->externalControls->Add(&element);
}

void DrawExternalControls(saisierec* context, SInt16 page) {
  if (context == nullptr || context->externalControls == nullptr) return;
  AExternalControlArray* controls = context->externalControls;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (WindowRef window = controls->GetWindow()) SetPortWindowPort(window);
  for (SInt32 i = controls->GetCount() - 1; i >= 0; --i) {
    const ExternalControl element = controls->At(i);
    if (element.hidden != 0 || element.page != page) continue;
    if (shell::ControlHasMarkerTitle(element.control))
      shell::DrawControlIfVisible(element.control);
    else
      Draw1Control(element.control);
  }
  // Puts back the port that was current on entry, since the drawing may have switched to the
  // window's.
  SetPort(saved);
}

void DeleteExternalControls(saisierec* context) {
  if (context == nullptr) return;
  delete context->externalControls;
  // The null pointer makes a second call harmless and lets drawing return early.
  context->externalControls = nullptr;
}

void OpenExternalControls(saisierec*) {}

}  // namespace forms
