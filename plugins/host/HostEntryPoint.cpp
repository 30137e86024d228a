/*
 * Takes a selector and a parameter block and runs the matching service out of a table of function
 * objects. Two tables work together: constant traits, computed at compile time, say how a number
 * is treated, and the service slots, filled on first use by the subsystems' registrars, say what
 * runs. A scope object saves shared state before the service and puts it back on the way out, so
 * nested calls unwind in order. Outside callers see the real in 80-bit form while most services
 * see a double, so the block is converted on both sides of the dispatch.
 */
#include "plugins/host/HostEntryPoint.h"

#include <array>

#include "framework/system/HandleUtilities.h"
#include "platform/Extended80.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/ConversionSelectors.h"
#include "plugins/host/FieldValueSelectors.h"
#include "plugins/host/HostSemaphores.h"
#include "plugins/host/PrintSelectors.h"
#include "plugins/host/ProcessServices.h"
#include "plugins/host/ProcessWords.h"
#include "plugins/host/RecordSelectors.h"
#include "plugins/host/RegistrySelectors.h"
#include "plugins/host/ResourceSelectors.h"
#include "plugins/host/SelectionArraySelector.h"
#include "plugins/host/StructureInfoSelectors.h"
#include "plugins/host/StructureSelectors.h"
#include "plugins/host/SystemServices.h"
#include "plugins/host/TokenizedCodeSelectors.h"
#include "plugins/host/VariableSelectors.h"
#include "server/clients/DebugLog.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/SchedulerAccounting.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

using HostService = std::function<void(HostParamBlock*)>;

// Both ends belong to the range, so a single number is written twice, as in {46, 46}.
struct SelectorRange {
  SInt16 first, last;
};

// Numbers in 0..606 that have no service.
constexpr SelectorRange kNoService[] = {
    {0, 0},     {32, 35},   {37, 38},   {46, 46},   {48, 49},   {65, 65},   {98, 103},
    {109, 111}, {132, 133}, {159, 159}, {187, 199}, {265, 299}, {364, 378}, {386, 391},
    {404, 404}, {440, 440}, {450, 499}, {540, 549}, {568, 569}, {580, 580},
};
// Accepted and ignored: the call succeeds and nothing runs. 154 and 155 are
// the real conversions alone.
constexpr SelectorRange kIgnored[] = {
    {39, 39},   {52, 55},   {58, 59},   {62, 63},   {70, 72},   {77, 79},   {123, 123}, {138, 141},
    {154, 155}, {181, 182}, {304, 304}, {344, 345}, {402, 402}, {415, 415}, {601, 601},
};
// Record, field, variable and code calls that must not run while the
// process blocks record calls.
constexpr SelectorRange kGated[] = {
    {1, 8},   {13, 18}, {24, 29}, {30, 31},   {36, 36},   {40, 44},
    {51, 51}, {57, 57}, {73, 76}, {166, 166}, {559, 559},
};
// Services that walk the block's lines; HostEntryPoint checks lineCount for these before it lets
// them run.
constexpr SelectorRange kReadsLines[] = {{13, 14}, {518, 518}, {553, 553}};

// The linear search costs nothing per call, since MakeTraits runs it while kTraits is built at
// compile time.
template <size_t N>
constexpr bool InRanges(const SelectorRange (&ranges)[N], SInt32 selector) {
  for (const SelectorRange& r : ranges)
    if (selector >= r.first && selector <= r.last) return true;
  return false;
}

struct SelectorTraits {
  HostSelectorKind kind = HostSelectorKind::kServed;
  bool gated = false;
  bool readsLines = false;
};

// Kinds are tried in order, so a number listed in both kNoService and kIgnored would count as
// having no service. The gate and the line check are set independently of the kind.
constexpr std::array<SelectorTraits, kHostLastSelector + 1> MakeTraits() {
  std::array<SelectorTraits, kHostLastSelector + 1> traits{};
  for (SInt32 s = 0; s <= kHostLastSelector; ++s) {
    SelectorTraits& t = traits[size_t(s)];
    if (InRanges(kNoService, s))
      t.kind = HostSelectorKind::kNoService;
    else if (InRanges(kIgnored, s))
      t.kind = HostSelectorKind::kIgnored;
    else if (s >= 602 && s <= 604)
      t.kind = HostSelectorKind::kSemaphore;
    t.gated = InRanges(kGated, s);
    t.readsLines = InRanges(kReadsLines, s);
  }
  return traits;
}
constexpr std::array<SelectorTraits, kHostLastSelector + 1> kTraits = MakeTraits();

struct HostTable {
  bool filled = false;
  std::array<HostService, kHostLastSelector + 1> services;
};

HostTable& Table() {
  static HostTable table;
  if (!table.filled) {
    // Set before the registrars run, so that one which reaches Table() again gets the table and
    // does not start the fill over.
    table.filled = true;
    // Drops functions for numbers that are not kServed, such as 602. If two registrars give the
    // same number, the later one wins.
    const auto add = [](SInt32 s, HostService serve) {
      if (s >= 1 && s <= kHostLastSelector && kTraits[size_t(s)].kind == HostSelectorKind::kServed)
        table.services[size_t(s)] = std::move(serve);
    };
    RegisterApplicationServices(add);
    RegisterRegistrySelectors(add);
    RegisterProcessServices(add);
    RegisterResourceSelectors(add);
    RegisterSystemServices(add);
    RegisterStructureInfoSelectors(add);
    RegisterRecordSelectors(add);
    RegisterFieldValueSelectors(add);
    RegisterStructureSelectors(add);
    RegisterSelectionArraySelector(add);
    RegisterPrintSelectors(add);
    RegisterProcessWords(add);
    RegisterVariableSelectors(add);
    RegisterTokenizedCodeSelectors(add);
    RegisterConversionSelectors(add);
  }
  return table;
}

HostEntryHookTable gEntryHooks;

// Without a current process nothing is blocked.
bool RecordCallsBlocked() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr && self->recordCallBlocked != 0;
}

// What every call does around its service: the debug log's line, the
// scheduler's account of system time stopped, and the record call guard,
// the low memory alert flag and the language's error code given back.
class EntryCallScope {
 public:
  // The hook's pointer is copied once, so the destructor restores the same counter even if the
  // hook changes during the call. guard_ must stay declared before savedGuard_, which reads it.
  explicit EntryCallScope(SInt32 selector)
      : guard_(gEntryHooks.guardedSection),
        savedGuard_(guard_ != nullptr ? *guard_ : 0),
        savedAlertFlag_(LowMemoryAlertFlag) {
    server::VDebugLogger::LogExternCall(selector);
    // Only time charged to the system is stopped. The result is kept so that the destructor
    // resumes just what this level stopped, and a nested level that finds another code leaves it
    // alone.
    accountingStopped_ = shell::SchedulerAccountingOn() &&
                         shell::GetSchedulerTimeCode() == shell::kSchedulerCodeSystem;
    if (accountingStopped_) shell::EndSchedulerTime();
  }
  ~EntryCallScope() {
    if (accountingStopped_) shell::AccountSchedulerTime(shell::kSchedulerCodeSystem);
    server::VDebugLogger::EndCall();
    LowMemoryAlertFlag = savedAlertFlag_;
    // Cleared, not restored: an error of 12 from before the call is also 0 afterwards.
    shell::LanguageErrorCode() = 0;
    if (guard_ != nullptr) *guard_ = savedGuard_;
  }
  // A copy would run the destructor's steps a second time.
  EntryCallScope(const EntryCallScope&) = delete;
  EntryCallScope& operator=(const EntryCallScope&) = delete;

 private:
  SInt16* guard_;
  SInt16 savedGuard_;
  UInt8 savedAlertFlag_;
  bool accountingStopped_ = false;
};

// The real at +288 in place: the 80-bit form outside callers use and the
// double services read.
void RealToDouble(HostParamBlock* block) {
  const double value = x80tod(&block->real.extended);
  block->real.value = value;
}
void RealToExtended(HostParamBlock* block) {
  // The local copy keeps the input intact while dtox80 writes over the same place in the block.
  const double value = block->real.value;
  dtox80(&value, &block->real.extended);
}

}  // namespace

HostEntryHookTable& HostEntryHooks() { return gEntryHooks; }

HostSelectorKind ClassifyHostSelector(SInt32 selector) {
  if (selector < 0 || selector > kHostLastSelector) return HostSelectorKind::kNoService;
  return kTraits[size_t(selector)].kind;
}

bool IsGatedHostSelector(SInt32 selector) {
  return selector >= 0 && selector <= kHostLastSelector && kTraits[size_t(selector)].gated;
}

bool ReadsHostLines(SInt32 selector) {
  return selector >= 0 && selector <= kHostLastSelector && kTraits[size_t(selector)].readsLines;
}

void HostEntryPoint(SInt32 selector, HostParamBlock* block) {
  // Leaves before the scope exists, so a call without a block is not logged and clears no error.
  if (block == nullptr) return;
  // The semaphores come first and alone: they write their own error word
  // and nothing of the rest happens. Negated they do nothing at all.
  if (selector >= 602 && selector <= 604) {
    ServeSemaphoreSelector(selector, block);
    return;
  }
  // Lives until the function returns, so the saved state is put back after the real's conversion
  // at the end.
  const EntryCallScope scope(selector);

  // The magnitude as a 16-bit number, as the internal callers have always
  // been read.
  const bool internal = selector < 0;
  // -500 gives 500, and -65537 gives 65537, cut to 16 bits: 1. Negating as 64 bits keeps the
  // lowest SInt32 from overflowing.
  const SInt32 sel = internal ? UInt16(-SInt64(selector)) : selector;
  block->internalCall = internal ? 1 : 0;
  // 154 is handed a double already, and 56 gets its bytes untouched.
  if (!internal && sel != 56 && sel != 154) RealToDouble(block);
  // Cleared before the dispatch, so gated and ignored calls answer 0 without doing anything more.
  block->error = 0;

  // sel cannot be negative here, so this one comparison is enough to keep the index below within
  // the tables.
  if (sel > kHostLastSelector) {
    block->error = -1;
  } else {
    const SelectorTraits& traits = kTraits[size_t(sel)];
    if (traits.gated && RecordCallsBlocked()) {
      // Skipped: nothing changes and the answer is success.
    } else if (traits.kind == HostSelectorKind::kNoService) {
      block->error = -1;
    } else if (traits.kind == HostSelectorKind::kServed) {
      // Checked before the slot is looked up, so a bad count answers -2 even where no service is
      // registered.
      if (traits.readsLines && (block->lineCount < 0 || block->lineCount > kHostMaxLines)) {
        // More lines than a block holds would be read past its end.
        block->error = -2;
      } else if (const HostService& serve = Table().services[size_t(sel)]) {
        serve(block);
      } else {
        block->error = -1;
      }
    }
  }

  // Also runs after a refused call, so an outside caller gets the 80-bit form back with an error
  // too. 155 is left out because its answer is the double.
  if (!internal && sel != 56 && sel != 155) RealToExtended(block);
}

SInt16 ReadFieldForProgram(SInt16 table, SInt16 field, HostVariable* variable) {
  // Negated, so the log shows the same line as an internal call through HostEntryPoint.
  const EntryCallScope scope(-SInt32(kHostSelGetFieldValue));
  // A blocked read answers 0 and leaves the variable as it was.
  if (kTraits[kHostSelGetFieldValue].gated && RecordCallsBlocked()) return 0;
  return ReadFieldIntoVariable(table, field, variable);
}

void SetHostSelector(SInt32 selector, std::function<void(HostParamBlock*)> serve) {
  if (ClassifyHostSelector(selector) != HostSelectorKind::kServed || selector == 0) return;
  // Table() registers the subsystems' services first, so a function given here replaces theirs and
  // is not overwritten by a later first fill.
  Table().services[size_t(selector)] = std::move(serve);
}

bool HostSelectorServed(SInt32 selector) {
  return selector >= 1 && selector <= kHostLastSelector &&
         Table().services[size_t(selector)] != nullptr;
}

void ResetHostSelectorsForTests() {
  HostTable& table = Table();
  // Emptied one by one because the next fill writes only the numbers that registrars claim; a
  // function set on any other number would survive it. With filled false, the next Table() call
  // registers everything again.
  for (HostService& s : table.services) s = nullptr;
  table.filled = false;
  ResetProcessServicesForTests();
}

}  // namespace plugins
