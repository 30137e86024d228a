// VFormGrid: building the view from its record, the frame's life in the
// form window, the content refresh with its queued operations, the form
// object operations that pass to the view, and the view's owner interface.
// The operations over designated items are in VFormGridItems.cpp, dragging
// in VFormGridDrag.cpp.
#include "forms/listbox/form/ui/VFormGrid.h"

#include <algorithm>
#include <cstring>

#include "forms/entry/ui/VFormFrame.h"
#include "forms/listbox/VGridData.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VGridAsyncOperation.h"
#include "forms/listbox/form/ui/VGridColumnScriptRef.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VLong.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPoint.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VDragDropProperties.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"

namespace forms {

namespace {

constexpr SInt32 kEditedEvent = 45;
constexpr SInt16 kFocusMargin = 5;
// The list box's frame in the look (the form frame's category).
constexpr SInt32 kListBoxFramePart = 8;
constexpr SInt32 kInterprocessGridScope = 2;

// A name of at most 31 characters from a string.
void ToShortName(const VString& text, Str255 out) {
  text.ToPString(out, 31, kCharSetMacRoman);
  if (out[0] > 31) out[0] = 31;
}

}  // namespace

VFormGrid::VFormGrid(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormFrame(context, objectRecord, page) {
  BuildView();
}

VFormGrid::~VFormGrid() {
  // Queued work never runs on a list box that is going.
  pendingOperations.reset();
  delete dragState;
  dragState = nullptr;
  if (auto* properties = static_cast<VDragDropProperties*>(
          ListBoxObjectRecord::dragProperties::Get(objectRecord))) {
    ListBoxObjectRecord::dragProperties::Set(objectRecord, nullptr);
    ForgetFormSlotObject(properties);
    delete properties;
  }
  // The view goes here, while its owner is whole: an open cell edit is
  // closed without writing (its form is closing), and nothing it does on
  // its way out reaches a half-destroyed owner.
  // The view stays in the window's tree until it is deleted, so that its
  // frames' leaving reaches the window's focus manager.
  if (VFormGridView* view = GetView()) {
    SInt32 column = 0, row = 0;
    if (view->GetEditCell(&column, &row)) (void)view->StopCellEdit(column, false);
  }
  AdoptHostedFrame(nullptr);
}

VFormObject* MakeFormGrid(VFormContext* context, Handle record, SInt32 page) {
  return new VFormGrid(context, record, page);
}

VFormGridView* VFormGrid::GetView() const { return dynamic_cast<VFormGridView*>(hostedFrame); }

// ---- Building.

void VFormGrid::BuildView() {
  if (hostedFrame != nullptr) return;
  // A process without the framework (a form walked by a method before any
  // window can show it) gets a list box without a view: every operation
  // then does nothing, as for a view that failed.
  if (Framework().memoryMgr == nullptr) return;
  auto* view = new VFormGridView(nullptr, this);
  AdoptHostedFrame(view);
  view->SetOwnerDialect(ListBoxObjectRecord::dialect::Get(objectRecord));

  if (Handle settings = ListBoxObjectRecord::settings::GetHandle(objectRecord)) {
    // The stream locks the handle while open; the record keeps owning it.
    Handle block = settings;
    VHandleStream stream(&block);
    if (stream.DoOpenReading() == 0) {
      (void)view->ReadFromStream(&stream, 0);
      (void)stream.DoCloseReading();
    }
  }

  Str255 name;
  ListBoxObjectRecord::variableName::Get(objectRecord, name);
  name[0] = std::min<UInt8>(name[0], 31);
  VStr<31> variable;
  variable.FromPString(name);
  view->SetSelectionVariable(variable, ListBoxObjectRecord::scope::Get(objectRecord));

  ResolveVariableNames();

  const SInt32 count = view->GetColumnCount();
  for (SInt32 column = 1; column <= count; ++column) {
    const SInt16 id = view->GetColumnMethodId(column);
    if (id == 0) continue;
    VStr<255> columnName;
    view->GetColumnName(column, columnName);
    Str255 shortName;
    ToShortName(columnName, shortName);
    PointerRecord array{}, header{};
    const bool hasArray = view->GetColumnArrayPointer(column, &array);
    const bool hasHeader = view->GetHeaderVariablePointer(column, &header);
    UInt32 mask[2] = {0, 0};
    view->GetColumnEventMask(column, mask);
    AddSubObjectRef(new VGridColumnScriptRef(shortName, id, mask[0], mask[1],
                                             hasArray ? &array : nullptr,
                                             hasHeader ? &header : nullptr));
  }
  viewBuilt = 1;
}

void VFormGrid::ConvertNameForCompiledCode(Str255 name, SInt32 scope) {
  name[0] = std::min<UInt8>(name[0], 31);
  Str255 out = {0};
  ResolveObjectVariableName(name, out, scope == kInterprocessGridScope);
  std::memcpy(name, out, size_t(std::min<UInt8>(out[0], 31)) + 1);
  name[0] = std::min<UInt8>(out[0], 31);
}

void VFormGrid::ResolveVariableNames() {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  const auto resolve = [](const VString& text, SInt32 scope, Str255 out) {
    ToShortName(text, out);
    ConvertNameForCompiledCode(out, scope);
  };
  Str255 name;
  ListBoxObjectRecord::variableName::Get(objectRecord, name);
  ConvertNameForCompiledCode(name, ListBoxObjectRecord::scope::Get(objectRecord));
  view->SetSelectionVariableRef(name, name[0] + 1);

  const SInt32 count = view->GetColumnCount();
  VStr<255> text;
  for (SInt32 column = 1; column <= count; ++column) {
    view->GetColumnArrayName(column, text);
    resolve(text, view->GetColumnArrayScope(column), name);
    view->SetColumnArrayRef(column, name, name[0] + 1);
  }
  for (SInt32 column = 1; column <= count; ++column) {
    view->GetHeaderVariableName(column, text);
    resolve(text, view->GetHeaderVariableScope(column), name);
    view->SetHeaderVariableRef(column, name, name[0] + 1);
    if (view->GetHeaderPictureKind(column) != 1) continue;
    const SInt32 scope = view->GetHeaderPictureVariable(column, text);
    if (scope == kGridNoScope || text.GetLength() == 0) continue;
    resolve(text, scope, name);
    view->SetHeaderPictureVariableRef(column, name, name[0] + 1);
  }
  for (UInt8 which = 0; which < 3; ++which) {
    view->GetRowArrayName(which, text);
    if (text.GetLength() == 0) continue;
    resolve(text, view->GetRowArrayScope(which), name);
    view->SetRowArrayRef(which, name, name[0] + 1);
  }
}

void VFormGrid::QueueOperation(VGridAsyncOperation* operation) {
  if (pendingOperations == nullptr)
    pendingOperations = std::make_unique<std::vector<std::unique_ptr<VGridAsyncOperation>>>();
  if (operation != nullptr) pendingOperations->emplace_back(operation);
}

SInt32 VFormGrid::GetQueuedOperationCount() const {
  return pendingOperations != nullptr ? SInt32(pendingOperations->size()) : 0;
}

// ---- The frame in the form window.

void VFormGrid::AttachFrame() {
  VFormGridView* view = GetView();
  if (view == nullptr || context == nullptr) return;
  const Rect r = GetRectInWindow(-1);
  view->AttachToParent(context->GetOwnerFrame());
  view->MoveTo(r.left, r.top, true);
  view->ResizeTo(SInt32(r.right) - r.left, SInt32(r.bottom) - r.top, true);
  view->SetActive(true);
  (void)view->SyncWithArrays();
}

void VFormGrid::DetachFrame() {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  // Leaving through SetParent tells the window's focus manager, which must
  // not keep a frame that is no longer in its window.
  view->SetParent(nullptr);
  view->SetActive(false);
}

void VFormGrid::Attach(SInt32) { AttachFrame(); }

void VFormGrid::Detach(SInt32) { DetachFrame(); }

bool VFormGrid::RefreshContent(bool) {
  VFormGridView* view = GetView();
  bool changed = view != nullptr && view->SyncWithArrays();
  if (pendingOperations != nullptr) {
    // The queue is taken first: an operation that queues another leaves
    // it for the next refresh.
    auto queue = std::move(pendingOperations);
    for (auto& operation : *queue) changed = operation->Execute(view) || changed;
  }
  if (!changed) return false;
  Invalidate(false);
  return true;
}

void VFormGrid::DrawBorder() {
  VFormGridView* view = GetView();
  if (view == nullptr || !view->IsHeaderRowShown() ||
      ListBoxObjectRecord::lookNumber::Get(objectRecord) != kListBoxSpecialBorder ||
      IsFocusedObject()) {
    VFormFrame::DrawBorder();
    return;
  }
  auto draw = FormLookServices().drawInterfaceRect;
  if (draw == nullptr) return;
  // The header row's top edge is the border's: nothing of the frame may
  // show above the object, so the clip is narrowed to the object widened
  // left, right and downwards only.
  RgnHandle saved = NewRgn();
  RgnHandle narrowed = NewRgn();
  if (saved != nullptr && narrowed != nullptr) {
    GetClip(saved);
    const Rect widened = {windowRect.top, SInt16(windowRect.left - 2),
                          SInt16(windowRect.bottom + 2), SInt16(windowRect.right + 2)};
    RectRgn(narrowed, &widened);
    SectRgn(saved, narrowed, narrowed);
    SetClip(narrowed);
    draw(ListBoxObjectRecord::lookHandler::Get(objectRecord), kListBoxFramePart, windowRect);
    SetClip(saved);
  }
  if (narrowed != nullptr) DisposeRgn(narrowed);
  if (saved != nullptr) DisposeRgn(saved);
}

// ---- Form object operations.

Rect VFormGrid::GetOuterBounds(bool withFocusFrame) {
  const Rect own = VFormObject::GetOuterBounds(withFocusFrame);
  Rect drawing = GetRectInWindow(-1);
  if (withFocusFrame || IsFocusedObject()) InsetRect(&drawing, -kFocusMargin, -kFocusMargin);
  Rect both;
  UnionRect(&own, &drawing, &both);
  return both;
}

void VFormGrid::GetDataSource(PointerRecord& out) {
  if (VFormGridView* view = GetView(); view != nullptr && view->GetEditedColumnPointer(&out))
    return;
  VFormFrame::GetDataSource(out);
}

void VFormGrid::GetEditMenuState(FormEditMenuState& out) {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  EditCommandState state;
  state.cut = out.canCut;
  state.copy = out.canCopy;
  state.paste = out.canPaste;
  state.clear = out.canClear;
  state.selectAll = out.canSelectAll;
  view->GetEditCommandState(&state);
  out.canCut = state.cut != 0;
  out.canCopy = state.copy != 0;
  out.canPaste = state.paste != 0;
  out.canClear = state.clear != 0;
  out.canSelectAll = state.selectAll != 0;
}

void VFormGrid::ShowHelpTip(Point point, SInt32) {
  if (VFormGridView* view = GetView())
    view->ShowHeaderTip(VPoint(point.h - windowRect.left, point.v - windowRect.top));
}

void VFormGrid::Cut() {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  view->CutText();
  (void)RunObjectEvent(kEditedEvent, 0);
}

void VFormGrid::Copy() {
  if (VFormGridView* view = GetView()) view->CopyText();
}

void VFormGrid::Paste() {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  view->PasteText();
  (void)RunObjectEvent(kEditedEvent, 0);
}

void VFormGrid::Clear() {
  VFormGridView* view = GetView();
  if (view == nullptr) return;
  view->ClearText();
  (void)RunObjectEvent(kEditedEvent, 0);
}

void VFormGrid::SelectAll() {
  if (VFormGridView* view = GetView()) view->SelectAll();
}

VObject* VFormGrid::GetTextEditor() {
  VFormGridView* view = GetView();
  return view != nullptr ? view->GetActiveTextEditor() : nullptr;
}

void VFormGrid::SetDialect(SInt32 dialect) {
  if (VFormGridView* view = GetView()) view->SetEditorsTextEncoding(dialect);
}

void VFormGrid::SetFocusActive(bool active, bool force) {
  if (VFormGridView* view = GetView()) view->SetActiveState(active, force);
}

bool VFormGrid::ValidateEntry(bool) {
  if (VFormGridView* view = GetView()) (void)view->CommitCellEdit();
  return true;
}

void VFormGrid::ResetForRecord(bool) {
  if (VFormGridView* view = GetView()) view->EnsureVariables();
}

void VFormGrid::ReceiveValue(SInt32 code, VObject* value) {
  auto* number = dynamic_cast<VLong*>(value);
  if (code != 0 || number == nullptr) return;
  receivedValue = number->GetLong();
  delete value;
}

// ---- The view's owner.

SInt32 VFormGrid::RaiseGridEvent(SInt32 event, SInt32 column, const PointerRecord* pointer) {
  if (event < 0 || event > 255) return 0;
  // Events posted and still waiting go first, so the methods see the
  // events in the order the view gave them.
  RunPostedEvents();
  SInt16 id = 0;
  VFormGridView* view = GetView();
  if (view != nullptr && column > 0) id = view->GetColumnMethodId(column);
  const UInt8 kind = id != 0 ? kScriptOneSubObject : kScriptFrameOnly;
  // An event raised from a method that an outer frame event runs: the
  // outer one's context is set aside, not deleted, and back once this one
  // is over, so the outer event goes on with its own sub-objects.
  VFrameScriptContext* outer = nullptr;
  if (scriptContext != nullptr && scriptContext->claimed) {
    outer = scriptContext;
    scriptContext = nullptr;
  }
  SetScriptContext(new VFrameScriptContext(UInt8(event), kind, id, pointer));
  const SInt32 answer = RunFrameEvent(event);
  if (outer != nullptr) SetScriptContext(outer);
  return answer;
}

void VFormGrid::PostGridEvent(SInt32 event, SInt32 column) {
  if (event < 0 || event > 255) return;
  postedEvents.emplace_back(event, column);
}

void VFormGrid::FlushFrameEvents() {
  VFormFrame::FlushFrameEvents();
  RunPostedEvents();
}

void VFormGrid::RunPostedEvents() {
  // Inside a frame event the posts wait for its end; a flush already
  // under way takes them in order.
  if (runningPosts || !RaisesEvents()) return;
  if (scriptContext != nullptr && scriptContext->claimed) return;
  runningPosts = true;
  while (!postedEvents.empty()) {
    const auto [event, column] = postedEvents.front();
    postedEvents.erase(postedEvents.begin());
    PointerRecord pointer{};
    VFormGridView* view = GetView();
    const bool withPointer =
        view != nullptr && column > 0 && view->GetColumnArrayPointer(column, &pointer);
    (void)RaiseGridEvent(event, column, withPointer ? &pointer : nullptr);
  }
  runningPosts = false;
}

bool VFormGrid::IsGridCurrentObject() const { return IsFocusedObject(); }

bool VFormGrid::IsGridWindowActive() const {
  return context == nullptr || context->IsOwnerWindowActive();
}

void VFormGrid::GetGridVisibleRect(VRect& out) {
  const Rect clip = GetClipRect();
  Rect r;
  if (!SectRect(&clip, &windowRect, &r)) r = Rect{0, 0, 0, 0};
  out = VRect(r.left, r.top, SInt32(r.right) - r.left, SInt32(r.bottom) - r.top);
}

void VFormGrid::InvalidateGridObject() { Invalidate(true); }

void VFormGrid::RefreshGridMenus() {
  if (context != nullptr) context->MarkControlsDirty();
}

SInt32 VFormGrid::GetGridTextEncoding() const {
  return ListBoxObjectRecord::dialect::Get(objectRecord);
}

}  // namespace forms
