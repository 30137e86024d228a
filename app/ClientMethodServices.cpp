#include "app/ClientMethodServices.h"

#include <new>

#include "app/DatabaseMethodServices.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/records/CurrentRecord.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Memory.h"
#include "reports/printing/PrintJob.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientServerState.h"
#include "shell/ErrorReporting.h"

namespace app {

namespace {

// The result and the three parameters of a connection method.
constexpr SInt16 kConnectionMethodParameters = 3;

// What the method left in $0, as a longint.
SInt32 ConnectionMethodResult(const LangValue& value) {
  switch (value.type) {
    case kLongintType: return value.longint;
    case kIntegerType: return value.integer;
    case kBooleanType: return value.boolean;
    case kRealType:
      if (value.real >= -2147483648.0 && value.real <= 2147483647.0) return SInt32(value.real);
      return value.real < 0 ? SInt32(-2147483647 - 1) : SInt32(2147483647);
    default: return 0;
  }
}

}  // namespace

SInt32 RunConnectionMethod(SInt16 slot, SInt32 node, SInt32 connection, SInt32 componentKey) {
  const SInt16 methodId = DatabaseMethodId(slot);
  if (methodId == 0 || methodId == -1) return 0;
  Handle values = NewHandleClear(Size((kConnectionMethodParameters + 1) * sizeof(LangValue)));
  if (values == nullptr) return 0;
  HLock(values);
  auto* value = reinterpret_cast<LangValue*>(*values);
  for (SInt16 i = 0; i <= kConnectionMethodParameters; ++i) new (&value[i]) LangValue;
  const SInt32 parameters[kConnectionMethodParameters] = {node, connection, componentKey};
  for (SInt16 i = 0; i < kConnectionMethodParameters; ++i) {
    value[i + 1].type = kLongintType;
    value[i + 1].longint = parameters[i];
  }

  SInt16 lineCount = 0;
  Handle code = language::LoadMethodResource(methodId, &lineCount, nullptr);
  shell::LanguageErrorCode() = 0;
  // The call chain names it by its place among the database methods.
  debugger::PushDBProcDesc(SInt16(slot + 1));
  language::CallMethodChecked(code, lineCount, kConnectionMethodParameters, values, methodId);
  debugger::PopCodeDesc();
  language::DisposeMethodLines(code);

  const SInt32 result = ConnectionMethodResult(value[0]);
  for (SInt16 i = 0; i <= kConnectionMethodParameters; ++i) DisposeValue(&value[i]);
  DisposeHandle(values);
  // Nothing of the method lives on into request serving: its debugger
  // window, a print job it left open, the windows it opened above the
  // process's first, its record buffers.
  debugger::DismissDebugWindow();
  if (ConnectionMethodSeams().endProcessPrinting != nullptr)
    ConnectionMethodSeams().endProcessPrinting();
  language::UnwindProcessWindowStack(1);
  ReleaseProcessRecords();
  return result;
}

ConnectionMethodCleanup& ConnectionMethodSeams() {
  static ConnectionMethodCleanup seams;
  return seams;
}

void InstallClientMethodServices() {
  server::CurrentClientServerHooks().runConnectionMethod = RunConnectionMethod;
  server::LoadClientBodyCapSettings();
  // -- the print job a connection method left open --
  ConnectionMethodSeams().endProcessPrinting = reports::ClosePrintPicture;
  // -- end of the print job's block --
}

void RemoveClientMethodServices() {
  server::CurrentClientServerHooks().runConnectionMethod = nullptr;
  ConnectionMethodSeams() = ConnectionMethodCleanup{};
  server::CurrentClientBodyCaps() = server::ClientBodyCaps{};
}

}  // namespace app
