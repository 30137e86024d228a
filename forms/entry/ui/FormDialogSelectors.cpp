#include "forms/entry/ui/FormDialogSelectors.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/structure/TableStructureList.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/FormSizing.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"
#include "language/core/ArrayStorage.h"
#include "language/core/DialogVariables.h"
#include "language/core/EditorServices.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/MultiArraySort.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessTable.h"
#include "shell/ui/WindowList.h"

namespace forms {
namespace {

// Variable and object names: the toolkit's names hold 31 characters.
constexpr size_t kNameLimit = 31;
// The longest element text 218 answers.
constexpr SInt16 kArrayElementTextLimit = 79;
// Texts answered in the block's text area.
constexpr SInt16 kAnsweredTextLimit = 247;
// 224 and 225 with this in value4 list the structure the process shows.
constexpr SInt32 kShownStructure = 911;

// What the selectors keep with a dialog besides its record: the caller's
// user value, the routines it handed in, how 425 ended it, and the context
// frames 215 pushed for it.
struct SelectorDialog {
  bool made = false;  // by 200, 449 or 201
  void* userAddress = nullptr;
  SInt32 userNumber = 0;
  HostObjectEventProc stepCallback = nullptr;
  HostModelessEventProc modeless = nullptr;
  SInt16 resultKind = 0;
  std::vector<FormDialogContextFrame*> frames;
};
std::map<FormDialogRecord*, SelectorDialog>& Dialogs() {
  static std::map<FormDialogRecord*, SelectorDialog> dialogs;
  return dialogs;
}

FormDialogRecord* Live(void* reference) {
  auto* record = static_cast<FormDialogRecord*>(reference);
  if (record == nullptr) return nullptr;
  const auto found = Dialogs().find(record);
  if (found != Dialogs().end() && found->second.made) return record;
  return IsOpenFormDialog(record) ? record : nullptr;
}

// The dialog of value1, or -1 in the block.
FormDialogRecord* Target(HostParamBlock* b) {
  FormDialogRecord* record = Live(b->longAddresses[0]);
  if (record == nullptr) b->error = -1;
  return record;
}

void Forget(FormDialogRecord* record) {
  const auto found = Dialogs().find(record);
  if (found == Dialogs().end()) return;
  for (FormDialogContextFrame* frame : found->second.frames) delete frame;
  Dialogs().erase(found);
}

// The routine handed in is a native function only when its kind says so;
// anything else would need generated code, which is never made.
bool NativeRoutine(SInt32 selector, const void* routine, SInt32 kind) {
  if (routine == nullptr || kind == kNativeRoutineKind) return true;
  platform::Logf(platform::LogLevel::kWarning,
                 "form dialog selector %d: a routine of kind 0x%08X is not native; it is not "
                 "called",
                 int(selector), unsigned(UInt32(kind)));
  return false;
}

void ToPascal(const std::string& text, size_t limit, Str255 out) {
  const size_t length = std::min(text.size(), limit);
  out[0] = UInt8(length);
  if (length != 0) std::memcpy(out + 1, text.data(), length);
}

// The variable or object name of the block.
void BlockName(const HostParamBlock* b, Str255 out) { ToPascal(HostBlockName(b), kNameLimit, out); }

// The form name at +10: zero-terminated within its 32 bytes.
std::string FormNameOf(const HostParamBlock* b) {
  const char* text = reinterpret_cast<const char*>(b->text);
  return std::string(text, strnlen(text, kNameLimit));
}

// A window title: the program's callers pass it length-prefixed in `name`,
// outside callers zero-terminated at +310.
void TitleOf(const HostParamBlock* b, Str255 out) {
  if (b->internalCall != 0) {
    const size_t length = std::min<size_t>(b->name[0], sizeof b->name - 1);
    out[0] = UInt8(length);
    if (length != 0) std::memcpy(out + 1, b->name + 1, length);
    return;
  }
  ToPascal(HostBlockName(b), 80, out);
}

// The object that ended a step: length-prefixed in `name` for the program's
// callers, zero-terminated at +310 for the others.
void WriteObjectName(HostParamBlock* b, ConstStr255Param name) {
  const size_t length = name != nullptr ? name[0] : 0;
  if (b->internalCall != 0) {
    std::memset(b->name, 0, sizeof b->name);
    b->name[0] = UInt8(length);
    if (length != 0) std::memcpy(b->name + 1, name + 1, length);
    return;
  }
  std::memset(b->text2, 0, sizeof b->text2);
  const size_t cut = std::min(length, sizeof b->text2 - 2);
  if (cut != 0) std::memcpy(b->text2, name + 1, cut);
}

// A length-prefixed text of the block's text area.
void BlockText(const HostParamBlock* b, Str255 out) {
  std::memcpy(out, b->text, size_t(b->text[0]) + 1);
}
void WriteText(HostParamBlock* b, ConstStr255Param text, SInt16 limit) {
  const UInt8 length = std::min<UInt8>(text[0], UInt8(limit));
  b->text[0] = length;
  if (length != 0) std::memcpy(b->text + 1, text + 1, length);
}

SInt32 Low32(intptr_t value) { return SInt32(UInt32(uintptr_t(value))); }

// ---- The dialog's callbacks, through the routines the caller handed in.

void StepCallback(FormDialogRecord* dialog, EventRecord* event, ConstStr255Param objectName,
                  SInt32 eventCode, SInt32 /*flag*/) {
  const auto found = Dialogs().find(dialog);
  if (found == Dialogs().end() || found->second.stepCallback == nullptr) return;
  found->second.stepCallback(dialog, event, objectName, SInt16(eventCode));
}

SInt32 ModelessCallback(FormDialogRecord* dialog, EventRecord* event, WindowRef /*window*/) {
  const auto found = Dialogs().find(dialog);
  if (found == Dialogs().end() || found->second.modeless == nullptr) return 0;
  return found->second.modeless(dialog, event) ? 1 : 0;
}

// ---- Dialog records.

void NewRecord(HostParamBlock* b, bool ownVariables) {
  FormDialogRecord* record = NewFormDialog(ownVariables);
  Dialogs()[record].made = true;
  b->longAddresses[0] = record;
}

void Dispose(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  const bool made = Dialogs()[record].made;
  Forget(record);
  if (made) DisposeFormDialog(record, false);
}

void Open(HostParamBlock* b) {
  void* const shared = b->longAddresses[3];
  FormDialogRecord* existing = nullptr;
  if (shared != nullptr) {
    existing = Live(shared);
    if (existing == nullptr) {
      b->longAddresses[0] = nullptr;
      b->error = -1;
      return;
    }
  }
  b->longAddresses[0] = nullptr;
  const std::string form = FormNameOf(b);
  Str255 title;
  TitleOf(b, title);
  const Rect* given = static_cast<const Rect*>(b->longAddresses[1]);
  const Rect bounds = given != nullptr ? *given : ZeroRect;
  const UInt8 keepHidden = Low32(b->pointer) == kOpenHiddenMarker && b->byte9 != 0 ? 1 : 0;
  FormDialogRecord* record =
      OpenFormDialogByName(form.c_str(), title, &bounds, b->shortArgument, SInt16(b->longs[2]),
                           b->byte8, existing, keepHidden);
  if (record == nullptr) return;
  if (!record->formContext->HasForm()) {
    if (record != existing) DisposeFormDialog(record, false);
    return;
  }
  Dialogs()[record].made = true;
  b->longAddresses[0] = record;
}

void Window(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) b->longAddresses[1] = record->formContext->windowRef;
}

void DialogOfWindow(HostParamBlock* b) {
  const auto window = static_cast<WindowRef>(b->longAddresses[1]);
  b->longAddresses[0] = nullptr;
  if (window == nullptr) return;
  if (FormDialogRecord* listed = FindFormDialogByWindow(window)) {
    b->longAddresses[0] = listed;
    return;
  }
  for (const auto& [record, state] : Dialogs())
    if (state.made && record->formContext != nullptr && record->formContext->windowRef == window) {
      b->longAddresses[0] = record;
      return;
    }
}

void SetUserValue(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) {
    SelectorDialog& state = Dialogs()[record];
    state.userAddress = b->longAddresses[1];
    state.userNumber = b->longs[1];
  }
}

void GetUserValue(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) {
    const SelectorDialog& state = Dialogs()[record];
    b->longAddresses[1] = state.userAddress;
    b->longs[1] = state.userNumber;
  }
}

void CloseWindow(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) CloseFormDialogWindow(record);
}

// 359 and 448: the window's place remembered for the form, the dialog out
// of the open list, its window and menu bar gone.
void CloseProgramDialog(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  SaveFormDialogWindowRect(record, nullptr);
  if (IsOpenFormDialog(record)) UnregisterFormDialog(record);
  CloseFormDialogWindow(record);
  Dialogs()[record].modeless = nullptr;
}

void RegisterModeless(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  Dialogs()[record].modeless = reinterpret_cast<HostModelessEventProc>(b->longAddresses[1]);
  RegisterFormDialog(record, ModelessCallback);
  if (WindowRef window = record->formContext->windowRef)
    shell::SetWindowProcess(window, shell::GetCurrentProcessNumber());
}

void ModalStep(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  void* const routine = b->longAddresses[1];
  if (!NativeRoutine(203, routine, b->longs[2])) {
    // The caller's loop ends: the dialog is reported cancelled and finished.
    b->error = -2;
    b->byte8 = 1;
    b->byte9 = 1;
    WriteObjectName(b, nullptr);
    return;
  }
  Dialogs()[record].stepCallback = reinterpret_cast<HostObjectEventProc>(routine);
  Str31 name = {0};
  UInt8 cancelled = 0;
  const bool finished =
      RunFormDialog(record, name, &cancelled, routine != nullptr ? StepCallback : nullptr);
  if (Live(record) != nullptr) Dialogs()[record].stepCallback = nullptr;
  WriteObjectName(b, name);
  b->byte8 = cancelled;
  b->byte9 = finished ? 1 : 0;
}

void ModelessEvent(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  auto* event = static_cast<EventRecord*>(b->longAddresses[2]);
  if (event == nullptr) {
    b->error = -2;
    return;
  }
  void* const routine = b->longAddresses[1];
  Dialogs()[record].stepCallback = reinterpret_cast<HostObjectEventProc>(routine);
  Str31 name = {0};
  UInt8 done = 0;
  const bool handled = HandleFormDialogEvent(record, event, name, &done,
                                             routine != nullptr ? StepCallback : nullptr);
  if (Live(record) == nullptr) return;
  Dialogs()[record].stepCallback = nullptr;
  saisierec* context = record->formContext;
  const bool alive = context != nullptr && IsInputContextAlive(context);
  b->pointer = handled ? 1 : 0;
  b->shortArgument = done;
  WriteObjectName(b, name);
  b->byte8 = alive ? context->closeRequested : 1;
  b->byte9 = alive ? context->cancelled : 1;
}

void DispatchToDialogs(HostParamBlock* b) {
  auto* event = static_cast<EventRecord*>(b->handleOrPtr);
  if (event == nullptr) {
    b->error = -2;
    return;
  }
  // The answer says whether a dialog took it, as the task loops read it;
  // value2 keeps it too.
  b->answer = DispatchFormDialogEvent(event, b->longs[0] & 0xFF) != 0 ? 1 : 0;
  b->longs[1] = b->answer;
}

// 425: the dialog (or its form context) in `handle`; value1 non-zero
// accepts.
void EndDialog(HostParamBlock* b) {
  FormDialogRecord* record = Live(b->handleOrPtr);
  if (record == nullptr) {
    for (const auto& [r, state] : Dialogs())
      if (state.made && r->formContext == b->handleOrPtr) record = r;
  }
  if (record == nullptr || record->formContext == nullptr) {
    b->error = -1;
    return;
  }
  saisierec* context = record->formContext;
  const bool accepted = b->longs[0] != 0;
  context->closeRequested = 1;
  context->cancelled = accepted ? 0 : 1;
  Dialogs()[record].resultKind = accepted ? 1 : 2;
  Str255 ended;
  ToPascal(kFormDialogEndedName, kNameLimit, ended);
  std::memcpy(context->dialogObjectName, ended, size_t(ended[0]) + 1);
}

void Enter(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) EnterFormDialog(record);
}
void Leave(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) LeaveFormDialog(record);
}

void GotoPage(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) GotoFormDialogPage(record, SInt16(b->longs[1]));
}
void CurrentPage(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b)) b->longs[1] = GetFormDialogPage(record);
}

// 409 on a dialog: its form's timer, the period in ticks (0 stops it)
// counted from the start tick given, or from now.
void Timer(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr || record->formContext == nullptr) return;
  saisierec* context = record->formContext;
  context->timerPeriod = b->longs[1];
  if (b->longs[1] != 0)
    context->lastTimerTick = b->longs[2] != 0 ? b->longs[2] : SInt32(TickCount());
}

// 214: byte 8 1 when the length-prefixed `text` names what the block's
// variable name names, by the variable-name comparison (whole names, up to
// 255 bytes, both ways).
void CompareNames(HostParamBlock* b) {
  Str255 text, name;
  BlockText(b, text);
  ToPascal(HostBlockName(b), 255, name);
  b->byte8 = CompareVariableNames(text, name) == kCompareEqual ? 1 : 0;
}

void PushContext(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  auto* frame = new FormDialogContextFrame;
  PushFormDialogContext(record, frame);
  Dialogs()[record].frames.push_back(frame);
  b->longAddresses[1] = frame;
}

// Only the frame 215 pushed last for the dialog: a frame out of order would
// restore a state that is no longer the one before it.
void PopContext(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  std::vector<FormDialogContextFrame*>& frames = Dialogs()[record].frames;
  auto* frame = static_cast<FormDialogContextFrame*>(b->longAddresses[1]);
  if (frames.empty() || frames.back() != frame) {
    b->error = -2;
    return;
  }
  frames.pop_back();
  PopFormDialogContext(record, frame);
  delete frame;
}

// ---- Objects of the dialog's form by name.

Handle ObjectNamed(FormDialogRecord* record, const HostParamBlock* b) {
  if (record->formContext == nullptr || record->formContext->form == nullptr) return nullptr;
  Str255 name;
  BlockName(b, name);
  return name[0] != 0 ? FindObjectByName(record->formContext->form, name) : nullptr;
}

// 222: the object's rectangle into the caller's.
void ObjectRect(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  auto* out = static_cast<Rect*>(b->longAddresses[1]);
  if (record == nullptr || out == nullptr) return;
  Str255 name;
  BlockName(b, name);
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  GetFormDialogObjectRect(record, text.c_str(), out);
}

// 244: the object's rectangle joins the window's pending update.
void RedrawObject(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  Handle object = ObjectNamed(record, b);
  WindowRef window = record->formContext != nullptr ? record->formContext->windowRef : nullptr;
  if (object == nullptr || window == nullptr) return;
  const Rect bounds = FormObjectRecord::GetRect(object);
  InvalWindowRect(window, &bounds);
}

void FocusObject(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  Str255 name;
  BlockName(b, name);
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  FocusFormDialogObject(record, text.c_str());
}

// ---- Arrays of a variable table: the dialog's of value1, or the running
// process's current table when value1 is empty.

class TableScope {
 public:
  explicit TableScope(HostParamBlock* b) {
    if (b->longAddresses[0] == nullptr) {
      table_ = ProcessVariableTable();
      return;
    }
    record_ = Target(b);
    if (record_ == nullptr) return;
    PushFormDialogContext(record_, &frame_);
    table_ = record_->variables;
  }
  ~TableScope() {
    if (record_ != nullptr) PopFormDialogContext(record_, &frame_);
  }
  TableScope(const TableScope&) = delete;
  TableScope& operator=(const TableScope&) = delete;
  VQ7Variables* table() const { return table_; }

 private:
  FormDialogRecord* record_ = nullptr;
  FormDialogContextFrame frame_;
  VQ7Variables* table_ = nullptr;
};

using TableOperation = void (*)(HostParamBlock* b, VQ7Variables* table, ConstStr255Param name);

template <TableOperation Operation>
void InTable(HostParamBlock* b) {
  TableScope scope(b);
  if (scope.table() == nullptr) return;
  Str255 name;
  BlockName(b, name);
  Operation(b, scope.table(), name);
}

// The variable's value read shallow (it stays the table's).
bool ReadVariable(VQ7Variables* table, ConstStr255Param name, LangValue* value) {
  return table->GetValue(name, value, nullptr, nullptr, nullptr);
}

SInt16 Position(SInt32 value) { return SInt16(std::clamp<SInt32>(value, -32768, 32767)); }

void LongintArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) {
  ResetDialogLongintArray(t, n);
}
void RealArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) { ResetDialogRealArray(t, n); }
void PictureArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) {
  ResetDialogPictureArray(t, n);
}
void DateArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) { ResetDialogDateArray(t, n); }
void BooleanArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) {
  ResetDialogBooleanArray(t, n);
}
void TextArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) {
  CreateTextArrayVariable(t, n);
}
void StringArray(HostParamBlock*, VQ7Variables* t, ConstStr255Param n) {
  ResetDialogStringArray(t, n, kAlphaMaxLength);
}
void TableNames(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  FillTableNamesArray(t, n, b->longs[3] == kShownStructure);
}
// 225: the excluded field types come as 235's do, a zero-terminated string
// at value2 (or none).
void FieldNames(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  const SInt16 number = b->tableNumber;
  // A table number outside a byte names no table (the routine takes a byte).
  FillFieldNamesArray(t, n, number >= 1 && number <= 255 ? UInt8(number) : UInt8(0),
                      b->longs[3] == kShownStructure,
                      static_cast<const char*>(b->longAddresses[1]));
}
// 241: the text block is read up to the length given and never past the
// handle's end.
void TextLines(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  auto source = static_cast<Handle>(b->handleOrPtr);
  if (source == nullptr) return;
  const Size length = std::clamp<Size>(b->longs[1], 0, GetHandleSize(source));
  Handle copy = NewHandle(length);
  if (copy == nullptr) {
    b->error = -108;
    return;
  }
  if (length != 0) std::memcpy(*copy, *source, size_t(length));
  FillTextArrayFromText(t, n, copy, 0);
  DisposeHandle(copy);
}
// Element 0 is no place to set here: it appends, as one past the end does.
void SetNumberElement(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SetDialogNumberElement(t, n, b->longs[1] == 0 ? SInt16(-1) : Position(b->longs[1]), b->longs[2]);
}
void SetRealElement(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SetDialogRealElement(t, n, Position(b->longs[1]), b->real.value);
}
void SetTextElement(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  Str255 text;
  BlockText(b, text);
  SetTextArrayVariableElement(t, n, Position(b->longs[1]), text);
}
void SetTextFromHandle(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SetTextArrayVariableElementFromHandle(t, n, Position(b->longs[1]),
                                        static_cast<Handle>(b->handleOrPtr));
}
void SetPicture(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SetDialogPictureElement(t, n, Position(b->longs[1]), static_cast<Handle>(b->handleOrPtr));
}
void AppendPictures(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  const auto* ids = static_cast<const SInt16*>(b->handleOrPtr);
  const SInt32 count = b->longs[1];
  if (ids == nullptr || count <= 0) return;
  AppendDialogPictureResources(t, n, Position(count), ids);
}
void SetDateElement(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SetDialogDateElement(t, n, Position(b->longs[1]), b->date.day, b->date.month, b->date.year);
}
void SetBoolean(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SetDialogBooleanElement(t, n, Position(b->longs[1]), b->byteArgument3 != 0);
}
void DeleteElements(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  DeleteDialogArrayElements(t, n, Position(b->longs[1]), b->longs[2]);
}
void HasVariable(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  SInt32 position = 0;
  b->byte8 = n[0] != 0 && t->Find(n, &position) ? 1 : 0;
}

void ArraySize(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  LangValue value;
  b->longs[1] = ReadVariable(t, n, &value) && IsArrayType(value.type) ? value.array.count : -1;
}
void ElementReal(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  LangValue value;
  b->real.value = ReadVariable(t, n, &value) ? GetArrayElementAsReal(&value, b->longs[1]) : 0.0;
}
void ElementText(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  Str255 text = {0};
  LangValue value;
  if (ReadVariable(t, n, &value)) {
    if (value.type == kStringArrayType)
      GetStringArrayElement(&value, b->longs[1], text, kArrayElementTextLimit);
    else
      GetTextArrayElement(&value, b->longs[1], text, kArrayElementTextLimit);
  }
  WriteText(b, text, kArrayElementTextLimit);
}
void ElementLongint(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  LangValue value;
  b->longs[2] = ReadVariable(t, n, &value) ? GetLongintArrayElement(&value, b->longs[1]) : 0;
}
void ElementBoolean(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  LangValue value;
  b->longs[2] = ReadVariable(t, n, &value) ? GetBooleanArrayElement(&value, b->longs[1]) : 0;
}
void ElementTextIntoHandle(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  auto handle = static_cast<Handle>(b->handleOrPtr);
  LangValue value;
  if (handle == nullptr || !ReadVariable(t, n, &value)) return;
  GetTextArrayElementHandle(&value, b->longs[1], handle);
}

// ---- Plain variables and objects by name, through the dialog's own
// operations (FormDialogVariables.h).

using DialogOperation = void (*)(HostParamBlock* b, FormDialogRecord* d, const char* name);

template <DialogOperation Operation>
void ByName(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  Str255 name;
  BlockName(b, name);
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  Operation(b, record, text.c_str());
}

void GetLong(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  b->pointer = GetFormDialogLong(d, n);
}
void SetLong(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogLong(d, n, Low32(b->pointer));
}
void GetReal(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  double real = 0.0;
  if (!GetFormDialogReal(d, n, &real)) real = 0.0;
  b->real.value = real;
}
void SetReal(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogReal(d, n, b->real.value);
}
void GetText(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  Str255 text = {0};
  GetFormDialogText(d, n, text);
  WriteText(b, text, 255);
}
void SetText(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  Str255 text;
  BlockText(b, text);
  SetFormDialogText(d, n, text);
}
void SetDate(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogDate(d, n, b->date.day, b->date.month, b->date.year);
}
void GetDate(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SInt16 day = 0, month = 0, year = 0;
  GetFormDialogDate(d, n, &day, &month, &year);
  b->date.day = day;
  b->date.month = month;
  b->date.year = year;
}
void GetTime(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  b->pointer = GetFormDialogTime(d, n);
}
void SetTime(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogTime(d, n, Low32(b->pointer));
}
void SetTextHandle(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogTextHandle(d, n, static_cast<Handle>(b->handleOrPtr));
}
void GetTextHandle(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  b->handleOrPtr = GetFormDialogTextHandle(d, n);
}
void SetPictureValue(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogPicture(d, n, static_cast<Handle>(b->handleOrPtr));
}
void VariableFlag(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  (void)SetFormDialogVariableFlag(d, n, b->byte8);
}
void ShowVariable(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  ShowFormDialogVariable(d, n, b->longs[1] != 0 ? 1 : 0);
}
void ShowObject(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  ShowFormDialogObject(d, n, b->longs[1] != 0 ? 1 : 0);
}
void EnableVariable(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  EnableFormDialogVariable(d, n, b->byte8);
}
void Ignore(HostParamBlock*, FormDialogRecord* d, const char* n) { IgnoreFormDialogRequest(d, n); }
void ObjectTitle(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  Str255 title;
  BlockText(b, title);
  SetFormDialogObjectTitle(d, n, b->byte8, title);
}

// 223: a text array filled from a resource of the dialog's file chain.
void FillFromResource(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  const SInt16 id = SInt16(b->longs[2]);
  switch (UInt32(b->longs[1])) {
    case 'MENU': FillTextArrayFromMenu(t, n, id); break;
    case 'STR#': FillTextArrayFromStringList(t, n, id); break;
    case 'TXT#': FillTextArrayFromTextList(t, n, id); break;
    default: break;
  }
}

// 221: the object's area procedure. It is taken only as a native function,
// registered with the plug-in area gate, and the number variable named
// after the object with "#" appended gets its registry id (never the
// address: a method may write any number there, and only a registered
// procedure is ever called).
void ObjectHandler(HostParamBlock* b) {
  if (!NativeRoutine(221, reinterpret_cast<const void*>(b->pointer), b->longs[2])) {
    b->error = -2;
    return;
  }
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  Str255 name;
  BlockName(b, name);
  if (name[0] == 0) return;
  name[0] = UInt8(std::min<size_t>(name[0], kNameLimit - 1));
  name[++name[0]] = '#';
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  const auto procedure = reinterpret_cast<HostAreaEventProc>(b->pointer);
  SetFormDialogLong(record, text.c_str(), RegisterAreaProcedure(procedure));
}

// ---- Searches in arrays (the start index below 1 counts as 1).

void FindNumber(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  LangValue value;
  const SInt32 number = Low32(b->pointer);
  b->longs[1] = ReadVariable(t, n, &value) ? FindArrayElement(&value, number, b->longs[1]) : -1;
}
void FindReal(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  LangValue value;
  b->longs[1] =
      ReadVariable(t, n, &value) ? FindRealArrayElement(&value, b->real.value, b->longs[1]) : -1;
}
void FindText(HostParamBlock* b, VQ7Variables* t, ConstStr255Param n) {
  Str255 text;
  BlockText(b, text);
  LangValue value;
  b->longs[1] = ReadVariable(t, n, &value) ? FindTextArrayElement(&value, text, b->longs[1]) : -1;
}

// ---- Hierarchical lists held by dialog variables: the variable's longint
// is the list's reference for methods, read inside the dialog's context. A
// number that names no live list (HListForReference) is never taken for a
// list: 517 then answers 0 rows, the others do nothing.
//
// A structure list (235, 238, 263): one top-level item per table, its key
// kStructureTableItem and its data and reference the structure's table
// number; under it, when fields are listed, one item per field, its key,
// data and reference the structure's field number. With value4 911 the
// block's numbers are positions in the process's substitute list (its
// registered tables and their fields), converted at each call.

constexpr SInt16 kStructureTableItem = 500;

HListRecord* VariableList(FormDialogRecord* d, const char* n) {
  return HListForReference(GetFormDialogLong(d, n));
}

void ListRows(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  HListRecord* list = VariableList(d, n);
  if (list != nullptr) (void)UpdateHListIfDirty(list);
  b->longs[1] = list != nullptr ? list->rowCount : 0;
}
void ListSelectedRow(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  HListRecord* list = VariableList(d, n);
  if (list == nullptr) return;
  (void)UpdateHListIfDirty(list);
  b->longs[1] = list->selectedRow;
}
// The row is stored as given, its mark moved with it (multiple selection).
void SelectListRow(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  HListRecord* list = VariableList(d, n);
  if (list == nullptr) return;
  (void)UpdateHListIfDirty(list);
  const SInt32 before = list->selectedRow;
  list->selectedRow = b->longs[1];
  MoveHListSelectionMark(list, before, list->selectedRow);
}
// 236: the list goes with its items; a list in a block of its own (every
// list a method or 235 makes) is freed with its block.
void DisposeVariableList(HostParamBlock*, FormDialogRecord* d, const char* n) {
  HListRecord* list = VariableList(d, n);
  if (list == nullptr) return;
  if (list->ownedBlock != 0)
    FreeHList(list);
  else
    DisposeHList(list);
}

// The substitute position of a structure number, 0 when unregistered.
SInt16 PositionOf(const std::vector<ShownStructureName>& names, SInt16 number) {
  for (const ShownStructureName& e : names)
    if (e.number == number) return e.position;
  return 0;
}
// The structure number of a substitute position, 0 when none.
SInt16 NumberAt(const std::vector<ShownStructureName>& names, SInt16 position) {
  for (const ShownStructureName& e : names)
    if (e.position == position) return e.number;
  return 0;
}
// The structure's own numbers of a table and a field in the block's
// numbering; 0 for one that is not registered.
SInt16 TableNumberOfBlock(SInt16 table, bool shown) {
  return shown ? NumberAt(ShownTableNames(true), table) : table;
}
SInt16 FieldNumberOfBlock(SInt16 table, SInt16 field, bool shown) {
  if (!shown) return field;
  return table >= 1 && table <= 255 ? NumberAt(ShownFieldNames(UInt8(table), true, nullptr), field)
                                    : SInt16(0);
}

bool IsStructureTableItem(HListItemHandle item) {
  return item != nullptr && (**item).parent == nullptr && (**item).key == kStructureTableItem;
}

// 235: a new list each call (the caller disposes it, 236); the variable's
// earlier list, if any, is left to its owner.
void BuildStructureList(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  const bool shown = b->longs[3] == kShownStructure;
  const bool withFields = b->fieldNumber != 0;
  const auto* excluded = static_cast<const char*>(b->longAddresses[1]);
  std::vector<ShownStructureName> tables = ShownTableNames(shown);
  if (b->tableNumber != 0)
    std::erase_if(tables,
                  [b](const ShownStructureName& t) { return t.position != b->tableNumber; });
  if (b->longs[2] == 0)
    std::stable_sort(tables.begin(), tables.end(),
                     [](const ShownStructureName& x, const ShownStructureName& y) {
                       Str255 a, c;
                       ToPascal(x.name, 255, a);
                       ToPascal(y.name, 255, c);
                       return CompareVariableNames(a, c) == 2;
                     });
  HListRecord* list = NewHList(255);
  if (list == nullptr) {
    b->error = -108;
    return;
  }
  // Shown by a form's list object, not by a toolbox dialog's buttons.
  list->dialogMode = 0;
  auto append = [list](const std::string& name, SInt16 number, HListItemHandle* first,
                       HListItemHandle* last, SInt16 key) {
    Str255 text;
    ToPascal(name, 255, text);
    HListItemHandle item =
        AppendHListItem(list, text, key, 0, number, nullptr, false, false, 0, first, last);
    if (item != nullptr) (**item).reference = number;
    return item;
  };
  for (const ShownStructureName& t : tables) {
    std::vector<ShownStructureName> fields;
    if (withFields) {
      if (t.position < 1 || t.position > 255) continue;
      fields = ShownFieldNames(UInt8(t.position), shown, excluded);
      // Every field filtered out: the table goes too.
      if (fields.empty()) continue;
    }
    HListItemHandle item =
        append(t.name, t.number, &list->firstItem, &list->lastItem, kStructureTableItem);
    HListItemHandle last = nullptr;
    bool complete = item != nullptr;
    for (size_t i = 0; complete && i < fields.size(); ++i)
      complete = append(fields[i].name, fields[i].number, &(**item).firstChild, &last,
                        fields[i].number) != nullptr;
    if (!complete) {
      FreeHList(list);
      b->error = -108;
      return;
    }
  }
  (void)UpdateHListRows(list);
  SetFormDialogLong(d, n, HListReference(list));
}

// 238: the selected table and field, in the block's numbering.
void StructureSelection(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  b->tableNumber = 0;
  b->fieldNumber = 0;
  HListRecord* list = VariableList(d, n);
  if (list == nullptr) return;
  (void)UpdateHListIfDirty(list);
  HListItemHandle item = GetHListSelectedItem(list);
  if (item == nullptr) return;
  HListItemHandle table = IsStructureTableItem(item) ? item : (**item).parent;
  if (!IsStructureTableItem(table)) {
    b->tableNumber = -1;
    b->fieldNumber = (**item).key;
    b->handleOrPtr = reinterpret_cast<void*>(intptr_t((**item).reference));
    return;
  }
  const SInt16 tableNumber = SInt16((**table).data);
  const SInt16 fieldNumber = table == item ? SInt16(0) : SInt16((**item).data);
  if (b->longs[3] != kShownStructure) {
    b->tableNumber = tableNumber;
    b->fieldNumber = fieldNumber;
    return;
  }
  const SInt16 position = PositionOf(ShownTableNames(true), tableNumber);
  b->tableNumber = position;
  if (position != 0 && fieldNumber != 0)
    b->fieldNumber = PositionOf(ShownFieldNames(UInt8(position), true, nullptr), fieldNumber);
}

// 263: selects the table's item, or the field's under it, expanding the
// table when it was collapsed.
void SelectStructureItem(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  if (b->tableNumber <= 0) {
    b->error = 4001;
    return;
  }
  const bool shown = b->longs[3] == kShownStructure;
  const SInt16 tableNumber = TableNumberOfBlock(b->tableNumber, shown);
  if (tableNumber <= 0) {
    b->error = 4001;
    return;
  }
  HListRecord* list = VariableList(d, n);
  HListItemHandle item = list != nullptr ? list->firstItem : nullptr;
  while (item != nullptr && !((**item).key == kStructureTableItem && (**item).data == tableNumber))
    item = (**item).next;
  if (item != nullptr && b->fieldNumber != 0) {
    const SInt16 fieldNumber = FieldNumberOfBlock(b->tableNumber, b->fieldNumber, shown);
    HListItemHandle field = fieldNumber > 0 ? GetHListItemChildren(item) : nullptr;
    while (field != nullptr && (**field).data != fieldNumber) field = (**field).next;
    item = field;
  }
  if (item == nullptr || !SelectHListItem(list, item, false, -1)) b->error = 4003;
}

struct Served {
  SInt32 selector;
  void (*serve)(HostParamBlock*);
};
constexpr Served kSelectors[] = {
    // Dialog records, opening, steps and events.
    {200, [](HostParamBlock* b) { NewRecord(b, true); }},
    {449, [](HostParamBlock* b) { NewRecord(b, false); }},
    {202, Dispose},
    {336, Dispose},
    {201, Open},
    {262, Window},
    {261, DialogOfWindow},
    {258, SetUserValue},
    {259, GetUserValue},
    {363, CloseWindow},
    {359, CloseProgramDialog},
    {448, CloseProgramDialog},
    {358, RegisterModeless},
    {203, ModalStep},
    {385, ModelessEvent},
    {360, DispatchToDialogs},
    {425, EndDialog},
    {226, Enter},
    {227, Leave},
    {233, GotoPage},
    {234, CurrentPage},
    {409, Timer},
    {214, CompareNames},
    {215, PushContext},
    {216, PopContext},
    // Variables of a variable table.
    {207, ByName<GetLong>},
    {208, ByName<SetLong>},
    {209, ByName<GetReal>},
    {210, ByName<SetReal>},
    {211, ByName<GetText>},
    {212, ByName<SetText>},
    {230, ByName<SetDate>},
    {231, ByName<GetDate>},
    {339, ByName<GetTime>},
    {338, ByName<SetTime>},
    {308, ByName<SetTextHandle>},
    {309, ByName<GetTextHandle>},
    {213, ByName<SetPictureValue>},
    {204, ByName<VariableFlag>},
    {232, ByName<ShowVariable>},
    {337, ByName<ShowObject>},
    {251, ByName<EnableVariable>},
    {341, ByName<Ignore>},
    {340, ByName<ObjectTitle>},
    // Objects of the dialog's form.
    {222, ObjectRect},
    {244, RedrawObject},
    {416, FocusObject},
    {221, ObjectHandler},
    // Hierarchical lists.
    {517, ByName<ListRows>},
    {528, ByName<ListSelectedRow>},
    {529, ByName<SelectListRow>},
    {236, ByName<DisposeVariableList>},
    {235, ByName<BuildStructureList>},
    {238, ByName<StructureSelection>},
    {263, ByName<SelectStructureItem>},
    // Arrays of a variable table.
    {223, InTable<FillFromResource>},
    {239, InTable<LongintArray>},
    {327, InTable<RealArray>},
    {245, InTable<PictureArray>},
    {587, InTable<DateArray>},
    {589, InTable<BooleanArray>},
    {331, InTable<TextArray>},
    {228, InTable<StringArray>},
    {224, InTable<TableNames>},
    {225, InTable<FieldNames>},
    {241, InTable<TextLines>},
    {240, InTable<SetNumberElement>},
    {328, InTable<SetRealElement>},
    {229, InTable<SetTextElement>},
    {332, InTable<SetTextFromHandle>},
    {246, InTable<SetPicture>},
    {247, InTable<AppendPictures>},
    {588, InTable<SetDateElement>},
    {590, InTable<SetBoolean>},
    {243, InTable<DeleteElements>},
    {447, InTable<HasVariable>},
    {242, InTable<ArraySize>},
    {217, InTable<ElementReal>},
    {218, InTable<ElementText>},
    {219, InTable<ElementLongint>},
    {594, InTable<ElementBoolean>},
    {333, InTable<ElementTextIntoHandle>},
    {398, InTable<FindNumber>},
    {399, InTable<FindReal>},
    {516, InTable<FindText>},
};

// ---- Values handed in and out, entry bounds, objects' options, rectangles
// and selections, the focus's name, window sizes, formula texts and the
// multi-array sort.

// 205: the variable's value as the table holds it. An outside caller's image
// shares the table's handles (it does not dispose them); a variable record
// of the program's own gets a copy of the handle, which it disposes.
void ValueOut(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  if (b->handleOrPtr == nullptr) {
    b->error = -2;
    return;
  }
  LangValue stored;
  GetFormDialogValue(d, n, &stored);
  const FormDialogValueCarriers& carry = FormDialogValueCarrierHooks();
  if (b->internalCall == 0) {
    auto* image = static_cast<LangValue*>(b->handleOrPtr);
    CopyValueShallow(&stored, image);
    if (carry.imageRealToExtended != nullptr) carry.imageRealToExtended(image);
    return;
  }
  if (carry.valueToHostVariable == nullptr) {
    b->error = -1;
    return;
  }
  auto* variable = static_cast<HostVariable*>(b->handleOrPtr);
  carry.valueToHostVariable(stored, variable);
  if (variable->handle != nullptr) {
    Handle copy = nullptr;
    DuplicateHandleQuiet(variable->handle, &copy);
    variable->handle = copy;
    if (copy == nullptr) b->error = -108;
  }
}

// 206: the value handed in replaces the variable's (the old one disposed);
// the table takes over its handles.
void ValueIn(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  if (b->handleOrPtr == nullptr) {
    b->error = -2;
    return;
  }
  const FormDialogValueCarriers& carry = FormDialogValueCarrierHooks();
  LangValue value;
  if (b->internalCall == 0) {
    CopyValueShallow(static_cast<const LangValue*>(b->handleOrPtr), &value);
    if (carry.imageRealToDouble != nullptr) carry.imageRealToDouble(&value);
  } else {
    if (carry.hostVariableToValue == nullptr) {
      b->error = -1;
      return;
    }
    LangValue shared;
    carry.hostVariableToValue(*static_cast<const HostVariable*>(b->handleOrPtr), &shared);
    // The record keeps its own handles: the table gets copies.
    CopyValue(&shared, &value);
  }
  if (!SetFormDialogValue(d, n, &value, 1)) b->error = -1;
}

// 252 and 253: the bound the host builds from the kind (value2's low byte):
// a real or a time the double in realValue, a date the three words of
// short1 to short3, 5 no bound; other kinds change nothing. It is written
// as the entry check reads it: the kind byte, a pad byte, then the payload
// big-endian (docs/formats/form-dialog-calls.md).
enum : UInt8 { kBoundReal = 1, kBoundDate = 4, kBoundNone = 5, kBoundTime = 11 };
template <UInt8 Maximum>
void EntryBound(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  UInt8 bound[12] = {0};
  const UInt8 kind = UInt8(b->longs[1] & 0xFF);
  switch (kind) {
    case kBoundReal:
    case kBoundTime: platform::WriteBEDouble(bound + 2, b->real.value); break;
    case kBoundDate:
      platform::WriteBE16(bound + 2, UInt16(b->date.day));
      platform::WriteBE16(bound + 4, UInt16(b->date.month));
      platform::WriteBE16(bound + 6, UInt16(b->date.year));
      break;
    case kBoundNone: break;
    default: return;
  }
  bound[0] = kind;
  SetFormDialogVariableLimit(d, n, bound, Maximum);
}

void CheckBoxOption(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  SetFormDialogCheckBoxOption(d, n, b->byte8);
}
void EntryFilter(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  Str255 text;
  BlockText(b, text);
  SetFormDialogEntryFilter(d, n, text);
}
void Format(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  Str255 text;
  BlockText(b, text);
  SetFormDialogFormat(d, n, text);
}
// 393: the rectangle value2 points to.
void MoveObject(HostParamBlock* b, FormDialogRecord* d, const char* n) {
  const auto* rect = static_cast<const Rect*>(b->longAddresses[1]);
  if (rect == nullptr) {
    b->error = -2;
    return;
  }
  SetFormDialogObjectRect(d, n, *rect);
}

// 428: characters value2 to value3 of the focused enterable object.
void Selection(HostParamBlock* b) {
  if (FormDialogRecord* record = Target(b))
    SetFormDialogTextSelection(record, b->longs[1], b->longs[2]);
}

// 405: the name of the object that had the focus when the event began.
void FocusName(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  Str31 name = {0};
  GetFormDialogFocusObjectName(record, name);
  WriteText(b, name, kNameLimit);
}

// 396: per axis the form's size, whether the window may grow along it and
// the window's smallest size along it, in 16-bit halves: value1 the width
// and the grow flag, value2 the smallest width, value3 the height and its
// grow flag, value4 the smallest height (docs/formats/form-dialog-calls.md).
void FormSizes(HostParamBlock* b) {
  for (SInt32& word : b->longs) word = 0;
  FormDialogRecord* record = Live(b->longAddresses[0]);
  saisierec* context = record != nullptr ? record->formContext : nullptr;
  if (context == nullptr || context->form == nullptr) return;
  Rect bounds;
  context->GetFormBounds(&bounds, false);
  b->longHalves[0][0] = SInt16(bounds.right - bounds.left);
  b->longHalves[0][1] = FormRecord::fixedWidth::Get(context->form) != 0 ? 0 : 1;
  b->longs[1] = GetMinimumWindowWidth(context);
  b->longHalves[2][0] = SInt16(bounds.bottom - bounds.top);
  b->longHalves[2][1] = FormRecord::fixedHeight::Get(context->form) != 0 ? 0 : 1;
  b->longs[3] = GetMinimumWindowHeight(context);
}

// 397: the window takes width value2 and height value3; the form then lays
// itself out for the new content (its scroll bars taken off) and redraws.
void SizeDialogWindow(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr || record->formContext == nullptr) return;
  WindowRef window = record->formContext->windowRef;
  if (window == nullptr || b->longs[1] <= 0 || b->longs[2] <= 0) return;
  SizeWindow(window, SInt16(std::min<SInt32>(b->longs[1], 32767)),
             SInt16(std::min<SInt32>(b->longs[2], 32767)), true);
  ResizeFormDialog(record);
}

// 248: the formula text is tokenized for the table and, when the
// language's check of tokenized code passes, replaced by the text the code
// gives back; value1 says whether it was.
constexpr SInt32 kFormulaCheckMode = 3;  // the check a formula text of a plug-in passes
void RewriteFormula(HostParamBlock* b) {
  b->longs[0] = 0;
  auto text = static_cast<Handle>(b->handleOrPtr);
  if (text == nullptr) return;
  TableStructure* table = OpenTableStructures().Structure(b->tableNumber);
  const std::string source(*text, size_t(GetHandleSize(text)));
  language::CParser parser;
  (void)parser.Parse(table, CUniString(source.c_str()), 0, nullptr);
  Handle code = parser.TakeCode();
  if (code != nullptr && language::CheckTokenizedCode(kFormulaCheckMode, &code, 1, false)) {
    Handle rewritten = nullptr;
    SInt32 length = 0;
    if (language::CodeToText(table, code, &rewritten, &length) == noErr && rewritten != nullptr) {
      SetHandleSize(text, length);
      if (MemError() == noErr) {
        std::memcpy(*text, *rewritten, size_t(length));
        b->longs[0] = 1;
      }
      DisposeHandle(rewritten);
    }
  }
  if (code != nullptr) DisposeHandle(code);
}

// ---- 518 and 553: arrays sorted together. Each 50-byte line: +2 the
// variable's scope (-1: an index array), +4 its element index word, +6 0
// for no key, 5 a descending key, any other an ascending key, +8 the name
// as a Str31, or for an index array a handle of 32-bit values.
constexpr SInt16 kIndexLine = -1;
constexpr UInt8 kDescendingKey = 5;

struct SortLine {
  SInt16 scope = 0;
  SInt16 element = -1;
  UInt8 key = 0;
  Str31 name = {0};
  Handle index = nullptr;
};

SortLine ReadSortLine(const HostLine& line) {
  SortLine out;
  std::memcpy(&out.scope, line.bytes + 2, 2);
  std::memcpy(&out.element, line.bytes + 4, 2);
  out.key = line.bytes[6];
  if (out.scope == kIndexLine) {
    std::memcpy(&out.index, line.bytes + 8, sizeof out.index);
  } else {
    out.name[0] = std::min<UInt8>(line.bytes[8], 31);
    std::memcpy(out.name + 1, line.bytes + 9, out.name[0]);
  }
  return out;
}

void SortArraysTogether(HostParamBlock* b) {
  const SInt16 count = b->lineCount;
  if (count <= 0) return;
  std::vector<SortLine> lines;
  for (SInt16 i = 0; i < count; ++i) lines.push_back(ReadSortLine(b->lines[i]));
  std::vector<LangValue> values(static_cast<size_t>(count));
  // The index array is as long as the first key's array.
  SInt32 keyCount = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].scope == kIndexLine) continue;
    VariableRef ref;
    std::memcpy(ref.name, lines[i].name, size_t(lines[i].name[0]) + 1);
    ref.scope = UInt8(lines[i].scope);
    ref.elementIndex = lines[i].element;
    GetVariableRefValue(&ref, &values[i]);
    if (!IsArrayType(values[i].type)) {
      b->error = kErrElementOfNonArray;
      return;
    }
    if (lines[i].key != 0 && keyCount == 0) keyCount = values[i].array.count;
  }
  Handle heads = NewHandle(Size(count) * Size(sizeof(ArrayRow)));
  if (heads == nullptr) {
    b->error = -108;
    return;
  }
  MultiArraySortRequest request;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].scope == kIndexLine) {
      Handle index = lines[i].index;
      if (index == nullptr) {
        b->error = kErrElementOfNonArray;
        break;
      }
      SetHandleSize(index, Size(keyCount + 1) * 4);
      if (MemError() != noErr) {
        b->error = -108;
        break;
      }
      for (SInt32 e = 0; e <= keyCount; ++e) StoreArrayElement<SInt32>(index, e * 4, e);
      values[i] = LangValue{};
      values[i].type = kLongintArrayType;
      values[i].array.count = keyCount;
      values[i].array.storage = index;
    }
    ArrayRow head;
    ValueToRow(&values[i], &head);
    StoreArrayElement(heads, SInt32(i * sizeof(ArrayRow)), head);
    if (lines[i].key != 0)
      request.levels.push_back({SInt16(i), UInt8(lines[i].key == kDescendingKey ? 0 : 1), 0});
  }
  if (b->error == 0 && !request.levels.empty()) {
    request.arrayCount = count;
    request.heads = heads;
    if (QSortMultiArray::Sort(&request) != noErr) b->error = -108;
  }
  DisposeHandle(heads);
}

// 553: the same within the dialog's variables.
void SortDialogArraysTogether(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  FormDialogContextFrame frame;
  PushFormDialogContext(record, &frame);
  SortArraysTogether(b);
  PopFormDialogContext(record, &frame);
}

// 237: what the form context recorded of the last drop: the source's
// variable name where a step's object name goes, the point's two words in
// value2, the source element in value3, the reference in value4, the
// destination's variable name in `text` and its element in `pointer`.
void DropDetails(HostParamBlock* b) {
  FormDialogRecord* record = Target(b);
  if (record == nullptr) return;
  FormDialogDragInfo info;
  GetFormDialogDragInfo(record, &info);
  WriteObjectName(b, info.sourceName);
  b->longHalves[1][0] = info.where.v;
  b->longHalves[1][1] = info.where.h;
  b->longs[2] = info.sourceElement;
  b->longAddresses[3] = reinterpret_cast<void*>(intptr_t(info.reference));
  WriteText(b, info.destinationName, kNameLimit);
  b->pointer = info.destinationElement;
}

constexpr Served kMoreSelectors[] = {
    {237, DropDetails},
    {205, ByName<ValueOut>},
    {206, ByName<ValueIn>},
    {252, ByName<EntryBound<0>>},
    {253, ByName<EntryBound<1>>},
    {260, ByName<CheckBoxOption>},
    {329, ByName<EntryFilter>},
    {330, ByName<Format>},
    {393, ByName<MoveObject>},
    {428, Selection},
    {405, FocusName},
    {396, FormSizes},
    {397, SizeDialogWindow},
    {248, RewriteFormula},
    {518, SortArraysTogether},
    {553, SortDialogArraysTogether},
};

}  // namespace

void RegisterFormDialogSelectors(const HostSelectorAdder& add) {
  for (const Served& s : kSelectors) add(s.selector, s.serve);
  for (const Served& s : kMoreSelectors) add(s.selector, s.serve);
}

FormDialogRecord* LiveFormDialogFromBlock(void* reference) { return Live(reference); }

SInt16 FormDialogResultKind(const FormDialogRecord* record) {
  const auto found = Dialogs().find(const_cast<FormDialogRecord*>(record));
  return found != Dialogs().end() ? found->second.resultKind : SInt16(0);
}

FormDialogValueCarriers& FormDialogValueCarrierHooks() {
  static FormDialogValueCarriers carriers;
  return carriers;
}

void DisposeSelectorFormDialogs() {
  std::vector<FormDialogRecord*> made;
  for (const auto& [record, state] : Dialogs())
    if (state.made) made.push_back(record);
  while (!Dialogs().empty()) Forget(Dialogs().begin()->first);
  for (FormDialogRecord* record : made) DisposeFormDialog(record, false);
}

}  // namespace forms
