// The break manager: one for the program, holding the breakpoints and the
// catches of the open database, the loaded method code and forms that
// belong to which code or form ids (so that a breakpoint is marked directly
// in the line where it sits), and the views that show the lists.
//
// The line interpreter reaches it through the debugger's line hooks
// (debugger/LineBreaks.h), which InstallBreakManager fills; the lists are
// read per user from the structure's 'brkp' and 'atbl' resources when a
// database opens and written back when a debugging process ends.
//
// Code the debugger itself runs (a condition, an expression catch, and
// whatever methods they call) is never checked: while an evaluation for the
// debugger runs, no catch is tried and no breakpoint stops, so a condition
// calling a method cannot re-enter the checks without end.
#pragma once

#include <memory>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/AHandleRegistrator.h"
#include "debugger/breaks/TraceDescs.h"
#include "framework/core/VObject.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class VStreamVIT;
namespace shell {
class VMsgHandler;
}

namespace debugger {

inline constexpr ResType kBreakListType = 'brkp';
inline constexpr ResType kCatchListType = 'atbl';
inline constexpr SInt32 kBreakListVersion = 2;
inline constexpr SInt32 kCatchListVersion = 3;
// The command the views receive when a list changed.
inline constexpr SInt32 kBreakListChangedCommand = 4242;
// A low-memory statistics period, in ticks.
inline constexpr UInt32 kLowMemoryPeriodTicks = 3600;

// Evaluates tokenized code in the run's frame for the debugger: true when
// it ran without error, its value in *value (the caller disposes it).
bool EvaluateForBreak(language::MethodRunState* run, Handle code, LangValue* value);
// The truth of a catch expression's value by its type: real, long integer
// and time not 0, text not empty, boolean its value, a fixed-length string
// whose first character is not 0; every other type false.
bool CatchTruth(const LangValue& value);

// The breakpoints, and a sorted list of their code ids (one entry per
// breakpoint) that answers quickly whether a code id has any.
class ABreakDescArray {
 public:
  SInt32 Count() const { return SInt32(items_.size()); }
  ABreakDesc* At(SInt32 n) const { return items_[size_t(n)].get(); }
  void Append(std::unique_ptr<ABreakDesc> brk);
  // Removes and deletes it.
  void Remove(ABreakDesc* brk);
  void RemoveAll();
  bool HasCodeId(SInt16 codeId) const;

 private:
  std::vector<std::unique_ptr<ABreakDesc>> items_;
  std::vector<SInt16> codeIds_;
};

class ACatchDescArray {
 public:
  SInt32 Count() const { return SInt32(items_.size()); }
  ACatchDesc* At(SInt32 n) const { return items_[size_t(n)].get(); }
  void Append(std::unique_ptr<ACatchDesc> c) { items_.push_back(std::move(c)); }
  std::unique_ptr<ACatchDesc> Replace(SInt32 n, std::unique_ptr<ACatchDesc> c);
  void Remove(SInt32 n) { items_.erase(items_.begin() + n); }
  void RemoveAll() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<ACatchDesc>> items_;
};

class ABreakManager : public VObject {
 public:
  ABreakManager();
  ~ABreakManager() override;

  // --- Ids and lifetime.
  SInt32 NewId() { return ++lastId_; }
  // Empties the break list and both registries and the views, ids from 0
  // again, no live call chain. The catches wait for the next load.
  void ClearAll();
  // Reads 'brkp' and 'atbl' of the current user, or empties the lists.
  void LoadLists();
  OSErr SaveBreaks();
  OSErr SaveCatches();
  // The list forms (inside a typed stream).
  SInt32 WriteBreakList(VStreamVIT* stream);
  SInt32 ReadBreakList(VStreamVIT* stream);
  SInt32 WriteCatchList(VStreamVIT* stream);
  SInt32 ReadCatchList(VStreamVIT* stream);

  // --- Loaded code and forms.
  void RegisterMethodCode(SInt16 codeId, Handle code);
  void UnregisterMethodCode(Handle code);
  void RegisterFormHandle(SInt16 formId, Handle form) { forms_.Register(formId, form); }
  void UnregisterFormHandle(Handle form) { forms_.Unregister(form); }
  SInt16 FindFormId(Handle form) const;
  const AHandleRegistrator& CodeRegistry() const { return code_; }
  const AHandleRegistrator& FormRegistry() const { return forms_; }

  // --- Breakpoints.
  SInt32 AddBreak(const ACodeDesc& descriptor, SInt16 line, bool persistent);
  void RemoveBreakAt(const ACodeDesc& descriptor, SInt16 line);
  void DeleteBreak(SInt32 id);
  void ToggleBreak(SInt32 id);
  void RemoveAllBreaks();
  // The condition from text; the normalised text comes back (cut to size).
  bool SetBreakCondition(SInt32 id, StringPtr text, SInt32 size);
  ABreakDesc* FindBreak(SInt32 id) const;
  SInt32 FindBreakAt(language::MethodRunState* run, SInt16 line);
  SInt16 GetBreakIcon(SInt32 id) const;
  void RemoveTemporaryBreak(SInt32 id);
  const ABreakDescArray& Breaks() const { return breaks_; }

  // --- Catches.
  ACatchCommand* NewCommandCatch(SInt16 command);
  // Appends a catch made elsewhere (NewCatchFromText).
  void AddCatch(std::unique_ptr<ACatchDesc> c);
  void ReplaceCatch(SInt32 id, std::unique_ptr<ACatchDesc> c);
  void ToggleCatch(SInt32 id);
  void DeleteCatch(SInt32 id);
  void RemoveAllCatches();
  bool SetCatchCondition(SInt32 id, StringPtr text, SInt32 size);
  ACatchDesc* FindCatch(SInt32 id) const;
  const ACatchDescArray& Catches() const { return catches_; }

  // --- Checks before a line.
  // False only when no breakpoint has the id.
  bool CheckBreak(language::MethodRunState* run, SInt32 id);
  void CheckCatches(language::MethodRunState* run);

  // --- Views, statistics.
  void AddView(shell::VMsgHandler* view);
  void RemoveView(shell::VMsgHandler* view);
  bool HasView(const shell::VMsgHandler* view) const;
  void NotifyViews();
  SInt32 CountLowMemoryEvent();
  SInt32 LastPeriodLowMemoryEvents() const { return lastPeriodEvents_; }
  // The events of the last period complete at `now`. A period is ended by
  // the first event after it, so without events the one running may be over
  // already: its own count then, and none once a whole empty period has
  // passed since.
  SInt32 LowMemoryEventsBefore(UInt32 now) const;
  SInt32& LiveCallChains() { return liveCallChains_; }

 private:
  // Writes `id` into the marker word of `line` in every registered code of
  // the code id that has that many lines; clearing (id 0) writes only over
  // a positive marker, so step-out marks stay.
  void MarkLine(SInt16 codeId, SInt16 line, SInt16 id);
  void MarkBreaksInCode(SInt16 codeId, Handle code);
  void ClearMarks(ABreakDesc* brk);
  // Steps 3 and 4 of a check: the condition and the skips; true to stop.
  bool WouldStop(ATraceDesc* trace, language::MethodRunState* run);
  SInt32 CatchIndex(SInt32 id) const;

  AHandleRegistrator forms_;
  AHandleRegistrator code_;
  ABreakDescArray breaks_;
  ACatchDescArray catches_;
  std::vector<shell::VMsgHandler*> views_;
  SInt32 lastId_ = 0;
  SInt32 liveCallChains_ = 0;
  SInt32 periodEvents_ = 0;
  SInt32 lastPeriodEvents_ = 0;
  UInt32 periodStart_ = 0;
};

// Whether a native code module runs the database's methods: the lists are
// then not written.
bool NativeCodeRuns();

// The program's manager; null before CreateBreakManager.
ABreakManager* BreakManager();
void CreateBreakManager();
void DeleteBreakManager();
// At every opening and creation of a database, and at closing.
void LoadBreakAndCatchLists();
void ClearBreakAndCatchLists();

// The code-loading hooks' answers.
void RegisterMethodCode(SInt16 codeId, Handle code);
void UnregisterMethodCode(Handle code);
// Loaded forms, registered by the form loading under their ids and
// unregistered as their records are disposed (a handle freed while still
// registered would let a later allocation at the same address pass for
// that form). Nothing without a manager.
void RegisterFormHandle(SInt16 formId, Handle form);
void UnregisterFormHandle(Handle form);

// A catch from text: null for empty text or a single token that is neither
// a command, a method, nor a process or interprocess variable; more tokens
// make an expression catch.
std::unique_ptr<ACatchDesc> NewCatchFromText(const void* text, SInt16 length);

// The breakpoint dialog ("BreakPoint"), asked of the Responder: its texts
// "vLocation=...", "vCondition=...", "vSkipCount=..."; item 1 accepts, 2
// cancels; the answer's text carries "name=value" lines for "vCondition",
// "vSkipCount", "bDisabled" and "cBreakv6". The daemon cancels.
inline constexpr const char* kBreakpointDialog = "BreakPoint";
bool EditBreakpointDialog(SInt32 id);

// Fills the debugger's line hooks and the method loader's hooks with the
// manager's checks and registrations, and the low-memory stage; Remove
// empties them.
void InstallBreakManager();
void RemoveBreakManager();

}  // namespace debugger
