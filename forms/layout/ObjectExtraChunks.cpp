#include "forms/layout/ObjectExtraChunks.h"

#include "platform/Memory.h"

namespace forms {

void DisposeWaitingExtraRecord(LayoutReadState* state) {
  if (state->waitingExtraRecord != nullptr) DisposeHandle(state->waitingExtraRecord);
  state->waitingExtraRecord = nullptr;
}

std::vector<UInt8> WriteExtraChunkBody(Handle, platform::ByteOrder) { return {}; }
SInt32 ReadExtraChunkBody(ChunkBodyReader&, Handle* out) {
  *out = nullptr;
  return kLayoutChunkDamaged;
}
SInt32 ReadExtraChunk(LayoutReadState&, ChunkBodyReader&) { return kLayoutChunkDamaged; }
SInt32 ReadExtraBlock(const UInt8*, SInt32, Handle* out) {
  *out = nullptr;
  return -1;
}
void GetExtraFilter(Handle, Str255 out) { out[0] = 0; }
bool SetExtraFilter(Handle, ConstStr255Param) { return false; }

}  // namespace forms
