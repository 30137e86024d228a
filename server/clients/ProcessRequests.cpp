/*
 * Answers client requests about processes: describing one, listing them, finding one by name,
 * starting a method as a new process, and reading or writing another process's variables. Handlers
 * take big-endian fields from the request body, check them and end by sending a reply, which on
 * refusal carries only the error. Starting a method passes its number and parameters through
 * shared slots that the new process must empty before the requester goes on. Variable access works
 * on the target's tables for the length of a scope, and writes pass a rights check first. The
 * handlers become reachable once they are installed by request number, and the setting that
 * loosens the rights check is loaded separately.
 */
#include "server/clients/ProcessRequests.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleBuffer.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/BufferValues.h"
#include "language/core/LangValue.h"
#include "language/core/MethodLookup.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/clients/ClientProcedure.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// The first process a client sees the names of: 1 to 3 are the server's own.
constexpr SInt16 kFirstNamedListedProcess = 4;
// The smallest a procedure parameter can be on the wire: its descriptor and
// a value's type byte.
constexpr SInt32 kSmallestProcedureParameter = kVariableDescriptorSize + 1;
// The variables of 148 and 149 are read here, never the compiled ones, and
// a wrong process number of 148 answers this.
constexpr SInt16 kProcessVariableError = -1;

// The user number of a context's token, -1 without one.
SInt16 ProcessUserNumber(const shell::taskuser& ctx) {
  // dynamic_cast gives null both for a missing token and for one of another type, so either case
  // ends as -1.
  const auto* token = dynamic_cast<const VSecurityToken*>(ctx.securityToken);
  return token != nullptr ? token->GetUserNumber() : -1;
}

// A length-prefixed name into a 32-byte slot, cut to `max` characters.
void ProcessPutName(UInt8* slot, ConstStr255Param name, SInt32 max) {
  // 31 is the slot of 32 less its length byte. Only the used bytes are written, so callers need a
  // slot that is already zeroed.
  const SInt32 length = std::min<SInt32>({name[0], max, 31});
  slot[0] = UInt8(length);
  std::memcpy(slot + 1, name + 1, size_t(length));
}

// A length-prefixed field of the body, its length byte held to the field.
void ProcessFieldName(const UInt8* field, Str31 out) {
  // The length byte comes from outside: a value of 200 is cut to 31, which keeps both the read and
  // the write within 32 bytes.
  const UInt8 length = std::min<UInt8>(field[0], 31);
  out[0] = length;
  std::memcpy(out + 1, field + 1, length);
}

// The name 69 shows for the user of a context.
void ProcessUserName(SInt16 user, Str255 out) {
  out[0] = 0;
  if (user != 0 && user != -1)
    if (Handle record = GetUserOrGroupRecord(user))
      if (GetHandleSize(record) >= kUserNameOffset + 32) {
        ProcessFieldName(reinterpret_cast<const UInt8*>(*record) + kUserNameOffset, out);
        return;
      }
  // Reached for user 0, for -1 (no token) and for a record that is missing or too short to hold
  // the whole 32-byte name field.
  GetIndString(out, kProcessUserNamesList, kUnknownProcessUserItem);
}

// A 46-byte descriptor as the variable it names. The local table reference
// means nothing on this machine: locals are those of no run.
VariableRef ProcessVariableRef(const VariableDescriptor& descriptor) {
  VariableRef ref;
  ProcessFieldName(descriptor.bytes, ref.name);
  // Both element indexes are big-endian on the wire. The bytes after 41 are not used.
  ref.elementIndex = SInt32(platform::ReadBE32(descriptor.bytes + 32));
  ref.elementIndex2 = SInt32(platform::ReadBE32(descriptor.bytes + 36));
  ref.scope = descriptor.bytes[40];
  ref.reserved = descriptor.bytes[41];
  ref.callNumber = 0;
  return ref;
}

// The live context of a wire process number, null for 0, a number past the
// table or an ended process.
shell::taskuser* ProcessRequestTarget(SInt16 number) {
  return number >= 1 && number <= shell::GetContextCount() ? shell::GetContextAt(number) : nullptr;
}

struct ProcessRequestSettings {
  // Writes stay restricted until LoadProcessRequestSettings finds the setting.
  bool anyUserSetsVariables = false;
  // One line per connection for its refused variables.
  OncePerConnection refusalLogged;
};
ProcessRequestSettings& ProcessSettingsState() {
  static ProcessRequestSettings settings;
  return settings;
}

// The requester's own process, or a procedure started for it (146), which
// works with its rights and for its connection only.
bool ProcessWorksForRequester(const shell::taskuser& target, const shell::taskuser& self) {
  // The test for a slot above 0 matters because ServeStartProcedure stores requester slot 0 when
  // there is no current process; two zeros must not count as a match.
  return &target == &self || (self.slot > 0 && target.requesterSlot == self.slot &&
                              target.kind == shell::kClientRequestKind);
}

// Reads a 148 body's variables without setting any: the read error, and
// whether one of them is interprocess.
OSErr ProcessScanVariables(HandleBuffer body, SInt16 count, bool* interprocess) {
  *interprocess = false;
  // The buffer came in by value, so reading here leaves the caller's position alone and the write
  // loop later starts at the first variable. A count of 0 or less reads nothing and gives noErr.
  for (SInt16 i = 0; i < count; ++i) {
    VariableDescriptor descriptor;
    LangValue value;
    OSErr err = GetBufferBytes(&body, descriptor.bytes, kVariableDescriptorSize);
    if (err == noErr) err = GetBufferValue(&body, &value);
    // Disposed before the error test, so both ways out release the value.
    DisposeValue(&value);
    if (err != noErr) return err;
    const VariableRef ref = ProcessVariableRef(descriptor);
    // The loop goes on after a hit, because a read error in a later variable must still be
    // reported instead of the refusal.
    if (GetVariableRefScope(&ref) == kInterprocessScope) *interprocess = true;
  }
  return noErr;
}

void ProcessLogRefusal(const shell::taskuser& self, SInt16 target, bool interprocess) {
  // Both kinds of refusal share this one line per connection: after a logged refusal for
  // interprocess variables, one for another process's variables stays silent.
  if (!ProcessSettingsState().refusalLogged.First(self)) return;
  const std::string what = interprocess ? std::string("interprocess variables")
                                        : "the variables of process " + std::to_string(target);
  platform::Logf(platform::LogLevel::kWarning,
                 "process %d (user %d) may not write %s: only the Designer and administrators "
                 "may (%s = yes lets every user); further refusals of this connection are not "
                 "logged",
                 int(self.slot), int(ProcessUserNumber(self)), what.c_str(),
                 std::string(kAnyUserSetsVariablesSetting).c_str());
}

// Whether the running process may write these variables of the target;
// refused requests are logged once per connection.
OSErr ProcessMayWriteVariables(const shell::taskuser& target, SInt16 number,
                               const HandleBuffer& variables, SInt16 count) {
  // With the setting on, or for an administrator, the variables are not scanned beforehand; a
  // malformed body then shows up in the write loop.
  if (ProcessSettingsState().anyUserSetsVariables || CurrentUserIsAdmin()) return noErr;
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return kErrAccessRefused;
  bool interprocess = false;
  // Even for the requester's own process a single interprocess variable refuses the whole request:
  // of three variables with one interprocess, none is written. For a foreign process no scan is
  // made, so the log line names the process.
  if (ProcessWorksForRequester(target, *self)) {
    if (const OSErr err = ProcessScanVariables(variables, count, &interprocess); err != noErr)
      return err;
    if (!interprocess) return noErr;
  }
  ProcessLogRefusal(*self, number, interprocess);
  return kErrAccessRefused;
}

}  // namespace

void ServeDescribeProcess() {
  RequestBodyReader body;
  SInt16 number = 0;
  if (!body.ReadInt16(&number)) return RefuseShortBody();
  // Zeroed, so a number without a live process is answered with empty names, user -1 and noErr
  // rather than with an error.
  UInt8 reply[kProcessDescriptionBytes] = {};
  SInt16 user = -1;
  if (const shell::taskuser* ctx = ProcessRequestTarget(number)) {
    std::memcpy(reply, ctx->clientName, 32);
    user = ProcessUserNumber(*ctx);
    std::memcpy(reply + 34, ctx->name, 32);
  }
  // Bytes 32 and 33 lie between the two names; -1 goes out as 0xFFFF.
  platform::WriteBE16(reply + 32, UInt16(user));
  SendClientReply(reply, kProcessDescriptionBytes, noErr);
}

void ServeListProcesses() {
  const SInt16 count = shell::GetContextCount();
  // Two bytes for the count, then one entry per slot. Clearing matters: fields that the loop skips
  // go out as zeros.
  Handle list = NewHandleClear(2 + Size(kProcessListEntryBytes) * count);
  if (list == nullptr) {
    const OSErr err = MemError() != noErr ? MemError() : OSErr(memFullErr);
    LastFileError() = err;
    return SendClientReply(nullptr, 0, err);
  }
  // bytes points into the block until the reply is sent, so the block must not move while the loop
  // calls other code.
  HLock(list);
  auto* bytes = reinterpret_cast<UInt8*>(*list);
  platform::WriteBE16(bytes, UInt16(count));
  for (SInt16 slot = 1; slot <= count; ++slot) {
    UInt8* entry = bytes + 2 + SInt32(slot - 1) * kProcessListEntryBytes;
    const shell::taskuser* ctx = shell::GetContextAt(slot);
    if (ctx == nullptr) {
      // An ended slot keeps its entry, so the place in the list still gives the process number:
      // entry 5 is process 5.
      platform::WriteBE16(entry + 100, UInt16(shell::kProcessEnded));
      continue;
    }
    SInt32 sinceLast = 0;  // any word but -1 and -2: the reading restarts the count
    platform::WriteBE32(entry + 96,
                        UInt32(shell::GetProcessCPUTicks(ctx->processNumber, &sinceLast)));
    platform::WriteBE16(entry + 100, UInt16(shell::GetProcessState(ctx->processNumber)));
    // Tested only after the time and state are written, so processes 1 to 3 show these two but no
    // names.
    if (slot < kFirstNamedListedProcess) continue;
    Str255 user;
    ProcessUserName(ProcessUserNumber(*ctx), user);
    ProcessPutName(entry, user, 31);
    ProcessPutName(entry + 32, ctx->clientName, kListedProcessNameMax);
    ProcessPutName(entry + 64, ctx->name, kListedProcessNameMax);
  }
  // Sent before the handle is disposed of, because the reply's bytes lie in it.
  SendClientReply(bytes, SInt32(GetHandleSize(list)), noErr);
  DisposeHandle(list);
}

void ServeStartProcedure() {
  const TransactionGatesState& gates = TransactionGates();
  // While either gate is held no method starts, whether or not it would write.
  if (gates.recordWritesHeld || gates.structureWritesHeld)
    return SendClientReply(nullptr, 0, kErrWritesHeldByBackup);
  HandleBuffer body = RequestBodyBuffer();
  UInt8 header[kProcedureHeaderBytes] = {};
  if (const OSErr err = GetBufferBytes(&body, header, kProcedureHeaderBytes); err != noErr)
    return SendClientReply(nullptr, 0, err);
  Str31 methodName, processName;
  // The header holds the method name at 0, the process name at 32, the stack at 64, the time slice
  // at 68, the parameter count at 72 and the unique flag at 74.
  ProcessFieldName(header, methodName);
  ProcessFieldName(header + 32, processName);
  SInt32 stack = SInt32(platform::ReadBE32(header + 64));
  SInt32 slice = SInt32(platform::ReadBE32(header + 68));
  const SInt16 count = SInt16(platform::ReadBE16(header + 72));
  const UInt8 unique = header[74];

  SInt32 result = 0;
  UInt8 answer[4] = {};
  // With the flag set, a process that already has this name is answered in place of a new one, and
  // the parameters in the body stay unread.
  if (unique != 0) result = shell::FindProcessByName(processName);
  if (result != 0) {
    platform::WriteBE32(answer, UInt32(result));
    return SendClientReply(answer, 4, noErr);
  }
  const language::ProjectMethodListState& methods = language::ProjectMethodList();
  const SInt16 position =
      language::FindMethodByName(methods.table, methods.count, methodName, true);
  // An unknown method is no error to the client: it gets the zeroed answer, process number 0, with
  // noErr. Positions start at 1, hence the subtraction below.
  if (position <= 0) return SendClientReply(answer, 4, noErr);
  const SInt16 methodId = SInt16(platform::ReadBE16(
      reinterpret_cast<const UInt8*>(*methods.table) +
      SInt32(position - 1) * language::kMethodEntrySize + language::kMethodEntryCodeId));

  // The count is held to what the body can carry before anything is
  // allocated for it.
  const SInt32 remaining = GetBufferLength(&body) - GetBufferPosition(&body);
  // A parameter takes at least 46 + 1 = 47 bytes, so a count of 100 needs 4700 bytes still unread.
  // A count too large for the body, or a negative one, is refused as a read past the end.
  if (count < 0 || SInt64(count) * kSmallestProcedureParameter > remaining)
    return SendClientReply(nullptr, 0, kHandleBufferReadPastEnd);
  Handle parameters = nullptr;
  if (count > 0) {
    // One element more than the count: parameters sit at 1 to count, and element 0 is constructed
    // but not filled from the body.
    parameters = NewHandleClear(Size(count + 1) * Size(sizeof(LangValue)));
    if (parameters == nullptr) return SendClientReply(nullptr, 0, memFullErr);
    auto* values = reinterpret_cast<LangValue*>(*parameters);
    // The handle is raw memory, so each value must be constructed before it is assigned or
    // disposed of.
    for (SInt16 i = 0; i <= count; ++i) new (&values[i]) LangValue;
    for (SInt16 i = 1; i <= count; ++i) {
      VariableDescriptor discarded;
      OSErr err = GetBufferBytes(&body, discarded.bytes, kVariableDescriptorSize);
      // The handle is followed anew each time, because reading a value may allocate memory and
      // move the unlocked block; the pointer used above could be stale by now.
      if (err == noErr) err = GetBufferValue(&body, &reinterpret_cast<LangValue*>(*parameters)[i]);
      if (err != noErr) {
        // All values were constructed up front, so the ones not yet read can be disposed of as
        // well.
        DisposeProcedureParameters(parameters, count);
        return SendClientReply(nullptr, 0, err);
      }
    }
  }

  // -1 asks for the default size and must be tested before the sign is dropped, or it would become
  // a stack of 1 byte.
  if (stack == -1) stack = shell::GetProcessStackSize(kProcedureStackKind);
  // A negative size counts by its magnitude, so -65536 gives 65536 before the limit. The smallest
  // 32-bit number has no positive counterpart and gets the limit directly.
  stack = std::min<SInt32>(
      stack == SInt32(0x80000000) ? kLargestProcedureStack : (stack < 0 ? -stack : stack),
      kLargestProcedureStack);
  // A negative slice would let this process go on before the new one has
  // taken the hand-over slots.
  if (slice < 0) slice = slice == SInt32(0x80000000) ? 0x7FFFFFFF : -slice;
  ClientProcedureHandOver& slots = ClientProcedureSlots();
  // Only the method number is put back afterwards; the other slots are left empty.
  const SInt16 previousMethod = slots.methodId;
  shell::taskuser* self = shell::CurrentProcessRecord();
  slots.methodId = methodId;
  slots.requesterSlot = self != nullptr ? self->slot : 0;
  slots.parameters = parameters;
  slots.parameterCount = count;
  // Cleared so that an error found after a failed start comes from that start and not from earlier
  // work.
  LastFileError() = noErr;
  const SInt16 started = shell::StartProcess(RunClientProcedure, slice, stack, processName, 0,
                                             shell::kDefaultProcessKind);
  OSErr err = noErr;
  if (slots.parameters == parameters && parameters != nullptr) {
    // The process never ran: the values are still ours.
    DisposeProcedureParameters(parameters, count);
  }
  // Emptied whether or not the start worked, so the next request finds no pointer to values that
  // are gone or belong to the new process.
  slots = ClientProcedureHandOver{};
  slots.methodId = previousMethod;
  if (started > 0) {
    // This kind, together with the requester slot, is what ProcessWorksForRequester looks for when
    // the client later writes the procedure's variables.
    shell::SetProcessKind(started, shell::kClientRequestKind);
  } else {
    // Without a recorded error the failure is reported as lack of memory, so the client does not
    // get noErr for a start that failed.
    err = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
  }
  platform::WriteBE32(answer, UInt32(SInt32(started)));
  SendClientReply(answer, 4, err);
}

void ServeFindProcess() {
  RequestBodyReader body;
  Str255 name;
  // The length is read first and then used for the characters. One byte holds at most 255, which
  // just fits a Str255.
  if (!body.ReadUInt8(&name[0]) || !body.ReadBytes(name + 1, name[0])) return RefuseShortBody();
  UInt8 answer[2];
  // A name that no process has is answered with 0 and noErr.
  platform::WriteBE16(answer, UInt16(shell::FindProcessByName(name)));
  SendClientReply(answer, 2, noErr);
}

void ServeSetProcessVariables() {
  HandleBuffer body = RequestBodyBuffer();
  OSErr err = noErr;
  const SInt16 number = GetBufferShort(&body, &err);
  const SInt16 count = err == noErr ? GetBufferShort(&body, &err) : 0;
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  shell::taskuser* target = ProcessRequestTarget(number);
  if (target == nullptr) return SendClientReply(nullptr, 0, kProcessVariableError);
  // Nothing is written unless every variable may be.
  if (const OSErr refused = ProcessMayWriteVariables(*target, number, body, count);
      refused != noErr)
    return SendClientReply(nullptr, 0, refused);
  {
    // The tables are held until the inner brace closes, so they are released before the reply goes
    // out.
    const LentProcessVariables tables(target);
    for (SInt16 i = 0; i < count && err == noErr; ++i) {
      VariableDescriptor descriptor;
      LangValue value;
      err = GetBufferBytes(&body, descriptor.bytes, kVariableDescriptorSize);
      if (err == noErr) err = GetBufferValue(&body, &value);
      if (err != noErr) break;
      VariableRef ref = ProcessVariableRef(descriptor);
      // A variable that cannot be set ends the loop after its value is disposed of; the ones
      // before it keep their new values.
      if (!SetVariableRefTyped(&ref, &value, true)) err = kProcessVariableError;
      DisposeValue(&value);
    }
  }
  SendClientReply(nullptr, 0, err);
}

void ServeGetProcessVariables() {
  HandleBuffer body = RequestBodyBuffer();
  CBufferTemp reply(0, 1);
  HandleBuffer* out = &reply.Buffer();
  OSErr err = noErr;
  const SInt16 number = GetBufferShort(&body, &err);
  const SInt16 count = err == noErr ? GetBufferShort(&body, &err) : 0;
  shell::taskuser* target = err == noErr ? ProcessRequestTarget(number) : nullptr;
  // A number without a live process leaves the buffer empty and err clear, so the client gets an
  // empty reply with noErr, whereas the writing request answers kProcessVariableError.
  if (target != nullptr) {
    err = PutBufferShort(out, count);
    const LentProcessVariables tables(target);
    for (SInt16 i = 0; i < count && err == noErr; ++i) {
      VariableDescriptor descriptor;
      err = GetBufferBytes(&body, descriptor.bytes, kVariableDescriptorSize);
      if (err != noErr) break;
      VariableRef ref = ProcessVariableRef(descriptor);
      LangValue value;
      GetVariableRefValue(&ref, &value);
      // The descriptor goes back unchanged before its value, so the client can match each value to
      // the variable it asked for.
      err = PutBufferVariable(out, &descriptor, &value);
      // Runs even when the value could not be put into the reply, because err is tested only at
      // the top of the loop.
      ResetValueForRef(&ref, &value);
    }
  }
  // An error discards the part of the reply already built; the client gets the error alone.
  if (err != noErr) return SendClientReply(nullptr, 0, err);
  SendClientReply(LockBufferData(out), GetBufferLength(out), noErr);
}

void LoadProcessRequestSettings() {
  shell::RegisterServerSettingKey(
      kAnyUserSetsVariablesSetting,
      "yes: every logged-in user may write the variables of any process, the interprocess "
      "ones included (default no: his own connection's and its procedures' only)");
  std::string text;
  // Only the exact text "yes" switches this on. A missing setting or any other spelling, such as
  // "Yes", switches it off, also when settings are loaded again.
  ProcessSettingsState().anyUserSetsVariables =
      shell::GetServerSetting(kAnyUserSetsVariablesSetting, &text) && text == "yes";
}

void InstallProcessRequests() {
  SetClientRequestHandler(kDescribeProcessRequest, ServeDescribeProcess);
  SetClientRequestHandler(kListProcessesRequest, ServeListProcesses);
  SetClientRequestHandler(kStartProcedureRequest, ServeStartProcedure);
  SetClientRequestHandler(kFindProcessRequest, ServeFindProcess);
  SetClientRequestHandler(kSetProcessVariablesRequest, ServeSetProcessVariables);
  SetClientRequestHandler(kGetProcessVariablesRequest, ServeGetProcessVariables);
}

}  // namespace server
