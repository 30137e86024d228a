/*
 * Holds the state shared by the kinds of trace descriptor, namely an owned condition handle, a
 * skip count and a disabled flag, and streams it. Saving and loading go through the same fields in
 * the same order and stop at the first error.
 */
#include "debugger/ATraceDesc.h"

#include <algorithm>

#include "framework/system/StreamBytes.h"
#include "framework/system/VStreamVIT.h"
#include "platform/Memory.h"

namespace debugger {

ATraceDesc::~ATraceDesc() { SetCondition(nullptr); }

void ATraceDesc::SetCondition(Handle code) {
  // Setting the handle already held must not dispose it, as it stays in use.
  if (condition_ && condition_ != code) DisposeHandle(condition_);
  condition_ = code;
}

void ATraceDesc::SetSkipCount(SInt32 n) {
  // Clamped before narrowing: 70000 becomes 1000, where a cast to 16 bits first would give 4464.
  skipCount_ = SInt16(std::clamp<SInt32>(n, 0, kMaxSkipCount));
  skipsLeft_ = skipCount_;
}

SInt32 WriteStreamCode(VStreamVIT* stream, Handle code) {
  const SInt32 length = code ? SInt32(GetHandleSize(code)) : 0;
  SInt32 err = stream->PutLong(&length);
  if (err == 0 && length > 0) err = stream->WriteData(*code, length);
  return err;
}

SInt32 ReadStreamCode(VStreamVIT* stream, Handle* code) {
  *code = nullptr;
  SInt32 length = 0;
  SInt32 err = stream->GetLong(&length);
  if (err != 0 || length == 0) return err;
  return GetStreamBytesToHandle(stream, length, code);
}

SInt32 ATraceDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = stream->PutWord(&reserved_);
  // The flag is a single byte, so it is widened to the word the stream takes.
  const SInt16 disabled = disabled_;
  if (err == 0) err = stream->PutWord(&disabled);
  if (err == 0) err = stream->PutWord(&skipCount_);
  return err == 0 ? WriteStreamCode(stream, condition_) : err;
}

SInt32 ATraceDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  SInt16 disabled = 0;
  SInt32 err = stream->GetWord(&reserved_);
  if (err == 0) err = stream->GetWord(&disabled);
  if (err == 0) err = stream->GetWord(&skipCount_);
  if (err != 0) return err;
  disabled_ = disabled != 0 ? 1 : 0;
  skipCount_ = std::clamp<SInt16>(skipCount_, 0, kMaxSkipCount);
  // What was left of the count is not streamed, so a loaded descriptor starts its skips afresh.
  skipsLeft_ = skipCount_;
  Handle code = nullptr;
  err = ReadStreamCode(stream, &code);
  SetCondition(code);
  return err;
}

}  // namespace debugger
