// The base of breakpoints and catches: what stops a process and tells the
// debugger window why. The call chain reads the reason text from it when
// the stop is requested; the break manager (debugger/breaks) builds the
// kinds and keeps the lists.
#pragma once

#include "framework/core/VStreamableObject.h"
#include "platform/MacTypes.h"

class VStreamVIT;

namespace debugger {

inline constexpr SInt16 kTraceIconEnabled = 851;
inline constexpr SInt16 kTraceIconDisabled = 878;
inline constexpr SInt16 kTraceIconTemporary = 879;
inline constexpr SInt16 kMaxSkipCount = 1000;

// Tokenized code in a stream: a long byte length, then the bytes; 0 for
// none. Reading takes the bytes as they arrive, so a length the stream does
// not hold never reserves memory: it fails with the stream's error, and
// *code stays null (also for length 0).
SInt32 WriteStreamCode(VStreamVIT* stream, Handle code);
SInt32 ReadStreamCode(VStreamVIT* stream, Handle* code);

class ATraceDesc : public VStreamableObject {
 public:
  explicit ATraceDesc(SInt32 id) : id_(id) {}
  ~ATraceDesc() override;
  ATraceDesc(const ATraceDesc&) = delete;
  ATraceDesc& operator=(const ATraceDesc&) = delete;

  SInt32 Id() const { return id_; }
  void SetId(SInt32 id) { id_ = id; }
  // The tokenized condition (one line), owned; null for none.
  Handle Condition() const { return condition_; }
  void SetCondition(Handle code);
  SInt16 SkipCount() const { return skipCount_; }
  SInt16 SkipsLeft() const { return skipsLeft_; }
  void SetSkipsLeft(SInt16 n) { skipsLeft_ = n; }
  // Both the count and what is left of it, held to 0 to 1000.
  void SetSkipCount(SInt32 n);
  bool Disabled() const { return disabled_ != 0; }
  void SetDisabled(bool on) { disabled_ = on ? 1 : 0; }

  virtual SInt16 GetIconId() const { return disabled_ ? kTraceIconDisabled : kTraceIconEnabled; }
  // The condition as text, cut to size - 1; empty without one.
  virtual void GetConditionText(StringPtr text, SInt32 size) const = 0;
  // The text the lists show.
  virtual void GetName(StringPtr text, SInt32 size) = 0;
  // Why the debugger window opened, cut to size - 1.
  virtual void GetReasonText(StringPtr text, SInt32 size) = 0;

  // The part every kind streams first: reserved word, disabled word, skip
  // count, condition (long length and the code's bytes; 0 for none).
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt32 id_;
  Handle condition_ = nullptr;
  SInt16 reserved_ = -1;
  SInt16 skipCount_ = 0;
  SInt16 skipsLeft_ = 0;
  UInt8 disabled_ = 0;
};

}  // namespace debugger
