/*
 * Carries dropped text from the drag to the process that owns the form. The drop handler finds the
 * input context and the process of its window, packs the text and offset into an event and queues
 * it there. When that process handles the event, the context and the object are looked up again,
 * because either may have gone in between. Only then is the focus moved and the text inserted.
 */
#include "forms/entry/ui/TextFrameDrop.h"

#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

constexpr SInt32 kAfterEditEvent = 45;
constexpr SInt32 kDropFocusReason = 3;

// The object of the context's form whose record is `record`, if it is
// still there.
VFormObject* ObjectOfForm(saisierec* context, Handle record) {
  // The record is only compared with those still in the form, and turned into an object once it is
  // found there.
  for (VFormObjectIterator it(context->form); it.Current() != nullptr; it.Next())
    if (it.Current() == record) return VFormObject::OfRecord(record);
  return nullptr;
}

}  // namespace

FrameTextEditDropEvent::FrameTextEditDropEvent(saisierec* c, VFormObject* target,
                                               const VFrameTextEditDropInfo& info)
    : context(c), targetRecord(target->GetObjectRecord()), offset(info.GetOffset()) {
  // Text, offset and flags are taken out of the drop info now, so that handling the event later
  // doesn't need it.
  info.GetText(text);
  for (int i = 0; i < 3; ++i) options[i] = info.dropFlags[i];
}

bool FrameTextEditDropEvent::HandleInProcess(SInt16) {
  // The context pointer may be stale by now, so it is checked for life before its form is read.
  if (context == nullptr || !IsInputContextAlive(context)) return false;
  auto* object = dynamic_cast<VFormObject_Control*>(ObjectOfForm(context, targetRecord));
  if (object == nullptr) return false;
  (void)MoveFocusToObject(context, object, kDropFocusReason);
  // The result of the focus change is ignored; what counts is whether the object has the focus and
  // a text frame afterwards.
  if (!object->IsFocusedObject() || object->GetTextFrame() == nullptr) return false;
  object->GetTextFrame()->InsertTextAt(text, offset, false, 0, true);
  // Marked before event 45 is raised, so whatever runs on that event already finds the object
  // modified.
  object->SetModified(true);
  (void)object->RunObjectEvent(kAfterEditEvent, 0);
  return true;
}

SInt32 QueueTextFrameDrop(VFrameTextEdit*, VFrameTextEditDropInfo* info, void* refCon) {
  auto* object = static_cast<VFormObject_Control*>(refCon);
  if (info == nullptr || object == nullptr) return 0;
  VFormContext* form = object->GetContext();
  saisierec* context = form != nullptr ? form->GetEnclosingInputContext() : nullptr;
  if (context == nullptr || context->windowRef == nullptr) return 0;
  // A window no process has claimed is the running process's own.
  SInt16 process = shell::GetWindowProcess(context->windowRef);
  if (process <= 0) process = shell::GetCurrentProcessNumber();
  if (process <= 0 || !shell::IsProcessAlive(process)) return 0;
  // The queue takes a reference of its own; ours ends here.
  auto* event = new FrameTextEditDropEvent(context, object, *info);
  shell::QueueEventForProcess(event, process);
  shell::ReleaseEventNode(event);
  return 1;
}

}  // namespace forms
