// The call chain of one process: an entry per level of language code running
// in it, outermost first. Whoever starts code pushes a code-location
// descriptor before it runs and pops it afterwards; the interpreter attaches
// its frame to the top entry while the method's lines execute.
//
// A level that is not the top one keeps the local variable table it had
// when the next level was pushed; the top level's live table is the
// process's current one. The change stamp rises with every push, pop,
// attach and detach: the views compare it to see a change, and the stamp an
// entry took when its frame attached names that level for the language's
// variable lookups.
//
// The chain also holds its process's trace request: the reason text and the
// ignore-TRACE flag; the trace-pending flag itself sits in the process
// context.
#pragma once

#include <memory>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}
namespace language {
struct MethodFrame;
struct MethodRunState;
}  // namespace language

namespace debugger {

// Trace reasons; the reason text is STR# 870 item reason + 1.
enum TraceReason : SInt16 {
  kTraceNewProcess = 0,   // a step into a new process
  kTraceCommand = 1,      // the TRACE command
  kTraceUserRequest = 2,  // the runtime error dialog's Trace, the process lists
  kTraceBreakpoint = 3,
  kTraceCatch = 4,
};
inline constexpr SInt16 kTraceReasonList = 870;

// One level. The locals and self are the language's (a variable table, a
// pointer record), opaque here.
struct AStackEntry {
  language::MethodFrame* frame = nullptr;  // attached interpreter frame; null while none
  // The interpreter's run of that frame (current line, its lines): the
  // debugger's views reach any level's code through it. Null while none.
  language::MethodRunState* run = nullptr;
  UInt32 stamp = 0;  // the change stamp when the frame attached
  void* locals = nullptr;
  ACodeDesc* descriptor = nullptr;  // owned by the entry
  void* self = nullptr;
};

class ATraceDesc;  // a break or catch that supplies its own reason text

class AStack {
 public:
  explicit AStack(shell::taskuser* owner) : owner_(owner) {}
  ~AStack();  // deletes the descriptors, last entry first, and the reason
  AStack(const AStack&) = delete;
  AStack& operator=(const AStack&) = delete;

  // Stores `currentLocals` into the present top entry (there is one), then
  // appends an entry holding `descriptor` (null when it could not be made);
  // the stamp rises. Without room for the entry the level is only counted,
  // so that the caller's pop takes it and not the level below.
  void Push(std::unique_ptr<ACodeDesc> descriptor, void* currentLocals);
  // Deletes the top entry's descriptor and removes the entry; the stamp rises.
  void Pop();
  // Top entry: frame, stamp, locals, self recorded, the descriptor's code id
  // set and its code loaded; then the stamp rises. Nothing on an empty chain.
  void AttachFrame(language::MethodFrame* frame, SInt16 codeId, void* currentLocals,
                   void* currentSelf, language::MethodRunState* run = nullptr);
  void DetachFrame(language::MethodFrame* frame);

  SInt32 Count() const { return SInt32(entries_.size()); }
  UInt32 Stamp() const { return stamp_; }
  shell::taskuser* Owner() const { return owner_; }

  // Entry n (0-based), its descriptor resolved first; out of range: false
  // and an entry of nulls.
  bool GetEntry(SInt32 n, AStackEntry* out);
  // The first entry from the bottom whose frame is `frame`.
  bool FindEntryByFrame(const language::MethodFrame* frame, AStackEntry* out);
  // The current table when the frame is the top one's, else the locals of
  // the first entry from the bottom with that frame; null when none.
  void* FindLocalsForFrame(const language::MethodFrame* frame, void* currentLocals) const;
  // The top entry's stamp; 0 for an empty chain.
  UInt32 GetTopStamp() const;
  // The current table when the top entry has `stamp`, else the saved table
  // of the first entry below it, searched downwards, with that stamp; null
  // when none.
  void* FindLocalsByStamp(UInt32 stamp, void* currentLocals) const;

  // Asks the owner to stop at its next line, with the trace descriptor's
  // reason text or STR# 870 item reason + 1. A TRACE command request is
  // dropped while the ignore-TRACE flag is set.
  void SetBreakRequest(SInt16 reason, const ATraceDesc* trace);
  // The stored reason cut to size - 1 characters; empty when none.
  void GetBreakReason(StringPtr out, SInt16 size) const;
  void ClearBreakReason();
  bool IgnoreTrace() const { return ignoreTrace_ != 0; }
  void SetIgnoreTrace(bool on) { ignoreTrace_ = on ? 1 : 0; }

  // Keeps the smallest non-negative free stack seen; -1 before any.
  void NoteStackSpace(SInt32 bytes);
  SInt32 LowestFreeStack() const { return lowestFreeStack_; }

 private:
  std::vector<AStackEntry> entries_;
  UInt32 stamp_ = 0;
  Handle breakReason_ = nullptr;
  shell::taskuser* owner_;
  SInt32 lowestFreeStack_ = -1;
  SInt32 levelsWithoutEntry_ = 0;  // pushes that found no room
  UInt8 ignoreTrace_ = 0;
};

}  // namespace debugger
