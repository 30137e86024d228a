#include "plugins/host/ui/WindowSelectors.h"

#include <algorithm>
#include <cstring>

#include "debugger/TipsManager.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/AreaFocusRequests.h"
#include "framework/system/VPointer.h"
#include "language/core/CommandCalls.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ui/PluginAreas.h"
#include "plugins/host/ui/PluginNotifiers.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowList.h"

namespace plugins {
namespace {

constexpr SInt16 kAreaWindowKind = 8;
constexpr SInt16 kTipMouseOffset = 16;
constexpr SInt16 kPointerCommand = 304;
constexpr size_t kVariableNameLimit = 31;

// variableName: zero-terminated, at most 80 characters.
void VariableNameText(const HostParamBlock* b, Str255 out) {
  const size_t n = strnlen(reinterpret_cast<const char*>(b->text2), sizeof b->text2 - 1);
  out[0] = UInt8(n);
  std::memcpy(out + 1, b->text2, n);
}

// 67: the area routine named in variableName, in a window of the rectangle
// at value1-value2 (top, left, bottom, right), titled by text (the default
// title when empty); handle the area object, 0 when no window was made.
void OpenAreaWindowSelector(HostParamBlock* b) {
  Str255 name;
  VariableNameText(b, name);
  Rect bounds;
  static_assert(sizeof bounds == 2 * sizeof b->longs[0]);
  std::memcpy(&bounds, &b->longs[0], sizeof bounds);
  b->handleOrPtr = nullptr;
  WindowRef window = shell::OpenExternalWindow(name, &bounds, b->text, kAreaWindowKind, false);
  if (window == nullptr) return;
  if (const shell::ExternalWindowEntry* entry =
          shell::GetExternalWindowEntry(shell::FindExternalWindowIndex(window)))
    b->handleOrPtr = entry->areaRecord;
}

// 66: by area object, else by window; shortArgument the window's index.
// This server has no window menu to rename an item of.
void SetAreaWindowTitleSelector(HostParamBlock* b) {
  SInt16 index = shell::FindExternalWindowByAreaRecord(b->handleOrPtr);
  if (index == 0) index = shell::FindExternalWindowIndex(reinterpret_cast<WindowRef>(b->pointer));
  b->shortArgument = index;
  const shell::ExternalWindowEntry* entry = shell::GetExternalWindowEntry(index);
  if (entry == nullptr) return;
  if (b->text[0] == 0)
    std::memcpy(b->text, shell::DefaultWindowTitle, size_t(shell::DefaultWindowTitle[0]) + 1);
  shell::SetAppWindowTitle(entry->window, b->text);
}

// 68: pointer the index found by area object; the window closes when found.
void CloseAreaWindowSelector(HostParamBlock* b) {
  const SInt16 index = shell::FindExternalWindowByAreaRecord(b->handleOrPtr);
  b->pointer = index;
  if (const shell::ExternalWindowEntry* entry = shell::GetExternalWindowEntry(index))
    shell::CloseExternalWindow(entry->window, false);
}

// 121: left value1, top value2, right value3, bottom value4, cut to 16 bits.
void SetProgressRectSelector(HostParamBlock* b) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  self->progressWindowRect =
      Rect{SInt16(b->longs[1]), SInt16(b->longs[0]), SInt16(b->longs[3]), SInt16(b->longs[2])};
}

bool ToolBarShown() { return shell::ToolBarWindowExists() && !shell::AppToolBar().hidden; }

void ToolBarStateSelector(HostParamBlock* b) {
  b->longs[0] = ToolBarShown() ? 1 : 0;
  b->longs[1] = shell::GetToolBarHeight(shell::AppToolBar(), -1);
  b->error = 0;
}

void ShowToolBarSelector(HostParamBlock* b) {
  b->error = 0;
  switch (b->longs[0]) {
    case 1: shell::ShowToolBarDialog(); break;
    case 0: shell::CloseToolBarWindow(); break;
    case 2:
      if (ToolBarShown())
        shell::CloseToolBarWindow();
      else
        shell::ShowToolBarDialog();
      break;
    default: break;
  }
}

// 305: a tip window showing variableName (text with 'TIPS' in pointer) for
// the rectangle at value1, placed at value3, value4 with 'WHER' in value2,
// else 16 pixels right of and below the mouse. A new tip replaces the one
// showing.
void ShowTipSelector(HostParamBlock* b) {
  const auto* frame = static_cast<const Rect*>(b->longAddresses[0]);
  if (!TipsOn() || frame == nullptr) return;
  Str255 text;
  if (SInt32(b->pointer) == kHostTipTextTag)
    std::memcpy(text, b->text, size_t(b->text[0]) + 1);
  else
    VariableNameText(b, text);
  Point at;
  if (b->longs[1] == kHostTipPlaceTag) {
    at = Point{SInt16(b->longs[3]), SInt16(b->longs[2])};
  } else {
    GetGlobalMouse(&at);
    at.h = SInt16(at.h + kTipMouseOffset);
    at.v = SInt16(at.v + kTipMouseOffset);
  }
  const SInt16 width = SInt16(std::max(1, frame->right - frame->left));
  const SInt16 height = SInt16(std::max(1, frame->bottom - frame->top));
  const Rect bounds{at.v, at.h, SInt16(at.v + height), SInt16(at.h + width)};
  shell::WindowListState& list = shell::WindowList();
  if (list.tipWindow != nullptr) {
    WindowRef old = list.tipWindow;
    list.tipWindow = nullptr;
    shell::DisposeAppWindow(old);
  }
  list.tipWindow = shell::NewAppWindow(&bounds, false, text, true, shell::kLayerHelp, 0, nullptr,
                                       WindowRef(-1), false, 0);
}

void AbortFlagSelector(HostParamBlock* b) {
  const SInt16 n = b->longs[0] == 0 ? shell::GetCurrentProcessNumber() : SInt16(b->longs[0]);
  const bool known =
      b->longs[0] == 0 || (b->longs[0] > 0 && b->longs[0] <= shell::GetProcessCount());
  const shell::taskuser* process = known ? shell::GetProcessContext(n) : nullptr;
  b->byte8 = process != nullptr ? process->abortRequested : 0;
}

void WindowFlagSelector(HostParamBlock* b, bool floating) {
  auto window = static_cast<WindowRef>(b->handleOrPtr);
  shell::WindowListEntry* entry = nullptr;
  if (window == nullptr || !shell::GetWindowListEntry(window, &entry, false) || entry == nullptr) {
    b->error = -1;
    return;
  }
  b->byte8 = floating ? (entry->layer == shell::kLayerFloating ? 1 : 0)
                      : (shell::IsModalAppWindow(window) ? 1 : 0);
}

// 513: a field or table pointer (tableNumber not 0), else a variable
// pointer by the language's pointer command.
void MakePointerSelector(HostParamBlock* b) {
  b->error = 0;
  b->handleOrPtr = nullptr;
  PointerRecord record{};
  if (b->tableNumber != 0) {
    TableStructureList& tables = OpenTableStructures();
    const TableStructure* s = tables.Structure(b->tableNumber);
    if (s == nullptr) {
      b->error = 4001;
      return;
    }
    if (b->fieldNumber < 0 || b->fieldNumber > s->FieldCount()) {
      b->error = 4003;
      return;
    }
    language::PointerTarget target;
    target.kind = language::kFieldPointerKind;
    target.field.table = b->tableNumber;
    target.field.field = b->fieldNumber;
    record = language::MakePointerRecord(target);
  } else {
    Str255 name;
    const size_t n = std::min<size_t>(b->text[0], kVariableNameLimit + 8);
    name[0] = UInt8(n);
    std::memcpy(name + 1, b->text + 1, n);
    LangValue argument, result;
    StringToValue(name, &argument);
    void* slots[1] = {&argument};
    const SInt16 savedNumber = language::CurrentCommandNumber();
    LangValue* savedResult = language::CurrentCommandResult();
    // Negated: the command runs without its final yield.
    language::CurrentCommandNumber() = SInt16(-kPointerCommand);
    language::CurrentCommandResult() = &result;
    language::ExecuteCommandByNumber(slots, 1);
    language::CurrentCommandNumber() = savedNumber;
    language::CurrentCommandResult() = savedResult;
    record = PointerValueRecord(&result);
    DisposeValue(&result);
    DisposeValue(&argument);
  }
  Handle h = NewHandle(sizeof record.bytes);
  if (h == nullptr) {
    b->error = -108;
    return;
  }
  std::memcpy(*h, record.bytes, sizeof record.bytes);
  b->handleOrPtr = h;
}

// 524: a block whose version is not 1 changes nothing; handle 0 removes the
// properties.
void SetAreaDropPropertiesSelector(HostParamBlock* b) {
  auto block = static_cast<Handle>(b->handleOrPtr);
  if (block != nullptr && !VDragDropProperties::IsReadableBlock(block)) return;
  shell::ExternalWindowEntry* entry =
      shell::GetExternalWindowEntry(shell::FindExternalWindowByAreaRef(b->longs[0]));
  if (entry == nullptr) {
    b->error = -1;
    return;
  }
  if (block == nullptr) {
    delete entry->dragDropProperties;
    entry->dragDropProperties = nullptr;
  } else if (entry->dragDropProperties != nullptr) {
    entry->dragDropProperties->SetBlock(block);
  } else {
    entry->dragDropProperties = new VDragDropProperties(block);
  }
  b->error = 0;
}

// 525: the block stays the properties' own.
void GetAreaDropPropertiesSelector(HostParamBlock* b) {
  b->handleOrPtr = nullptr;
  const shell::ExternalWindowEntry* entry =
      shell::GetExternalWindowEntry(shell::FindExternalWindowByAreaRef(b->longs[0]));
  if (entry == nullptr) {
    b->error = -1;
    return;
  }
  if (entry->dragDropProperties != nullptr) b->handleOrPtr = entry->dragDropProperties->GetBlock();
  b->error = 0;
}

// 536: only form objects carry a variable a pointer can name.
void FindObjectDropPropertiesSelector(HostParamBlock* b) {
  b->handleOrPtr = nullptr;
  b->error = -1;
}

// 535: 1 once the database opening has started the server; else 2 while
// the process lets record calls through, 0 while it blocks them.
void DialogStateSelector(HostParamBlock* b) {
  if (shell::AppGlobals().serverStarted != 0) {
    b->longs[0] = 1;
    return;
  }
  const shell::taskuser* self = shell::CurrentProcessRecord();
  b->longs[0] = self != nullptr && self->recordCallBlocked != 0 ? 0 : 2;
}

// 560: a framework event node, queued as a process event carrying it; a key
// goes to the process owning the window it would reach, unless addressed to
// the front process.
void PostEventSelector(HostParamBlock* b) {
  auto* node = static_cast<::VQ7Event*>(b->handleOrPtr);
  if (node == nullptr) return;
  // The process reads the node's record; the node rides along for the
  // text object that asks for it again (selector 561).
  auto* event = new shell::VQ7Event(node);
  SInt16 process = SInt16(b->longs[0]);
  if (event->what == keyDown && (process == 0 || process != shell::GetFrontProcessNumber())) {
    const SInt16 owner = shell::GetWindowProcess(shell::GetKeyEventWindow(event->ToRecord()));
    if (owner > 0) process = owner;
  }
  shell::QueueEventForProcess(event, process);
  shell::ReleaseEventNode(event);
}

void DoNothing(HostParamBlock*) {}

// 306: the form's focus moves to the area object showing the variable
// named in the text (long 1 = 1: an interprocess one), through its
// window's outside-call event.
void FocusAreaSelector(HostParamBlock* b) {
  (void)forms::MoveFocusToAreaObject(b->text, b->longs[1] == 1);
}

}  // namespace

// The program keeps one setting, which the tip window reads too.
bool& TipsOn() { return debugger::Tips().shown; }

void RegisterWindowSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(67, OpenAreaWindowSelector);
  add(66, SetAreaWindowTitleSelector);
  add(68, CloseAreaWindowSelector);
  add(80, [](HostParamBlock* b) { b->longs[0] = 1; });
  add(121, SetProgressRectSelector);
  add(178, ToolBarStateSelector);
  add(179, ShowToolBarSelector);
  add(180, [](HostParamBlock* b) { b->longs[0] = 0; });
  add(305, ShowTipSelector);
  add(306, FocusAreaSelector);
  add(414, AbortFlagSelector);
  add(419, [](HostParamBlock* b) { WindowFlagSelector(b, true); });
  add(422, [](HostParamBlock* b) { WindowFlagSelector(b, false); });
  add(511, DoNothing);
  add(512, DoNothing);
  add(513, MakePointerSelector);
  add(524, SetAreaDropPropertiesSelector);
  add(525, GetAreaDropPropertiesSelector);
  add(536, FindObjectDropPropertiesSelector);
  add(535, DialogStateSelector);
  add(560, PostEventSelector);
}

void InstallPluginWindowServices() {
  const auto add = [](SInt32 selector, std::function<void(HostParamBlock*)> serve) {
    SetHostSelector(selector, std::move(serve));
  };
  RegisterWindowSelectors(add);
  RegisterNotifierSelectors(add);
  InstallPluginAreaHooks();
}

void RemovePluginWindowServices() {
  const auto remove = [](SInt32 selector, const std::function<void(HostParamBlock*)>&) {
    SetHostSelector(selector, nullptr);
  };
  RegisterWindowSelectors(remove);
  RegisterNotifierSelectors(remove);
  RemovePluginAreaHooks();
}

}  // namespace plugins
