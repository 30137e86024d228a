#include "forms/layout/LayoutObjectIFF.h"

namespace forms {

// Until the chunk calls land, the objects' chunks are read and written
// through sinks of their own (LayoutChunkBody.h).
SInt32 ReadObjectChunk(IFFGroupContext*, const std::function<SInt32(ChunkBodyReader&)>&) {
  return -6;
}
SInt32 WriteObjectChunks(IFFGroupContext*, const std::function<SInt32(LayoutChunkSink&)>&) {
  return -6;
}

}  // namespace forms
