#include "language/commands/ProcessCommands.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "debugger/ProcessDebugger.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/TableState.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleBuffer.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/Statements.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

namespace language::commands {

ClientRegistryHooks& ClientRegistryCalls() {
  static ClientRegistryHooks hooks;
  return hooks;
}

std::vector<UInt8> GetConnectedClientList() {
  return ClientRegistryCalls().connectedClients ? ClientRegistryCalls().connectedClients()
                                                : std::vector<UInt8>{};
}

void Command650(CommandArgs* args, const CommandConstants&) {
  constexpr size_t kEntryBytes = 36;
  constexpr UInt8 kLongestName = 31;
  const std::vector<UInt8> list = GetConnectedClientList();
  std::vector<std::pair<std::string, SInt32>> entries;
  if (list.size() >= 2) {
    const size_t count = size_t(UInt16(list[0] << 8 | list[1]));
    for (size_t i = 0; i < count && 2 + (i + 1) * kEntryBytes <= list.size(); ++i) {
      const UInt8* entry = list.data() + 2 + i * kEntryBytes;
      const UInt8 length = std::min(entry[0], kLongestName);
      entries.emplace_back(std::string(reinterpret_cast<const char*>(entry + 1), length),
                           SInt32(UInt32(entry[32]) << 24 | UInt32(entry[33]) << 16 |
                                  UInt32(entry[34]) << 8 | entry[35]));
    }
  }
  StoreNamesAndNumbers(args, 1, entries);
}

SInt16 QueueClientProcedure(Handle message) {
  if (message != nullptr && ClientRegistryCalls().queueClientProcedure != nullptr)
    ClientRegistryCalls().queueClientProcedure(reinterpret_cast<const UInt8*>(*message),
                                               SInt32(GetHandleSize(message)));
  return 1;
}

namespace {

// A name of the message's head: length-prefixed in 32 bytes.
void PutClientProcedureName(UInt8* field, const CommandArgs* args, SInt16 i) {
  Str255 name;
  ParamText(args, i, name);
  field[0] = std::min<UInt8>(name[0], 31);
  std::memcpy(field + 1, name + 1, field[0]);
}

}  // namespace

void Command651(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  if (args->count < 2) return;
  UInt8 head[kClientProcedureHeadBytes] = {0};
  PutClientProcedureName(head + 32, args, 1);
  PutClientProcedureName(head, args, 2);
  platform::WriteBE16(head + 132, UInt16(args->count - 2));
  HandleBuffer buffer;
  OSErr err = InitHandleBuffer(&buffer, 0, 1);
  if (err == noErr)
    err = PutBufferSwapped(&buffer, head, kClientProcedureHeadBytes, kClientProcedureHeadTemplate);
  // The parameters travel as values of nameless variables.
  VariableDescriptor descriptor;
  platform::WriteBE32(descriptor.bytes + 32, UInt32(-1));
  platform::WriteBE32(descriptor.bytes + 36, UInt32(-1));
  descriptor.bytes[40] = 3;
  for (SInt16 i = 3; i <= args->count && err == noErr; ++i) {
    const LangValue* value = ArgumentValue(*args, i);
    const LangValue undefined;
    err = PutBufferVariable(&buffer, &descriptor, value != nullptr ? value : &undefined);
  }
  if (err == noErr) {
    (void)QueueClientProcedure(TrimBufferHandle(&buffer));
    SetOK(1);
  }
  DisposeHandleBuffer(&buffer);
}

ExecuteTextState& ExecuteTextGlobals() {
  static ExecuteTextState state;
  return state;
}

void Command63(CommandArgs* args, const CommandConstants&) {
  Handle text = GetArgumentTextHandle(*args, 1);
  if (!text) return;
  MethodFrame* frame = args->frame;
  const Size length = std::min<Size>(GetHandleSize(text), 32767);
  Handle code = TokenizeText(frame ? frame->defaultTable : nullptr, *text, SInt16(length));
  DisposeHandle(text);
  // Out of memory: the tokenizer leaves -108 in LastFileError; nothing runs.
  if (!code) return;
  CommandFrameGuard guard(args);
  ExecuteTextState& state = ExecuteTextGlobals();
  ++state.nesting;
  state.running = true;
  LangValue result;
  if (frame) {
    // The text runs as a line of the running method: its variables are the
    // method's, and the method's own line is put back afterwards.
    const Handle line = frame->currentLine;
    ExecuteCode(frame->defaultTable, frame->formContext, code, true, &result, frame->tableNumber,
                frame->formEvent, frame->targetFormContext, frame->parameterCount,
                frame->parameters, frame);
    frame->currentLine = line;
  } else {
    ExecuteCode(nullptr, nullptr, code, true, &result, 0, 0, nullptr, 0, nullptr, nullptr);
  }
  --state.nesting;
  DisposeValue(&result);
  DisposeHandle(code);
}

void Command330(CommandArgs* args, const CommandConstants&) {
  SetNumber(args, shell::GetProcessState(ParamShort(args, 1)));
}

void Command323(CommandArgs* args, const CommandConstants&) {
  const SInt16 n = ParamShort(args, 1);
  // The application's own first processes are never delayed from a method.
  if (n < 3) return;
  shell::DelayProcess(n, ParamLong(args, 2));
  if (shell::GetCurrentProcessNumber() > 0) shell::YieldProcess();
}

void Command336(CommandArgs* args, const CommandConstants&) {
  const SInt16 n = ParamShort(args, 1);
  const bool known = n >= 1 && n <= shell::GetProcessCount();
  const shell::taskuser* context = known ? shell::GetProcessContext(n) : nullptr;
  Str255 name = {0};
  if (context) std::memcpy(name, context->name, size_t(context->name[0]) + 1);
  StoreTextInVariableArgument(*args, 2, name);
  SetArgumentLong(*args, 3, known ? shell::GetProcessState(n) : SInt16(shell::kProcessNoSuch));
  if (known) {
    SInt32 leaveAlone = -1;
    SetArgumentLong(*args, 4, shell::GetProcessCPUTicks(n, &leaveAlone));
  }
  if (args->count >= 5) SetArgumentBoolean(*args, 5, known && shell::IsProcessHidden(n) == 0);
  if (args->count >= 6) SetArgumentLong(*args, 6, known ? SInt32(shell::GetProcessSerial(n)) : 0);
  // Nothing records where a process came from: the origin is always 0.
  if (args->count >= 7) SetArgumentLong(*args, 7, 0);
}

SInt16 LiveProcessNumberByName(ConstStr255Param name) {
  const SInt16 slot = shell::FindProcessByName(name);
  const shell::taskuser* context = slot > 0 ? shell::GetContextAt(slot) : nullptr;
  return context ? context->processNumber : 0;
}

void Command372(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name, 80);
  SetNumber(args, LiveProcessNumberByName(name));
}

namespace {

// The method a new process runs and the parameters it takes over, left by
// its creator and taken by the process as it starts. Whatever is still here
// once the start has returned was not handed over.
struct NewProcessHandOver {
  SInt16 codeId = 0;
  Handle parameters = nullptr;
  SInt16 parameterCount = 0;
  // A process may run form dialogs when the one that started it may.
  UInt8 dialogsAllowed = 0;
};
NewProcessHandOver gNewProcessHandOver;
// The number the started process runs under, told by the process itself: it
// may have ended, its context with it, by the time its creator goes on.
SInt16 gStartedProcessNumber = 0;

void DisposeNewProcessParameters(Handle parameters, SInt16 count) {
  if (!parameters) return;
  auto* values = reinterpret_cast<LangValue*>(*parameters);
  for (SInt16 i = 0; i <= count; ++i) DisposeValue(&values[i]);
  DisposeHandle(parameters);
}

// Frees what a process was handed however its run ends.
class NewProcessParameters {
 public:
  NewProcessParameters(Handle parameters, SInt16 count) : parameters_(parameters), count_(count) {}
  ~NewProcessParameters() { DisposeNewProcessParameters(parameters_, count_); }
  NewProcessParameters(const NewProcessParameters&) = delete;
  NewProcessParameters& operator=(const NewProcessParameters&) = delete;

 private:
  Handle parameters_;
  SInt16 count_;
};

// The entry of a process started from a method.
void RunNewProcessMethod() {
  const NewProcessHandOver taken = gNewProcessHandOver;
  gNewProcessHandOver = NewProcessHandOver{};
  gStartedProcessNumber = shell::GetCurrentProcessNumber();
  if (shell::taskuser* self = shell::CurrentProcessRecord()) {
    self->countedClientProcess = 1;
    self->dialogsAllowed = taken.dialogsAllowed;
  }
  // A stack overflow drops the frames below unrun: the parameters are freed
  // by this step instead.
  shell::PushStackOverflowStep(
      [taken] { DisposeNewProcessParameters(taken.parameters, taken.parameterCount); });
  {
    const NewProcessParameters owned(taken.parameters, taken.parameterCount);
    // Everything the creator handed over is ours now: it may go on.
    shell::ClearWaitForStart();
    // The process table marks the process live, and its context gets its
    // number, only once this first slice gives control back: the method,
    // which may ask for its own state, runs after that.
    shell::YieldProcess();
    SInt16 lineCount = 0;
    Handle code = LoadMethodResource(taken.codeId, &lineCount, nullptr);
    shell::LanguageErrorCode() = 0;
    // The method's level on the call chain: without it a stop in the
    // debugger finds no level for the method's frame and shows nothing.
    debugger::PushProcDesc(taken.codeId, true);
    CallMethodChecked(code, lineCount, taken.parameterCount, taken.parameters, taken.codeId);
    debugger::PopCodeDesc();
    if (code) DisposeMethodLines(code);
  }
  shell::PopStackOverflowStep();
}

// The code id of the method of that name the user may run; 0 when none.
SInt16 RunnableMethodCodeId(ConstStr255Param name) {
  const ProjectMethodListState& list = ProjectMethodList();
  const SInt16 position = FindMethodByName(list.table, list.count, name, false);
  if (position <= 0) return 0;
  const SInt16 group = ProjectMethodAccessGroup(position);
  if (group != 0 && !CurrentUserBelongsToGroup(group)) return 0;
  SInt16 codeId = 0;
  Str255 found;
  return ProjectMethodAt(position, &codeId, found) ? codeId : 0;
}

}  // namespace

void Command317(CommandArgs* args, const CommandConstants&) {
  constexpr SInt32 kLeastStack = 16000;
  constexpr UInt8 kStarOperator = 3;
  SetNumber(args, 0);
  Str255 method;
  ParamText(args, 1, method, 80);
  if (method[0] > 31) method[0] = 31;
  const SInt32 stack = std::max(ParamLong(args, 2), kLeastStack);
  Str255 name = {0};
  bool unique = false;
  if (args->count >= 3) {
    if (OperatorMarker(args, 3) == kStarOperator) {
      unique = true;
    } else {
      ParamText(args, 3, name, 80);
    }
  }
  std::vector<const LangValue*> values;
  for (SInt16 i = 4; i <= args->count; ++i) {
    if (OperatorMarker(args, i) == kStarOperator) {
      unique = true;
    } else if (const LangValue* value = ArgumentValue(*args, i)) {
      values.push_back(value);
    }
  }
  if (unique) {
    if (const SInt16 running = LiveProcessNumberByName(name); running > 0) {
      SetNumber(args, running);
      return;
    }
  }
  const SInt16 codeId = RunnableMethodCodeId(method);
  if (codeId == 0) return;

  const SInt16 count = SInt16(values.size());
  Handle parameters = nullptr;
  if (count > 0) {
    parameters = NewHandleClear(Size(sizeof(LangValue)) * (count + 1));
    if (!parameters) {
      ReportMemoryFailure(kItemProcessStart);
      return;
    }
    auto* slots = reinterpret_cast<LangValue*>(*parameters);
    for (SInt16 i = 0; i <= count; ++i) new (&slots[i]) LangValue();
    slots[0].type = kUndefinedType;
    for (SInt16 i = 1; i <= count; ++i) CopyValue(values[size_t(i - 1)], &slots[i]);
  }
  const shell::taskuser* creator = shell::CurrentProcessRecord();
  gNewProcessHandOver = NewProcessHandOver{codeId, parameters, count,
                                           UInt8(creator != nullptr ? creator->dialogsAllowed : 0)};
  gStartedProcessNumber = 0;
  shell::LanguageErrorCode() = 0;
  CommandFrameGuard guard(args);
  const SInt16 slot =
      shell::StartProcess(RunNewProcessMethod, 1, stack, name, 0, shell::kLanguageProcessKind);
  // Not taken by a process: ours to free.
  const NewProcessHandOver left = gNewProcessHandOver;
  gNewProcessHandOver = NewProcessHandOver{};
  DisposeNewProcessParameters(left.parameters, left.parameterCount);
  if (slot <= 0) {
    if (shell::LanguageErrorCode() == 0) ReportMemoryFailure(kItemProcessStart);
    return;
  }
  shell::SetProcessKind(slot, shell::kLanguageProcessKind);
  SetNumber(args, gStartedProcessNumber);
}

void Command143(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name);
  const SInt32 ticks = args->count >= 2 ? ParamLong(args, 2) : 0;
  SetBoolean(args, shell::TakeNamedSemaphore(name, ticks));
}

void Command652(CommandArgs* args, const CommandConstants&) {
  Str255 name;
  ParamText(args, 1, name);
  SetBoolean(args, shell::TestNamedSemaphore(name));
}

void Command343(CommandArgs* args, const CommandConstants&) {
  // The running one is not counted, nor the background indexer while it
  // exists.
  SInt32 count = SInt32(shell::GetLiveContextCount()) - 1;
  if (::BackgroundIndexProcessNumber() > 0) --count;
  SetNumber(args, count);
}

void Command342(CommandArgs* args, const CommandConstants&) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  const SInt32 leftOut = self != nullptr && self->clientCountFlag != 0 ? 1 : 2;
  SetNumber(args, SInt32(shell::GetClientProcessCount()) - leftOut);
}

SInt32 CurrentRecordLockOwner(SInt16 table) {
  const TableState* state = GetTableState(table);
  const SInt32 record = state != nullptr ? state->currentRecord : kNoCurrentRecord;
  if (record == kNoCurrentRecord) return 0;
  if (record >= 0)
    if (const SInt16 owner = GetRecordLockOwner(table, record); owner != 0) return owner;
  // Nobody holds it: -1 when it is not a record the data file can load (a
  // new record among them).
  if (record < 0) return -1;
  RecordSlot slot;
  const bool engineErrorBefore = EngineErrorFlag();
  const SInt32 loaded = LoadRecord(record, table, &slot);
  // Asking is not an operation that failed: the error it raised is not ours.
  if (!engineErrorBefore) ClearEngineError();
  return loaded > 0 ? 0 : -1;
}

void Command353(CommandArgs* args, const CommandConstants&) {
  SInt16 next = 1;
  // Without a table nothing happens.
  const SInt16 table = LeadingTable(args, &next, 0);
  if (table == 0) return;
  const SInt32 owner = CurrentRecordLockOwner(table);
  Str255 name = {0};
  if (owner > 0)
    if (const shell::taskuser* context = shell::GetProcessContext(SInt16(owner))) {
      std::memcpy(name, context->name, size_t(context->name[0]) + 1);
      if (name[0] > 31) name[0] = 31;
    }
  static const UInt8 kEmpty[1] = {0};
  SetArgumentLong(*args, next, owner);
  StoreTextInVariableArgument(*args, SInt16(next + 1), kEmpty);
  StoreTextInVariableArgument(*args, SInt16(next + 2), kEmpty);
  StoreTextInVariableArgument(*args, SInt16(next + 3), name);
}

void RegisterProcessCommands() {
  RegisterCommandRoutine(343, Command343);
  RegisterCommandRoutine(342, Command342);
  RegisterCommandRoutine(353, Command353);
  RegisterCommandRoutine(63, Command63);
  RegisterCommandRoutine(330, Command330);
  RegisterCommandRoutine(323, Command323);
  RegisterCommandRoutine(336, Command336);
  RegisterCommandRoutine(372, Command372);
  RegisterCommandRoutine(317, Command317);
  RegisterCommandRoutine(373, Command317);
  RegisterCommandRoutine(650, Command650);
  RegisterCommandRoutine(651, Command651);
  RegisterCommandRoutine(143, Command143);
  RegisterCommandRoutine(652, Command652);
}

}  // namespace language::commands
