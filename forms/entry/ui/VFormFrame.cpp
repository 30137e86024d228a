/*
 * Hosts a tree of framework frames inside a form object's rectangle and connects what happens in
 * it to the methods of the object and its sub-objects. Input goes to the hosted frame first, with
 * points shifted by the top-left of windowRect. Focus and mouse tracking then raise a frame event
 * through RunFrameEvent, while Idle and MouseWheel flush the pending one. RunFrameEvent claims the
 * pending script context and gives it the current stamp, and RunObjectMethod uses both to choose
 * the sub-objects that run before the object's own method. A context must be set before the event
 * it is meant for, because the event that claims it also removes it.
 */
#include "forms/entry/ui/VFormFrame.h"

#include <algorithm>

#include "debugger/ProcessDebugger.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/system/VPoint.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueNumbers.h"
#include "language/core/VariableAccess.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"

namespace forms {

namespace {

constexpr SInt32 kLosingFocusEvent = 14;
constexpr SInt32 kGettingFocusEvent = 15;
constexpr SInt32 kMouseEnterEvent = 35;
constexpr SInt32 kMouseLeaveEvent = 36;
constexpr SInt32 kMouseMovedEvent = 37;
// The look category of a list box's frame.
constexpr SInt32 kListBoxFramePart = 8;

// For these events RunSubObjectMethod passes no result storage, so the reference's last result
// keeps its earlier value.
bool EventWantsNoResult(SInt32 event) { return event == 1 || event == 3 || event == 24; }

// While this is true, RunSubObjectMethod lets go of loaded method code after a run, so that the
// next event loads it again.
bool MethodReloading() { return shell::AppGlobals().methodReloadProcess != 0; }

// The process's self reference for the life of the scope.
class SelfReferenceScope {
 public:
  explicit SelfReferenceScope(const PointerRecord* record)
      : process_(shell::CurrentProcessRecord()) {
    // Without a current process there is no slot to fill, and the destructor makes the same test
    // before it restores.
    if (process_ == nullptr) return;
    saved_ = language::SelfReference(*process_);
    // Only the pointer is stored, so the record must outlive this scope.
    language::SelfReference(*process_) = const_cast<PointerRecord*>(record);
  }
  ~SelfReferenceScope() {
    // Putting back the saved value instead of null lets scopes nest: an outer method finds its own
    // self reference again.
    if (process_ != nullptr) language::SelfReference(*process_) = saved_;
  }
  // A copy would restore the saved value a second time, possibly after another scope has set the
  // slot.
  SelfReferenceScope(const SelfReferenceScope&) = delete;
  SelfReferenceScope& operator=(const SelfReferenceScope&) = delete;

 private:
  shell::taskuser* process_;
  void* saved_ = nullptr;
};

}  // namespace

// ---- IFrameOwner.

IFrameOwner::~IFrameOwner() {
  delete scriptContext;
  scriptContext = nullptr;
  for (VSubObjectScriptRef* reference : subObjects) delete reference;
  subObjects.clear();
}

SInt32 IFrameOwner::GetOwnerFlags() { return 0; }
void IFrameOwner::FrameLayoutChanged() {}

void IFrameOwner::AddSubObjectRef(VSubObjectScriptRef* reference) {
  // Null is dropped here because the walks over the list dereference its entries without a test.
  if (reference != nullptr) subObjects.push_back(reference);
}

void IFrameOwner::SetScriptContext(VFrameScriptContext* context) {
  // Storing the context that is already pending must not delete it, or the owner would keep a
  // dangling pointer.
  if (context == scriptContext) return;
  delete scriptContext;
  scriptContext = context;
}

// The first reference with the id wins, and without a match *result is left as it was.
// RunFrameEvent clears the results at its end, so they have to be read while the event is still
// running.
bool IFrameOwner::GetSubObjectResult(SInt16 id, SInt32* result) const {
  for (const VSubObjectScriptRef* reference : subObjects) {
    if (reference->GetId() != id) continue;
    *result = reference->GetLastResult();
    return true;
  }
  return false;
}

// ---- VFormFrame.

VFormFrame::VFormFrame(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject(context, objectRecord, page) {
  // Idle time is what raises a context that was left pending without a flush, for example during a
  // click.
  wantsIdle = true;
}

VFormFrame::~VFormFrame() {
  // This body runs before the base destructors, so the script context and the sub-object
  // references still exist while the frame tree is taken down.
  delete hostedFrame;
  hostedFrame = nullptr;
}

void VFormFrame::AdoptHostedFrame(VFrame* frame) {
  // Adopting the frame that is already hosted changes nothing; without this test it would be
  // deleted and then kept.
  if (frame == hostedFrame) return;
  delete hostedFrame;
  hostedFrame = frame;
}

Point VFormFrame::ToFrame(Point windowPoint) const {
  // With windowRect at top 40 and left 100, the window point v 55, h 130 becomes v 15, h 30.
  return Point{SInt16(windowPoint.v - windowRect.top), SInt16(windowPoint.h - windowRect.left)};
}

SInt32 VFormFrame::RunFrameEvent(SInt32 event) {
  // Nested events count upwards and return. An outer event gets stamp 1, one raised inside its
  // method gets 2, and on the way out the stamp is 1 again, so the outer event's claim matches
  // once more.
  const SInt32 previous = eventStamp;
  eventStamp = previous + 1;
  // A method run below may delete this context by storing another one. That is why the pointer is
  // compared with scriptContext before its stamp is read again.
  VFrameScriptContext* claimed = nullptr;
  if (scriptContext != nullptr && !scriptContext->claimed) {
    claimed = scriptContext;
    claimed->claimed = true;
    claimed->stamp = eventStamp;
  }
  SInt32 toRaise = event;
  // An event named by the context takes precedence over the argument; kFrameOwnEvent in the
  // context means that the argument stands.
  if (claimed != nullptr && claimed->event != kFrameOwnEvent) toRaise = claimed->event;
  SInt32 answer = 0;
  // A flush passes kFrameOwnEvent, so without a context that names an event nothing is raised and
  // the answer stays 0.
  if (toRaise != kFrameOwnEvent) answer = RunObjectEvent(toRaise, 0);
  // The results of all references are cleared, also by a nested event and also when nothing was
  // raised.
  for (VSubObjectScriptRef* reference : subObjects) reference->fLastResult = 0;
  // The raised methods may have replaced the context: only the one claimed
  // here goes.
  if (claimed != nullptr && scriptContext == claimed && claimed->stamp == eventStamp)
    SetScriptContext(nullptr);
  eventStamp = previous;
  return answer;
}

void VFormFrame::FlushFrameEvents() {
  // While events are switched off the pending context is neither claimed nor deleted, and a later
  // flush can still raise it.
  if (raiseEvents != 0) (void)RunFrameEvent(kFrameOwnEvent);
}

void VFormFrame::RunSubObjectMethod(VSubObjectScriptRef& reference, SInt32 toRun) {
  // Counts the runs of this reference that are under way. A nested run takes it from 1 to 2 and
  // back to 1, which keeps the method code loaded for the outer run.
  ++reference.fBusy;
  // A method that raises another frame event finds its own reference there
  // again when that event is over.
  void* outer = ListBoxObjectRecord::currentSubObject::Get(objectRecord);
  ListBoxObjectRecord::currentSubObject::Set(objectRecord, &reference);
  PointerRecord self;
  reference.GetDataPointer(toRun, self);
  {
    // The inner block ends before self does, so the process never refers to a record that is gone.
    SelfReferenceScope current(&self);
    // The class has two bases, and a void pointer loses its type. Going through VObject fixes
    // which address the receiver gets.
    void* object = static_cast<VObject*>(this);
    // The push is matched by the pop after both branches, also when the method could not be called
    // for lack of memory.
    debugger::PushScriptDynaDesc(context->table, context->form, object);
    if (EventWantsNoResult(toRun)) {
      language::CallObjectMethod(reference.fMethodCode, reference.fMethodLines, object,
                                 UInt8(toRun), -1, nullptr, reference.fId);
    } else {
      language::MethodResult result;
      // Without storage for the result the method is not run; the process gets a memory error and
      // the last result stays as it was.
      if (result.Parameters() == nullptr) {
        shell::LanguageErrorCode() = memFullErr;
      } else {
        language::CallObjectMethod(reference.fMethodCode, reference.fMethodLines, object,
                                   UInt8(toRun), 0, result.Parameters(), reference.fId);
        reference.fLastResult = ValueToLongint(result.Value());
      }
    }
    debugger::PopCodeDesc();
  }
  --reference.fBusy;
  ListBoxObjectRecord::currentSubObject::Set(objectRecord, outer);
  // The code is released only while methods are being reloaded, outside a form dialog, and when no
  // outer run of this reference still executes it.
  if (MethodReloading() && context->GetFormDialog() == nullptr && reference.fBusy == 0 &&
      reference.fMethodCode != nullptr) {
    language::DisposeMethodLines(reference.fMethodCode);
    // A null pointer makes RunObjectMethod load the method again by its id at the next event.
    reference.fMethodCode = nullptr;
    reference.fMethodLines = 0;
  }
}

SInt32 VFormFrame::RunObjectMethod(SInt32 event) {
  // With the code runner active no method resource is loaded, and a reference without code is
  // still run.
  const bool runner = CodeRunnerActive();
  // The list may change while methods run (a method may reach the frame):
  // walk it by position.
  for (size_t i = 0; i < subObjects.size(); ++i) {
    // The list holds pointers, so this reference stays valid when a method appends to the list and
    // its storage moves.
    VSubObjectScriptRef& reference = *subObjects[i];
    // Without a context every sub-object is considered. With one, the claim must carry the current
    // stamp: an event with stamp 2 nested in one with stamp 1 finds the stamps unequal and passes
    // over all sub-objects.
    if (scriptContext != nullptr) {
      const VFrameScriptContext& c = *scriptContext;
      if (!c.claimed || c.stamp != eventStamp) continue;
      // A context of kind kScriptFrameOnly matches neither test, so only the object's own method
      // is left to run.
      if (c.kind != kScriptEverySubObject &&
          !(c.kind == kScriptOneSubObject && c.id == reference.fId))
        continue;
    }
    // The code is loaded at first need and then kept in the reference. An id of 0 is never looked
    // up.
    if (!runner && reference.fMethodCode == nullptr && reference.fId != 0)
      reference.fMethodCode =
          language::LoadMethodResource(reference.fId, &reference.fMethodLines, nullptr);
    if (reference.fMethodCode == nullptr && !runner) continue;
    // TakesEvent can change the number, and the method then runs with the changed one.
    SInt32 toRun = event;
    if (!reference.TakesEvent(event, &toRun)) continue;
    RunSubObjectMethod(reference, toRun);
  }
  // The object's own method comes last and gives the answer; what the sub-objects returned is
  // found only in their last results.
  return VFormObject::RunObjectMethod(event);
}

// The object's own answer comes first, then the first sub-object that takes the event decides,
// with the number it would run. The pending script context plays no part here.
bool VFormFrame::IsEventEnabled(SInt32 event, UInt8* reportedAs) {
  if (VFormObject::IsEventEnabled(event, reportedAs)) return true;
  for (const VSubObjectScriptRef* reference : subObjects) {
    SInt32 toRun = event;
    if (!reference->TakesEvent(event, &toRun)) continue;
    if (reportedAs != nullptr) *reportedAs = UInt8(toRun);
    return true;
  }
  return false;
}

void VFormFrame::GetDataSource(PointerRecord& out) {
  // The context's pointer counts only during the event that claimed it. A nested event has another
  // stamp and gets the object's own variable.
  if (scriptContext != nullptr && scriptContext->claimed && scriptContext->stamp == eventStamp &&
      scriptContext->pointer != nullptr) {
    out = *scriptContext->pointer;
    return;
  }
  language::PointerTarget target;
  target.kind = language::kVariablePointerKind;
  // Any scope other than interprocess is treated as process scope.
  target.scope = ListBoxObjectRecord::scope::Get(objectRecord) == kInterprocessScope
                     ? UInt8(kInterprocessScope)
                     : UInt8(kProcessScope);
  Str255 name;
  ListBoxObjectRecord::variableName::Get(objectRecord, name);
  // The first byte is the length, so lowering it cuts the name: a length of 40 becomes 31, while
  // 12 stays.
  name[0] = std::min<UInt8>(name[0], 31);
  ResolveObjectVariableName(name, target.name, target.scope == kInterprocessScope);
  target.elementIndex = -1;
  out = language::MakePointerRecord(target);
}

SInt16 VFormFrame::GetObjectMethodId() { return ListBoxObjectRecord::methodId::Get(objectRecord); }

// Both masks are filled in even when the answer is false, which means that the object has no
// method of its own.
bool VFormFrame::GetObjectEventMask(UInt32 out[2]) {
  out[0] = ListBoxObjectRecord::eventMask1::Get(objectRecord);
  out[1] = ListBoxObjectRecord::eventMask2::Get(objectRecord);
  return GetObjectMethodId() != 0;
}

bool VFormFrame::HasTextEditor() { return true; }

void VFormFrame::Draw(VPainter* painter, bool) {
  if (hostedFrame != nullptr && painter != nullptr) {
    painter->BeginDrawing(painter->GetOwnPort());
    painter->SaveClip(false);
    const Rect r = windowRect;
    // The clip is set before the origin moves because the rectangle is still in window coordinates
    // here.
    painter->ClipToRect(VRect(r.left, r.top, r.right - r.left, r.bottom - r.top), true);
    // From here the hosted tree draws with its top-left at 0, 0. The calls after it undo the
    // origin, the clip and the drawing state in reverse order.
    painter->PushOrigin(r.left, r.top);
    hostedFrame->DrawTree(painter);
    painter->PopOrigin();
    painter->RestoreClip();
    painter->EndDrawing();
  }
  // The border comes after the content and outside its clip, and it is drawn even when no frame is
  // hosted.
  DrawBorder();
}

void VFormFrame::Idle() {
  // The tree idles before the flush, so a context it leaves pending is raised in the same pass.
  if (hostedFrame != nullptr) hostedFrame->IdleTree(false);
  FlushFrameEvents();
}

void VFormFrame::Click(const VClic& click) {
  if (hostedFrame == nullptr) return;
  // The click is passed in as const, so a copy is shifted into the frame's coordinates.
  VClic moved = click;
  moved.Offset(-windowRect.left, -windowRect.top);
  (void)hostedFrame->DispatchClick(&moved);
}

void VFormFrame::MouseWheel(const EventRecord& wheel) {
  if (hostedFrame != nullptr) {
    VClic click(wheel, hostedFrame->GetWindowRef());
    click.Offset(-windowRect.left, -windowRect.top);
    hostedFrame->MouseWheel(&click);
  }
  // Scrolling may leave a script context pending; flushing here raises it without waiting for idle
  // time.
  FlushFrameEvents();
}

void VFormFrame::MouseEnter(Point point, SInt32) {
  if (hostedFrame != nullptr) {
    const Point local = ToFrame(point);
    hostedFrame->TrackMouse(VPoint(local.h, local.v), true);
  }
  (void)RunFrameEvent(kMouseEnterEvent);
}

void VFormFrame::MouseLeave(Point) {
  if (hostedFrame != nullptr) hostedFrame->MouseLeave();
  (void)RunFrameEvent(kMouseLeaveEvent);
}

void VFormFrame::MouseMoved(Point point) {
  if (hostedFrame != nullptr) {
    const Point local = ToFrame(point);
    const VPoint at(local.h, local.v);
    hostedFrame->TrackMouse(at, false);
    if (VFrame* under = hostedFrame->FindClickableFrameAt(at, false))
      if (VCursor* cursor = TheCursor()) cursor->Set(under->GetCursorId());
  }
  (void)RunFrameEvent(kMouseMovedEvent);
}

bool VFormFrame::HandleKey(const VKeySwitch& key) {
  // The answer of the key chain is dropped, so the caller gets false even when the hosted tree
  // used the key.
  if (hostedFrame != nullptr) (void)VFrame::DispatchKeyChain(hostedFrame, key);
  return false;
}

void VFormFrame::GotFocus(SInt32) {
  if (hostedFrame != nullptr) hostedFrame->BecomeTarget();
  // This replaces whatever context was pending. The frame-only kind keeps the sub-objects out of
  // the focus event, and kFrameOwnEvent lets the event number passed to RunFrameEvent stand.
  SetScriptContext(new VFrameScriptContext(kFrameOwnEvent, kScriptFrameOnly, 0, nullptr));
  (void)RunFrameEvent(kGettingFocusEvent);
  needsRedraw = true;
}

bool VFormFrame::LostFocus(bool raise) {
  const UInt8 saved = raiseEvents;
  // With raise false, a flush set off while the frame resigns raises nothing. The earlier setting
  // is put back at the end, so calls can nest.
  raiseEvents = raise ? 1 : 0;
  if (hostedFrame != nullptr) hostedFrame->ResignTarget(nullptr);
  if (raise) {
    SetScriptContext(new VFrameScriptContext(kFrameOwnEvent, kScriptFrameOnly, 0, nullptr));
    (void)RunFrameEvent(kLosingFocusEvent);
  }
  needsRedraw = true;
  raiseEvents = saved;
  return true;
}

void VFormFrame::MoveResize(const Rect&, const Rect& newRect) {
  if (hostedFrame == nullptr || context == nullptr) return;
  // On a page that is not shown the hosted frame keeps its old place and size.
  if (!IsOnShownPage()) return;
  Rect r;
  context->MapFormRect(&r, newRect, -1);
  hostedFrame->MoveTo(r.left, r.top, true);
  hostedFrame->ResizeTo(r.right - r.left, r.bottom - r.top, true);
}

bool VFormFrame::HitTest(Point point, SInt32 row) {
  return VFormObject::HitTest(point, row) && hostedFrame != nullptr && hostedFrame->IsClickable();
}

bool VFormFrame::CanHaveFocus() { return hostedFrame != nullptr && hostedFrame->IsClickable(); }

bool VFormFrame::AcceptsFocus(SInt32) {
  if (hostedFrame == nullptr || context == nullptr) return false;
  // Only a saisierec context that allows entry can give the focus; another kind of context makes
  // the cast null and the answer false.
  auto* input = dynamic_cast<saisierec*>(context->GetInputFormContext());
  if (input == nullptr || input->entryAllowed == 0) return false;
  // A program dialog has no record of its own; an input form needs its
  // table's current one.
  const bool hasRecord =
      input->formDialog != nullptr ||
      (input->tableContext != nullptr && input->tableContext->GetCurrentRecord() != nullptr);
  return hasRecord && hostedFrame->CanBecomeTarget();
}

// MouseMoved already sets the cursor from the frame under the pointer.
void VFormFrame::AdjustCursor(Point) {}

void VFormFrame::OwnerWindowGoing(VFormWindow* window) {
  if (hostedFrame == nullptr || window == nullptr) return;
  // SetParent tells the window's focus manager that the frame leaves.
  if (hostedFrame->GetWindow() == window) hostedFrame->SetParent(nullptr);
}

void VFormFrame::PlaceFrame(VFrame* frame) {
  if (frame == nullptr) return;
  const Rect visible = GetClipRect();
  Rect r;
  // When the object lies wholly outside the visible area, the frame gets an empty rectangle at the
  // object's top-left. Otherwise it gets the overlap: an object from 50 to 150 in an area that
  // ends at 100 leaves a frame 50 wide.
  if (!SectRect(&visible, &windowRect, &r))
    r = Rect{windowRect.top, windowRect.left, windowRect.top, windowRect.left};
  frame->MoveTo(r.left, r.top, false);
  frame->ResizeTo(r.right - r.left, r.bottom - r.top, false);
}

void VFormFrame::DrawBorder() {
  // A look number of 0 means that the object has no border.
  if (ListBoxObjectRecord::lookNumber::Get(objectRecord) == 0) return;
  // Looks draw nothing until their library is wired.
  if (auto draw = FormLookServices().drawInterfaceRect)
    draw(ListBoxObjectRecord::lookHandler::Get(objectRecord), kListBoxFramePart, windowRect);
}

}  // namespace forms
