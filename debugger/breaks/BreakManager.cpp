/*
 * Keeps the debugger's breakpoints and catches and decides, while methods run, whether the process
 * should stop. A persistent breakpoint is held as a descriptor in breaks_, and its id is also
 * written into its line in the registered copies of the method's code, so adding or removing one
 * has to handle both. The hooks set by InstallBreakManager lead to the one global manager:
 * CheckBreak and CheckCatches ask WouldStop and then leave a request on the running call chain.
 * The lists are streamed to resources chosen by the current user's id. The hooks and the load,
 * clear and register functions do nothing while no manager exists.
 */
#include "debugger/breaks/BreakManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/AStack.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/LowMemoryHandler.h"
#include "language/core/EditorServices.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodResources.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenizedCode.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "shell/ProcessContextTable.h"
#include "shell/ShellHelpers.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

std::unique_ptr<ABreakManager> gBreakManager;

// Code run for the debugger, and a process already stopped in it, are never
// stopped again.
bool ChecksSuspended() {
  // A condition is itself code run for the debugger, so without this test its own lines could set
  // off further checks.
  if (language::DebuggerEvaluationNesting() > 0) return true;
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process && process->inDebugger;
}

std::string PascalText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// The descriptor the run's code belongs to: the code id of the running
// method, as the interpreter attached it.
SInt16 RunCodeId(const language::MethodRunState* run) { return run ? run->methodId : 0; }

// The list's resource of the current user (1 without security).
SInt16 ListResourceId() {
  // An id of 0 or below also leads to resource 1, the one user 1 has.
  const SInt16 user = GetCurrentUserID();
  return user > 0 ? user : SInt16(1);
}

// Streams a list into a new block and stores its bytes. When the header or the list cannot be
// written, it returns before the store, so the resource saved earlier stays. It calls the global
// manager without a null test, so that manager must exist.
OSErr SaveList(ResType type, SInt32 (ABreakManager::*write)(VStreamVIT*)) {
  // Nothing is written in this case, yet the caller is told of no error.
  if (NativeCodeRuns()) return noErr;
  VHandleStreamVIT stream;
  SInt32 err = stream.WriteHeader();
  if (err == 0) err = (BreakManager()->*write)(&stream);
  if (err != 0) return OSErr(err);
  Handle block = nullptr;
  // The block now belongs to this function, which has to dispose of it after the store.
  stream.DetachHandle(&block);
  if (!block) return memFullErr;
  const OSErr stored = StorePseudoResource(type, ListResourceId(), *block, GetHandleSize(block));
  DisposeHandle(block);
  return stored;
}

// Reads a list resource of the current user; an absent one reads nothing.
void LoadList(ResType type, SInt32 (ABreakManager::*read)(VStreamVIT*)) {
  Handle data = GetPseudoResource(type, ListResourceId(), true);
  if (!data) return;
  Handle copy = data;
  // HandToHand puts a new handle into copy, so the stream works on its own block and not on the
  // resource's.
  if (HandToHand(&copy) != noErr) return;
  VHandleStreamVIT stream;
  stream.SetHandle(copy);
  // The error can be dropped because both readers leave their list empty when they fail.
  if (stream.ReadHeader() == 0) (void)(BreakManager()->*read)(&stream);
}

}  // namespace

// Either of the two sources is enough. LoadLists then reads nothing and SaveList writes nothing.
bool NativeCodeRuns() {
  auto installed = language::GetMethodResourceHooks().codeRunnerInstalled;
  return ::CodeRunnerActive() || (installed && installed());
}

// --- Evaluation.

bool EvaluateForBreak(language::MethodRunState* run, Handle code, LangValue* value) {
  // The level lends the run's frame to the code for this one call; a run without a frame passes
  // null instead. The caller disposes of value, as WouldStop does even after a failed run.
  AStackEntry level;
  level.frame = run ? run->frame : nullptr;
  return language::RunCodeForDebugger(level.frame ? &level : nullptr, code, value) == 0;
}

// Each type has its own test, and a type not listed is false. This differs from WouldStop, where a
// result that is not Boolean stops whatever its value.
bool CatchTruth(const LangValue& v) {
  switch (v.type) {
    case kRealType: return v.real != 0.0;
    case kTextType: return v.size != 0;
    case kBooleanType: return v.boolean != 0;
    case kLongintType:
    case kTimeType: return v.longint != 0;
    // A string whose first character is zero counts as empty, even when its length is not 0.
    case kFixedStringType: return v.string[0] > 0 && v.string[1] != 0;
    default: return false;
  }
}

// --- The arrays.

void ABreakDescArray::Append(std::unique_ptr<ABreakDesc> brk) {
  const SInt16 id = brk->Code() ? brk->Code()->CodeId() : SInt16(0);
  // codeIds_ stays sorted for the binary search in HasCodeId and holds one id per breakpoint,
  // repeats included: {3, 7} and another breakpoint in 7 give {3, 7, 7}.
  codeIds_.insert(std::upper_bound(codeIds_.begin(), codeIds_.end(), id), id);
  items_.push_back(std::move(brk));
}

void ABreakDescArray::Remove(ABreakDesc* brk) {
  auto at = std::find_if(items_.begin(), items_.end(), [brk](auto& b) { return b.get() == brk; });
  if (at == items_.end()) return;
  // Read before the erase below, which destroys the breakpoint; the caller must not use brk
  // afterwards.
  const SInt16 id = brk->Code() ? brk->Code()->CodeId() : SInt16(0);
  auto code = std::lower_bound(codeIds_.begin(), codeIds_.end(), id);
  // One copy goes, not the whole run of equal ids: {3, 7, 7} becomes {3, 7}, and HasCodeId(7)
  // still holds for the other breakpoint.
  if (code != codeIds_.end() && *code == id) codeIds_.erase(code);
  items_.erase(at);
}

void ABreakDescArray::RemoveAll() {
  items_.clear();
  codeIds_.clear();
}

bool ABreakDescArray::HasCodeId(SInt16 codeId) const {
  return std::binary_search(codeIds_.begin(), codeIds_.end(), codeId);
}

// The swap hands the old catch back to the caller, and dropping the result destroys it. n is not
// checked and must be a valid index.
std::unique_ptr<ACatchDesc> ACatchDescArray::Replace(SInt32 n, std::unique_ptr<ACatchDesc> c) {
  std::swap(items_[size_t(n)], c);
  return c;
}

// --- The manager.

ABreakManager::ABreakManager() : periodStart_(TickCount()) {}
ABreakManager::~ABreakManager() = default;

// Forgets the registered code, forms and views as well, without telling the views. The catches
// stay; LoadLists empties those itself.
void ABreakManager::ClearAll() {
  breaks_.RemoveAll();
  lastId_ = 0;
  code_.RemoveAll();
  forms_.RemoveAll();
  views_.clear();
  liveCallChains_ = 0;
}

// Marks no lines: ClearAll has emptied code_, and RegisterMethodCode writes the marks when a
// method's code is registered later.
void ABreakManager::LoadLists() {
  ClearAll();
  catches_.RemoveAll();
  if (NativeCodeRuns()) return;
  LoadList(kBreakListType, &ABreakManager::ReadBreakList);
  LoadList(kCatchListType, &ABreakManager::ReadCatchList);
}

OSErr ABreakManager::SaveBreaks() {
  return SaveList(kBreakListType, &ABreakManager::WriteBreakList);
}
OSErr ABreakManager::SaveCatches() {
  return SaveList(kCatchListType, &ABreakManager::WriteCatchList);
}

SInt32 ABreakManager::WriteBreakList(VStreamVIT* stream) {
  // Stored negative, since ReadListHeader refuses a version of 0 or above.
  const SInt32 version = -kBreakListVersion;
  SInt32 count = 0;
  // The count comes before the elements in the stream, so it has to be taken with the same
  // Persistent test as the loop that writes them.
  for (SInt32 i = 0; i < breaks_.Count(); ++i) count += breaks_.At(i)->Persistent() ? 1 : 0;
  SInt32 err = stream->PutLong(&version);
  if (err == 0) err = stream->PutLong(&count);
  for (SInt32 i = 0; err == 0 && i < breaks_.Count(); ++i)
    if (breaks_.At(i)->Persistent()) err = breaks_.At(i)->SaveToStreamVIT(stream);
  return err;
}

namespace {

// The list header: a negative version at least `version`, then the count,
// which must fit in what the stream still holds (every element takes at
// least `smallest` bytes) before anything is made for it.
SInt32 ReadListHeader(VStreamVIT* stream, SInt32 version, SInt32 smallest, SInt32 available,
                      SInt32* count) {
  SInt32 stored = 0;
  SInt32 err = stream->GetLong(&stored);
  if (err != 0) return err;
  // Widened before the negation, because the lowest SInt32 has no positive counterpart. Higher
  // versions pass too: if version is 2, a stored -2 or -3 is accepted, while -1 and 5 are refused.
  if (stored >= 0 || SInt64(-SInt64(stored)) < version) return -1;
  if ((err = stream->GetLong(count)) != 0) return err;
  const SInt64 left = SInt64(available) - stream->GetPosition();
  // Multiplied in 64 bits, so a huge count cannot wrap round to a small size. With 25 bytes left
  // and a smallest of 10, a count of 2 passes and 3 is refused.
  if (*count < 0 || SInt64(*count) * smallest > left) return -1;
  return 0;
}

// The least a streamed breakpoint or catch takes: the trace part (three
// words and the condition's length).
constexpr SInt32 kSmallestTrace = 10;

// A stream of another kind gives the largest SInt32, and the size test in ReadListHeader then
// hardly limits the count.
SInt32 StreamSize(VStreamVIT* stream) {
  auto* handleStream = dynamic_cast<VHandleStreamVIT*>(stream);
  return handleStream ? handleStream->GetCount() : SInt32(0x7FFFFFFF);
}

}  // namespace

// Reads the whole list or nothing: a failure in one element also drops those read before it.
SInt32 ABreakManager::ReadBreakList(VStreamVIT* stream) {
  breaks_.RemoveAll();
  SInt32 count = 0;
  SInt32 err =
      ReadListHeader(stream, kBreakListVersion, kSmallestTrace, StreamSize(stream), &count);
  for (SInt32 i = 0; err == 0 && i < count; ++i) {
    auto brk = std::make_unique<ABreakDesc>(NewId());
    err = brk->LoadFromStreamVIT(stream, 0);
    if (err == 0) breaks_.Append(std::move(brk));
  }
  if (err != 0) {
    breaks_.RemoveAll();
    return err;
  }
  // A breakpoint whose method is gone is dropped.
  for (SInt32 i = breaks_.Count() - 1; i >= 0; --i) {
    // The walk runs from the end because Remove closes the gap; a forward walk would skip the
    // element that moves into it.
    ABreakDesc* brk = breaks_.At(i);
    if (!brk->Code() || !brk->Code()->ResolveIds()) breaks_.Remove(brk);
  }
  return 0;
}

SInt32 ABreakManager::WriteCatchList(VStreamVIT* stream) {
  const SInt32 version = -kCatchListVersion;
  const SInt32 count = catches_.Count();
  SInt32 err = stream->PutLong(&version);
  if (err == 0) err = stream->PutLong(&count);
  for (SInt32 i = 0; err == 0 && i < count; ++i) {
    // The tag goes first, as ReadCatchList needs it to make the right kind of catch before that
    // catch can load itself.
    const SInt32 tag = SInt32(catches_.At(i)->GetTag());
    err = stream->PutLong(&tag);
    if (err == 0) err = catches_.At(i)->SaveToStreamVIT(stream);
  }
  return err;
}

SInt32 ABreakManager::ReadCatchList(VStreamVIT* stream) {
  catches_.RemoveAll();
  SInt32 count = 0;
  // Each catch has a four-byte tag before its trace part, so it takes at least 14 bytes.
  SInt32 err =
      ReadListHeader(stream, kCatchListVersion, kSmallestTrace + 4, StreamSize(stream), &count);
  for (SInt32 i = 0; err == 0 && i < count; ++i) {
    SInt32 tag = 0;
    if ((err = stream->GetLong(&tag)) != 0) break;
    std::unique_ptr<ACatchDesc> c = NewCatchOfTag(OSType(tag), NewId());
    // With no catch to read the element, its length is unknown and the next one cannot be found,
    // so the read ends and the list is emptied.
    if (!c) {
      err = -108;
      break;
    }
    err = c->LoadFromStreamVIT(stream, 0);
    if (err == 0) catches_.Append(std::move(c));
  }
  if (err != 0) catches_.RemoveAll();
  return err;
}

// Writes id into the line's word in each registered handle with this code id, since one method may
// be registered more than once; an id of 0 clears the mark. Lines count from 1, but the array of
// line handles starts at 0.
void ABreakManager::MarkLine(SInt16 codeId, SInt16 line, SInt16 id) {
  if (line < 1) return;
  for (SInt32 n = 0; n < code_.Count(); ++n) {
    if (code_.IdAt(n) != codeId) continue;
    Handle code = Handle(const_cast<void*>(code_.HandleAt(n)));
    if (line > language::MethodLineCount(code)) continue;
    Handle lineHandle = language::MethodLines(code)[line - 1];
    if (!lineHandle || GetHandleSize(lineHandle) < 2) continue;
    UInt8* word = reinterpret_cast<UInt8*>(*lineHandle) + language::kLineWordBreakOrNext;
    // When clearing, a word that is 0 or negative holds no breakpoint id and is left alone.
    if (id == 0 && SInt16(platform::ReadBE16(word)) <= 0) continue;
    platform::WriteBE16(word, UInt16(id));
  }
}

void ABreakManager::MarkBreaksInCode(SInt16 codeId, Handle code) {
  // A quick way out for the methods that have no breakpoint.
  if (!breaks_.HasCodeId(codeId)) return;
  const SInt32 count = language::MethodLineCount(code);
  for (SInt32 i = 0; i < breaks_.Count(); ++i) {
    ABreakDesc* brk = breaks_.At(i);
    // Temporary breakpoints are not written into the code, just as AddBreak marks none for them.
    // Disabled ones are, and CheckBreak passes them by.
    if (!brk->Persistent() || !brk->Code() || brk->Code()->CodeId() != codeId) continue;
    if (brk->Line() < 1 || brk->Line() > count) continue;
    Handle line = language::MethodLines(code)[brk->Line() - 1];
    if (line && GetHandleSize(line) >= 2)
      platform::WriteBE16(reinterpret_cast<UInt8*>(*line) + language::kLineWordBreakOrNext,
                          UInt16(brk->Id()));
  }
}

// Must run before breaks_.Remove, which destroys the descriptor read here.
void ABreakManager::ClearMarks(ABreakDesc* brk) {
  if (brk->Code()) MarkLine(brk->Code()->CodeId(), brk->Line(), 0);
}

void ABreakManager::RegisterMethodCode(SInt16 codeId, Handle code) {
  if (!code) return;
  code_.Register(codeId, code);
  MarkBreaksInCode(codeId, code);
}

void ABreakManager::UnregisterMethodCode(Handle code) {
  SInt16 codeId = 0;
  // The id is fetched while the handle is still registered, because the rest of the method needs
  // it.
  if (!code_.Find(code, &codeId)) return;
  code_.Unregister(code);
  if (!breaks_.HasCodeId(codeId)) return;
  bool removed = false;
  for (SInt32 i = breaks_.Count() - 1; i >= 0; --i) {
    ABreakDesc* brk = breaks_.At(i);
    // Persistent breakpoints outlive the code and are marked again when the method is next
    // registered; temporary ones go with it.
    if (brk->Persistent() || !brk->Code() || brk->Code()->CodeId() != codeId) continue;
    ClearMarks(brk);
    breaks_.Remove(brk);
    removed = true;
  }
  // One notice for the whole walk, and none when nothing was removed.
  if (removed) NotifyViews();
}

SInt16 ABreakManager::FindFormId(Handle form) const {
  SInt16 id = 0;
  return forms_.Find(form, &id) ? id : SInt16(0);
}

// Returns the new id, or 0 when the method cannot be resolved or the line already has a
// breakpoint, even a disabled or temporary one. A temporary breakpoint is added without marking
// the code or telling the views.
SInt32 ABreakManager::AddBreak(const ACodeDesc& descriptor, SInt16 line, bool persistent) {
  std::unique_ptr<ACodeDesc> clone = descriptor.Clone();
  if (!clone || !clone->ResolveIds()) return 0;
  for (SInt32 i = 0; i < breaks_.Count(); ++i) {
    ABreakDesc* brk = breaks_.At(i);
    if (brk->Line() == line && brk->Code() && brk->Code()->IsSame(*clone)) return 0;
  }
  // Taken now, because the clone is moved into the breakpoint on the next line.
  const SInt16 codeId = clone->CodeId();
  auto brk = std::make_unique<ABreakDesc>(NewId(), std::move(clone), line, persistent);
  const SInt32 id = brk->Id();
  breaks_.Append(std::move(brk));
  if (persistent) {
    MarkLine(codeId, line, SInt16(id));
    NotifyViews();
  }
  return id;
}

void ABreakManager::RemoveBreakAt(const ACodeDesc& descriptor, SInt16 line) {
  std::unique_ptr<ACodeDesc> clone = descriptor.Clone();
  if (!clone || !clone->ResolveIds()) return;
  for (SInt32 i = breaks_.Count() - 1; i >= 0; --i) {
    ABreakDesc* brk = breaks_.At(i);
    if (brk->Line() == line && brk->Code() && brk->Code()->IsSame(*clone)) breaks_.Remove(brk);
  }
  // Runs even when no breakpoint matched, so a mark left on the line is cleared as well.
  MarkLine(clone->CodeId(), line, 0);
  NotifyViews();
}

ABreakDesc* ABreakManager::FindBreak(SInt32 id) const {
  for (SInt32 i = 0; i < breaks_.Count(); ++i)
    if (breaks_.At(i)->Id() == id) return breaks_.At(i);
  return nullptr;
}

void ABreakManager::DeleteBreak(SInt32 id) {
  ABreakDesc* brk = FindBreak(id);
  if (!brk) return;
  ClearMarks(brk);
  breaks_.Remove(brk);
  NotifyViews();
}

void ABreakManager::ToggleBreak(SInt32 id) {
  if (ABreakDesc* brk = FindBreak(id)) {
    // The mark in the code stays; CheckBreak looks at the flag when the line is reached.
    brk->SetDisabled(!brk->Disabled());
    NotifyViews();
  }
}

// Removes temporary breakpoints too. The marks are cleared by walking the lines of the registered
// code, not by asking each breakpoint.
void ABreakManager::RemoveAllBreaks() {
  breaks_.RemoveAll();
  for (SInt32 n = 0; n < code_.Count(); ++n) {
    Handle code = Handle(const_cast<void*>(code_.HandleAt(n)));
    const SInt32 count = language::MethodLineCount(code);
    for (SInt32 i = 0; i < count; ++i) {
      Handle line = language::MethodLines(code)[i];
      if (!line || GetHandleSize(line) < 2) continue;
      UInt8* word = reinterpret_cast<UInt8*>(*line) + language::kLineWordBreakOrNext;
      // Only a positive word is a breakpoint id; other values are kept.
      if (SInt16(platform::ReadBE16(word)) > 0) platform::WriteBE16(word, 0);
    }
  }
  NotifyViews();
}

namespace {

// The text tokenized into the trace's condition, then given back as the
// code reads (cut to size).
void ApplyConditionText(ATraceDesc* trace, StringPtr text, SInt32 size) {
  // An empty text gives a null code, which takes the condition away. The text parameter serves
  // both ways: the caller gets back what the tokenizer made of its input.
  Handle code = text[0] > 0 ? language::TokenizeText(nullptr, text + 1, text[0]) : nullptr;
  trace->SetCondition(code);
  CodeTextCut(code, text, size);
}

}  // namespace

bool ABreakManager::SetBreakCondition(SInt32 id, StringPtr text, SInt32 size) {
  ABreakDesc* brk = FindBreak(id);
  if (!brk) return false;
  ApplyConditionText(brk, text, size);
  return true;
}

// Finds disabled and temporary breakpoints as well, and returns 0 for none. A null run has code id
// 0.
SInt32 ABreakManager::FindBreakAt(language::MethodRunState* run, SInt16 line) {
  const SInt16 codeId = RunCodeId(run);
  if (!breaks_.HasCodeId(codeId)) return 0;
  for (SInt32 i = 0; i < breaks_.Count(); ++i) {
    ABreakDesc* brk = breaks_.At(i);
    if (brk->Line() == line && brk->Code() && brk->Code()->CodeId() == codeId) return brk->Id();
  }
  return 0;
}

SInt16 ABreakManager::GetBreakIcon(SInt32 id) const {
  if (id == 0 || id == -3 || id == -4) return 0;
  const ABreakDesc* brk = FindBreak(id);
  if (!brk) return 0;
  // Tested first, so a disabled temporary breakpoint shows the disabled icon.
  if (brk->Disabled()) return kTraceIconDisabled;
  return brk->Persistent() ? kTraceIconEnabled : kTraceIconTemporary;
}

void ABreakManager::RemoveTemporaryBreak(SInt32 id) {
  ABreakDesc* brk = FindBreak(id);
  // A persistent breakpoint is left alone, so the caller may pass an id without knowing its kind.
  if (!brk || brk->Persistent()) return;
  ClearMarks(brk);
  breaks_.Remove(brk);
  NotifyViews();
}

ACatchCommand* ABreakManager::NewCommandCatch(SInt16 command) {
  auto c = std::make_unique<ACatchCommand>(NewId(), command);
  // catches_ keeps the ownership; the pointer is good until the catch is deleted or replaced.
  ACatchCommand* made = c.get();
  catches_.Append(std::move(c));
  return made;
}

void ABreakManager::AddCatch(std::unique_ptr<ACatchDesc> c) {
  if (c) catches_.Append(std::move(c));
}

SInt32 ABreakManager::CatchIndex(SInt32 id) const {
  for (SInt32 i = 0; i < catches_.Count(); ++i)
    if (catches_.At(i)->Id() == id) return i;
  return -1;
}

ACatchDesc* ABreakManager::FindCatch(SInt32 id) const {
  const SInt32 n = CatchIndex(id);
  return n >= 0 ? catches_.At(n) : nullptr;
}

void ABreakManager::ReplaceCatch(SInt32 id, std::unique_ptr<ACatchDesc> c) {
  const SInt32 n = CatchIndex(id);
  if (n < 0 || !c) return;
  // The new catch takes over the id and the place in the list, so later look-ups by id find it,
  // and CheckCatches tries it in the same turn as the old one.
  c->SetId(id);
  catches_.Replace(n, std::move(c));
}

void ABreakManager::ToggleCatch(SInt32 id) {
  if (ACatchDesc* c = FindCatch(id)) c->SetDisabled(!c->Disabled());
}

void ABreakManager::DeleteCatch(SInt32 id) {
  const SInt32 n = CatchIndex(id);
  if (n >= 0) catches_.Remove(n);
}

void ABreakManager::RemoveAllCatches() { catches_.RemoveAll(); }

bool ABreakManager::SetCatchCondition(SInt32 id, StringPtr text, SInt32 size) {
  ACatchDesc* c = FindCatch(id);
  if (!c) return false;
  ApplyConditionText(c, text, size);
  return true;
}

// The condition comes before the skip count, so only hits that meet the condition use up a skip.
// With a skip count of 2 and two skips left, the first two such hits pass and the third stops.
bool ABreakManager::WouldStop(ATraceDesc* trace, language::MethodRunState* run) {
  if (Handle condition = trace->Condition()) {
    LangValue value;
    const bool ran = EvaluateForBreak(run, condition, &value);
    // A condition that fails to run does not stop the process. One that gives something other than
    // a Boolean does, even the number 0.
    const bool stop = ran && (value.type != kBooleanType || value.boolean != 0);
    DisposeValue(&value);
    if (!stop) return false;
  }
  if (trace->SkipCount() > 0 && trace->SkipsLeft() > 0) {
    trace->SetSkipsLeft(SInt16(trace->SkipsLeft() - 1));
    return false;
  }
  return true;
}

// The result tells whether id belongs to a breakpoint, not whether the process stops: a disabled
// or skipped one still gives true.
bool ABreakManager::CheckBreak(language::MethodRunState* run, SInt32 id) {
  ABreakDesc* brk = FindBreak(id);
  if (!brk) return false;
  if (brk->Disabled() || ChecksSuspended()) return true;
  if (!WouldStop(brk, run)) return true;
  // This only leaves a request on the call chain; without a running chain nothing is requested.
  if (AStack* chain = RunningCallChain()) chain->SetBreakRequest(kTraceBreakpoint, brk);
  return true;
}

void ABreakManager::CheckCatches(language::MethodRunState* run) {
  if (catches_.Count() == 0 || !run || ChecksSuspended()) return;
  // Leaves when the run has no valid current line.
  if (run->currentLine < 1 || run->currentLine > run->lineCount) return;
  // From the last: a catch added later is tried first. A catch that is
  // deleted while its condition runs ends the search.
  for (SInt32 i = catches_.Count() - 1; i >= 0; --i) {
    if (i >= catches_.Count()) return;
    ACatchDesc* c = catches_.At(i);
    // Matches is asked before WouldStop, so a catch that does not apply neither runs its condition
    // nor uses up a skip.
    if (c->Disabled() || !c->Matches(run)) continue;
    if (!WouldStop(c, run)) continue;
    if (AStack* chain = RunningCallChain()) chain->SetBreakRequest(kTraceCatch, c);
    // The first catch that stops ends the search, and the earlier ones keep their skips.
    return;
  }
}

void ABreakManager::AddView(shell::VMsgHandler* view) {
  // A view added twice is kept once, so it gets one command per change. The list holds plain
  // pointers, so a view must be taken off before it is destroyed.
  if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void ABreakManager::RemoveView(shell::VMsgHandler* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

bool ABreakManager::HasView(const shell::VMsgHandler* view) const {
  return std::find(views_.begin(), views_.end(), view) != views_.end();
}

void ABreakManager::NotifyViews() {
  // A copy: a view may take itself off the list while it answers.
  const std::vector<shell::VMsgHandler*> views = views_;
  // The view added last is told first.
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    (*it)->DoCommand(nullptr, kBreakListChangedCommand);
}

// Only counts and frees nothing, hence the 0. A period is closed by the first event after its end,
// and that event still counts in the old period.
SInt32 ABreakManager::CountLowMemoryEvent() {
  ++periodEvents_;
  const UInt32 now = TickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks.
  if (UInt32(now - periodStart_) > kLowMemoryPeriodTicks) {
    lastPeriodEvents_ = periodEvents_;
    periodEvents_ = 0;
    periodStart_ = now;
  }
  return 0;
}

// Inside the running period the answer is the count of the one before. Up to one period later, no
// event has closed the running period yet, so its own counter holds the answer. After that a whole
// period has passed without events, which gives 0.
SInt32 ABreakManager::LowMemoryEventsBefore(UInt32 now) const {
  const UInt32 elapsed = UInt32(now - periodStart_);
  if (elapsed <= kLowMemoryPeriodTicks) return lastPeriodEvents_;
  return elapsed <= 2 * kLowMemoryPeriodTicks ? periodEvents_ : 0;
}

// --- The program's manager.

ABreakManager* BreakManager() { return gBreakManager.get(); }

void CreateBreakManager() { gBreakManager = std::make_unique<ABreakManager>(); }

void DeleteBreakManager() { gBreakManager.reset(); }

void LoadBreakAndCatchLists() {
  if (gBreakManager) gBreakManager->LoadLists();
}

void ClearBreakAndCatchLists() {
  if (gBreakManager) gBreakManager->ClearAll();
}

void RegisterMethodCode(SInt16 codeId, Handle code) {
  if (gBreakManager) gBreakManager->RegisterMethodCode(codeId, code);
}

void UnregisterMethodCode(Handle code) {
  if (gBreakManager) gBreakManager->UnregisterMethodCode(code);
}

void RegisterFormHandle(SInt16 formId, Handle form) {
  if (gBreakManager) gBreakManager->RegisterFormHandle(formId, form);
}

void UnregisterFormHandle(Handle form) {
  if (gBreakManager) gBreakManager->UnregisterFormHandle(form);
}

// Makes a catch from typed text without adding it to the list. A single token gives a catch on a
// command, a method or a variable; longer code gives an expression catch. Null comes back for no
// manager, empty text or a single token of another kind.
std::unique_ptr<ACatchDesc> NewCatchFromText(const void* text, SInt16 length) {
  ABreakManager* manager = BreakManager();
  if (!manager || length <= 0) return nullptr;
  Handle code = language::TokenizeText(nullptr, text, length);
  if (!code) return nullptr;
  SInt16 pos = 0;
  language::CodeToken first;
  language::NextToken(code, &first, &pos);
  const UInt8 kind = language::TokenKind(first.bytes);
  if (kind == language::kTokEndOfLine) {
    DisposeHandle(code);
    return nullptr;
  }
  language::CodeToken next;
  SInt16 after = pos;
  language::NextToken(code, &next, &after);
  // More than one token: the expression catch is given the code, so this is the one path past the
  // tokenizer that does not dispose of it.
  if (language::TokenKind(next.bytes) != language::kTokEndOfLine)
    return std::make_unique<ACatchExpression>(manager->NewId(), code);
  DisposeHandle(code);
  Str255 name = {0};
  // For a name token, byte 2 is the length and the characters follow. The cut to 31 bounds the
  // copy; a command does not use the name and reads a word from the same place.
  name[0] = std::min<UInt8>(first.bytes[2], 31);
  std::memcpy(name + 1, first.bytes + 3, name[0]);
  switch (kind) {
    case language::kTokCommand:
      return std::make_unique<ACatchCommand>(manager->NewId(), language::TokenWord(first.bytes, 2));
    case language::kTokMethodName: return std::make_unique<ACatchMethod>(manager->NewId(), name);
    case language::kTokProcessVar:
      return std::make_unique<ACatchVariable>(manager->NewId(), name, false);
    case language::kTokInterprocessVar:
      return std::make_unique<ACatchVariable>(manager->NewId(), name, true);
    default: return nullptr;
  }
}

// --- The breakpoint dialog.

namespace {

enum : SInt32 { kBreakpointAccept = 1, kBreakpointCancel = 2 };

// The value of "name=value" in the answer's lines; false when absent.
bool AnswerValue(const std::string& text, const std::string& name, std::string* value) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // The length test comes first, so the character after the name exists when it is compared.
    // That character must be '=': the name "vSkip" does not match "vSkipCount=3".
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == '=') {
      *value = line.substr(name.size() + 1);
      return true;
    }
    start = end + 1;
  }
  return false;
}

void SetPText(StringPtr to, const std::string& from) {
  to[0] = UInt8(std::min<size_t>(from.size(), 255));
  std::memcpy(to + 1, from.data(), to[0]);
}

}  // namespace

// Returns true when the dialog was accepted and the breakpoint still exists. Fields absent from
// the answer leave their settings as they were.
bool EditBreakpointDialog(SInt32 id) {
  ABreakManager* manager = BreakManager();
  ABreakDesc* brk = manager ? manager->FindBreak(id) : nullptr;
  if (!brk) return false;
  Str255 name = {0};
  brk->GetName(name, 256);
  Str255 startCondition = {0};
  brk->GetConditionText(startCondition, 256);
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.label = "breakpoint";
  question.source = kBreakpointDialog;
  question.texts = {"vLocation=" + PascalText(name),
                    "vCondition=" + PascalText(startCondition),
                    "vSkipCount=" + std::to_string(brk->SkipCount()),
                    std::string("bDisabled=") + (brk->Disabled() ? "1" : "0"),
                    std::string("cBreakv5=") + (brk->Persistent() ? "0" : "1"),
                    std::string("cBreakv6=") + (brk->Persistent() ? "1" : "0")};
  question.textsFromStructure = true;
  // Cancel is also the default, so a default answer changes nothing.
  question.defaultItem = kBreakpointCancel;
  question.cancelItem = kBreakpointCancel;
  const platform::Answer answer = platform::Ask(question);
  const bool accepted =
      !platform::IsCancelAnswer(question, answer) && answer.item == kBreakpointAccept;
  // Looked up again: a dialog run as a form (later) runs the program's
  // event loop, in which the breakpoint may go.
  brk = manager->FindBreak(id);
  if (!brk) return false;
  std::string value;
  Str255 condition = {0};
  if (!accepted) {
    // Whatever was typed is taken back.
    std::memcpy(condition, startCondition, size_t(startCondition[0]) + 1);
    // SetBreakCondition tokenizes the text afresh, so the starting condition is built again from
    // its own text.
    manager->SetBreakCondition(id, condition, 256);
    return false;
  }
  if (AnswerValue(answer.text, "vCondition", &value)) {
    SetPText(condition, value);
    manager->SetBreakCondition(id, condition, 256);
  }
  // A value that does not start with a number reads as 0, which turns skipping off.
  if (AnswerValue(answer.text, "vSkipCount", &value))
    brk->SetSkipCount(SInt32(std::strtol(value.c_str(), nullptr, 10)));
  if (AnswerValue(answer.text, "bDisabled", &value)) brk->SetDisabled(value == "1");
  // cBreakv5 and cBreakv6 are opposites when the question is built, so reading one of them back is
  // enough.
  if (AnswerValue(answer.text, "cBreakv6", &value)) brk->SetPersistent(value == "1");
  // The setters above do not tell the views themselves.
  manager->NotifyViews();
  return true;
}

// --- The hooks.

namespace {

void HookCheckCatches(language::MethodRunState* run) {
  if (gBreakManager) gBreakManager->CheckCatches(run);
}

bool HookCheckBreak(language::MethodRunState* run, SInt16 id) {
  // Without a manager the answer is false, the same as for an unknown id.
  return gBreakManager && gBreakManager->CheckBreak(run, id);
}

SInt16 HookFindBreakAt(language::MethodRunState* run, SInt16 line) {
  return gBreakManager ? SInt16(gBreakManager->FindBreakAt(run, line)) : SInt16(0);
}

void HookRemoveTemporaryBreak(SInt16 id) {
  if (gBreakManager) gBreakManager->RemoveTemporaryBreak(id);
}

SInt32 HookReleaseMemory(SInt32, SInt32) {
  return gBreakManager ? gBreakManager->CountLowMemoryEvent() : 0;
}

}  // namespace

// Sets the hooks but makes no manager; CreateBreakManager does that, before or after this call.
void InstallBreakManager() {
  LineBreakHooks& hooks = CurrentLineBreakHooks();
  hooks.checkCatches = HookCheckCatches;
  hooks.checkBreak = HookCheckBreak;
  hooks.findBreakAt = HookFindBreakAt;
  hooks.removeTemporaryBreak = HookRemoveTemporaryBreak;
  language::MethodResourceHooks& code = language::GetMethodResourceHooks();
  code.registerMethodCode = RegisterMethodCode;
  code.unregisterMethodCode = UnregisterMethodCode;
  CurrentLowMemoryStages().debuggerReleaseMemory = HookReleaseMemory;
}

// Takes the hooks out first and then deletes the manager with its lists. Nothing is saved here, so
// SaveBreaks and SaveCatches have to run before it.
void RemoveBreakManager() {
  LineBreakHooks& hooks = CurrentLineBreakHooks();
  hooks.checkCatches = nullptr;
  hooks.checkBreak = nullptr;
  hooks.findBreakAt = nullptr;
  hooks.removeTemporaryBreak = nullptr;
  language::MethodResourceHooks& code = language::GetMethodResourceHooks();
  code.registerMethodCode = nullptr;
  code.unregisterMethodCode = nullptr;
  CurrentLowMemoryStages().debuggerReleaseMemory = nullptr;
  DeleteBreakManager();
}

}  // namespace debugger
