#include "shell/ProcessEnding.h"

#include "framework/core/ResListeners.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/EngineHooks.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

constexpr SInt32 kEndOfProcessPluginMessage = -4;

}  // namespace

void EndProcess(SInt16 slot) {
  taskuser* const ctx = GetContextAt(slot);
  if (slot == 0 || !ctx || ctx->held > 1) return;
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  const ShellServices& services = CurrentShellServices();
  const ApplicationQueries& queries = CurrentApplicationQueries();
  const EngineHooks& engine = EngineCalls();

  // The context being ended may be the running one; it is not made current
  // again afterwards, since it is gone.
  void* const savedContext = g.processContext == ctx ? nullptr : g.processContext;
  void* const savedTables = g.processContext == ctx ? nullptr : g.tableContexts;
  g.processContext = ctx;
  g.tableContexts = ctx->tableContexts;

  RunProcessEndStep(ProcessEndStep::kEndPrintJob, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kCloseExternalWindows, ctx, slot);
  const SInt16 savedSlot = Creation().currentContextSlot;
  Creation().currentContextSlot = slot;
  if (services.sendPluginMessage) services.sendPluginMessage(kEndOfProcessPluginMessage);
  RunProcessEndStep(ProcessEndStep::kReleaseDebuggerState, ctx, slot);

  // Ending and held: a second EndProcess reached from inside one of the
  // steps below (a plug-in ending the process again) returns at once.
  ctx->held = 2;

  if (queries.unusedSequenceNumbers)
    for (const DrawnSequenceNumber& drawn : queries.unusedSequenceNumbers(ctx))
      if (engine.giveBackSequenceNumber) engine.giveBackSequenceNumber(drawn.table, drawn.number);

  RunProcessEndStep(ProcessEndStep::kRemoveTableRegistrations, ctx, slot);
  if (ctx->tableContexts && ctx->inTransaction)
    RunProcessEndStep(ProcessEndStep::kCancelTransaction, ctx, slot);
  ctx->inTransaction = 0;
  RunProcessEndStep(ProcessEndStep::kReleaseSemaphores, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kDisposeNamedSelections, ctx, slot);
  for (SInt16 other = 1; other <= GetContextCount(); ++other)
    if (taskuser* o = GetContextAt(other); o && o != ctx && o->requesterSlot == slot)
      o->requesterSlot = 0;
  RunProcessEndStep(ProcessEndStep::kReleaseConnectionPlugins, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kDisposeNamedSets, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kCloseOpenDocument, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kDisposeProcessWindows, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kReleaseQuickReportAreas, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kClearStructureEditMarks, ctx, slot);
  ForgetProcessResListeners();
  RunProcessEndStep(ProcessEndStep::kReleaseTableContexts, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kReleaseWebGroup, ctx, slot);
  RunProcessEndStep(ProcessEndStep::kReleaseXmlState, ctx, slot);

  // The handles, variables, token and table contexts go with the context;
  // the slot keeps its basic copy, ended and free for reuse.
  ctx->held = 1;
  ReleaseProcessContext(slot);
  Creation().currentContextSlot = savedSlot == slot ? 0 : savedSlot;
  g.processContext = savedContext;
  g.tableContexts = savedTables;
}

}  // namespace shell
