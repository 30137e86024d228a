#include "server/clients/ClientProcedure.h"

#include "debugger/ProcessDebugger.h"
#include "framework/core/IRefCountable.h"
#include "framework/system/PStrings.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "platform/Memory.h"
#include "platform/PausePoints.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ProcessRequests.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

ClientProcedureHandOver gProcedureHandOver;

// The client group of the process in `slot`, 0 when that process has ended
// or belongs to none.
SInt16 ProcedureRequesterGroup(SInt16 slot) {
  const shell::taskuser* requester = slot > 0 ? shell::GetContextAt(slot) : nullptr;
  return requester != nullptr ? FindClientGroupOfProcess(requester->processNumber) : 0;
}

// The running process takes the requester's machine, token and group.
void ProcedureTakeRequesterPlace(shell::taskuser* self, SInt16 requesterSlot) {
  shell::taskuser* requester = requesterSlot > 0 ? shell::GetContextAt(requesterSlot) : nullptr;
  if (self == nullptr) return;
  self->kind = shell::kClientRequestKind;
  if (requester == nullptr) return;
  self->requesterSlot = requesterSlot;
  self->clientNumber = requester->clientNumber;
  self->connectionWord = requester->connectionWord;
  self->shownNode = requester->shownNode;
  self->clientAddress = requester->clientAddress;
  CopyPString(requester->clientName, self->clientName, sizeof self->clientName);
  if (self->securityToken != requester->securityToken) {
    if (requester->securityToken != nullptr) requester->securityToken->Retain();
    if (self->securityToken != nullptr) self->securityToken->Release();
    self->securityToken = requester->securityToken;
  }
  // Into the requester's own group rather than any group of its machine:
  // the machine's count of connections stays as it was.
  if (ClientGroupEntry* group = ClientGroupAt(ProcedureRequesterGroup(requesterSlot)))
    group->members.push_back(shell::GetCurrentProcessNumber());
}

// What a procedure gives back however its run ends, a forced end of its
// process included: the parameters and its place in the group.
class ProcedureCleanup {
 public:
  ProcedureCleanup(Handle parameters, SInt16 count) : parameters_(parameters), count_(count) {}
  ~ProcedureCleanup() {
    DisposeProcedureParameters(parameters_, count_);
    LeaveClientGroup();
  }
  ProcedureCleanup(const ProcedureCleanup&) = delete;
  ProcedureCleanup& operator=(const ProcedureCleanup&) = delete;

 private:
  Handle parameters_;
  SInt16 count_;
};

}  // namespace

ClientProcedureHandOver& ClientProcedureSlots() { return gProcedureHandOver; }

bool RunningProcessServesConnection() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->clientNumber > 0 && self->kind != shell::kClientRequestKind;
}

void DisposeProcedureParameters(Handle parameters, SInt16 count) {
  if (parameters == nullptr) return;
  auto* values = reinterpret_cast<LangValue*>(*parameters);
  for (SInt16 i = 0; i <= count; ++i) DisposeValue(&values[i]);
  DisposeHandle(parameters);
}

namespace {

// The requester hears that the procedure ended, with the code it left.
// requesterSlot is cleared when the requester ends, so a slot reused by
// another process is never told.
void NotifyProcedureEnd(SInt16 error) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr && self->requesterSlot != 0)
    if (const SInt16 group = ProcedureRequesterGroup(self->requesterSlot); group > 0)
      NotifyClientGroup(group, 0, error, StructureFileRef(), kProcedureEndNoticeKind);
}

}  // namespace

void RunClientProcedure() {
  const ClientProcedureHandOver taken = gProcedureHandOver;
  gProcedureHandOver = ClientProcedureHandOver{};
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr) {
    self->countedClientProcess = 1;
    // A client's method may run form dialogs: nobody waits at them, the
    // Responder answers what a person would.
    self->dialogsAllowed = 1;
  }
  ProcedureTakeRequesterPlace(self, taken.requesterSlot);
  // A stack that overflows into its guard page drops the frames below
  // unrun: the requester is still told, and what it handed over given back.
  shell::PushStackOverflowStep([taken] {
    NotifyProcedureEnd(language::kStackOverflowCode);
    DisposeProcedureParameters(taken.parameters, taken.parameterCount);
    LeaveClientGroup();
  });
  const ProcedureCleanup cleanup(taken.parameters, taken.parameterCount);
  // The requester may go on: everything it handed over is ours now.
  shell::ClearWaitForStart();

  SInt16 lineCount = 0;
  Handle code = language::LoadMethodResource(taken.methodId, &lineCount, nullptr);
  shell::LanguageErrorCode() = 0;
  debugger::PushProcDesc(taken.methodId, true);
  language::CallMethodChecked(code, lineCount, taken.parameterCount, taken.parameters,
                              taken.methodId);
  debugger::PopCodeDesc();
  shell::PopStackOverflowStep();
  if (code != nullptr) language::DisposeMethodLines(code);
  SInt16 error = shell::LanguageErrorCode();
  // Every commit of the method made, none yet known durable: where a test
  // takes the sync that covers them.
  platform::PauseAt("procedure-ended");
  // The requester takes the end for "done", as it takes a reply: the
  // method's saves are durable before it hears of it, and a sync that
  // failed on them is how the method ended.
  if (const OSErr durable = WaitForRunningProcessDurable(kStartProcedureRequest);
      durable != noErr && error == 0)
    error = durable;
  NotifyProcedureEnd(error);
}

}  // namespace server
