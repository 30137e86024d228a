/*
 * Keeps the chain of running code levels as a vector whose back is the innermost level, and owns
 * each level's descriptor. Push and Pop bracket a level, while AttachFrame and DetachFrame act on
 * the back entry in between. The lookups use the caller's live local table for the top level and
 * the saved one for those below, because Push stores it just before a level is covered. The break
 * reason is a separate handle that each accepted request replaces.
 */
#include "debugger/AStack.h"

#include <algorithm>
#include <new>

#include "debugger/ATraceDesc.h"
#include "framework/system/StringLists.h"
#include "platform/Memory.h"
#include "shell/TaskUser.h"

namespace debugger {

AStack::~AStack() {
  while (!entries_.empty()) {
    delete entries_.back().descriptor;
    entries_.pop_back();
  }
  ClearBreakReason();
}

void AStack::Push(std::unique_ptr<ACodeDesc> descriptor, void* currentLocals) {
  try {
    // Room is made before the descriptor is released, so push_back cannot throw and leak it. On
    // failure the unique_ptr still deletes it.
    entries_.reserve(entries_.size() + 1);
  } catch (const std::bad_alloc&) {
    ++levelsWithoutEntry_;
    return;
  }
  if (!entries_.empty()) entries_.back().locals = currentLocals;
  AStackEntry entry;
  entry.descriptor = descriptor.release();
  entries_.push_back(entry);
  ++stamp_;
}

void AStack::Pop() {
  if (levelsWithoutEntry_ > 0) {
    --levelsWithoutEntry_;
    return;
  }
  if (entries_.empty()) return;
  delete entries_.back().descriptor;
  entries_.pop_back();
  ++stamp_;
}

void AStack::AttachFrame(language::MethodFrame* frame, SInt16 codeId, void* currentLocals,
                         void* currentSelf, language::MethodRunState* run) {
  if (entries_.empty()) return;
  AStackEntry& top = entries_.back();
  top.frame = frame;
  top.run = run;
  // The stamp is recorded before it rises. On a new chain the push makes it 1, the entry keeps 1,
  // and the chain moves on to 2.
  top.stamp = stamp_;
  top.locals = currentLocals;
  top.self = currentSelf;
  if (top.descriptor) {
    top.descriptor->SetCodeId(codeId);
    top.descriptor->LoadCode();
  }
  ++stamp_;
}

void AStack::DetachFrame(language::MethodFrame*) {
  if (!entries_.empty()) {
    entries_.back().frame = nullptr;
    entries_.back().run = nullptr;
  }
  ++stamp_;
}

bool AStack::GetEntry(SInt32 n, AStackEntry* out) {
  if (n < 0 || n >= Count()) {
    *out = AStackEntry{};
    return false;
  }
  AStackEntry& e = entries_[size_t(n)];
  // Resolving comes before the copy. The copy shares the descriptor pointer, which the entry still
  // owns, so it must not be used after that level is popped.
  if (e.descriptor) e.descriptor->ResolveIds();
  *out = e;
  return true;
}

bool AStack::FindEntryByFrame(const language::MethodFrame* frame, AStackEntry* out) {
  for (SInt32 n = 0; n < Count(); ++n) {
    if (entries_[size_t(n)].frame == frame) return GetEntry(n, out);
  }
  *out = AStackEntry{};
  return false;
}

void* AStack::FindLocalsForFrame(const language::MethodFrame* frame, void* currentLocals) const {
  if (entries_.empty()) return nullptr;
  if (entries_.back().frame == frame) return currentLocals;
  for (const AStackEntry& e : entries_) {
    if (e.frame == frame) return e.locals;
  }
  return nullptr;
}

UInt32 AStack::GetTopStamp() const { return entries_.empty() ? 0 : entries_.back().stamp; }

void* AStack::FindLocalsByStamp(UInt32 stamp, void* currentLocals) const {
  if (entries_.empty()) return nullptr;
  // The top level's saved field is stale: its live table is the current one.
  if (entries_.back().stamp == stamp) return currentLocals;
  // The test lowers i before the body, so the top entry is skipped: with three entries it visits
  // 1, then 0.
  for (size_t i = entries_.size() - 1; i-- > 0;) {
    if (entries_[i].stamp == stamp) return entries_[i].locals;
  }
  return nullptr;
}

void AStack::SetBreakRequest(SInt16 reason, const ATraceDesc* trace) {
  // A dropped TRACE leaves the flag set, while any other request goes through and clears it.
  if (reason == kTraceCommand && ignoreTrace_) return;
  ignoreTrace_ = 0;
  if (owner_) owner_->tracePending = 1;
  // A break or catch says why in its own words; any other request by the
  // reason's item.
  Str255 text = {0};
  if (trace)
    const_cast<ATraceDesc*>(trace)->GetReasonText(text, 256);
  else
    GetIndStringText(text, kTraceReasonList, SInt16(reason + 1));
  ClearBreakReason();
  breakReason_ = NewHandle(Size(text[0]) + 1);
  if (breakReason_) std::copy(text, text + text[0] + 1, reinterpret_cast<UInt8*>(*breakReason_));
}

void AStack::GetBreakReason(StringPtr out, SInt16 size) const {
  out[0] = 0;
  if (!breakReason_ || size < 1) return;
  const UInt8* text = reinterpret_cast<const UInt8*>(*breakReason_);
  // One byte of size is for the length: 40 characters with size 32 are cut to 31.
  const UInt8 length = std::min<SInt16>(text[0], SInt16(size - 1));
  out[0] = length;
  std::copy(text + 1, text + 1 + length, out + 1);
}

void AStack::ClearBreakReason() {
  if (breakReason_) DisposeHandle(breakReason_);
  breakReason_ = nullptr;
}

void AStack::NoteStackSpace(SInt32 bytes) {
  if (bytes < 0) return;
  if (lowestFreeStack_ < 0 || bytes < lowestFreeStack_) lowestFreeStack_ = bytes;
}

}  // namespace debugger
