// The binding of the layout objects' chunk bodies (LayoutChunkBody.h) to
// the chunk calls of IFFFile.h: an object reader gets the data of the chunk
// just opened, clipped to the chunk, in the file's byte order; an object
// writer's chunks and groups go out through the writer context.
#pragma once

#include <functional>

#include "forms/layout/LayoutChunkBody.h"
#include "platform/MacTypes.h"

namespace forms {

struct IFFGroupContext;

// The rect's four words (top, left, bottom, right); kIFFDamaged when the
// chunk ends inside them.
SInt32 ReadChunkRect(ChunkBodyReader& in, Rect* r);
void WriteChunkRect(ChunkBodyWriter& out, const Rect& r);

// Reads the rest of the open chunk's data and hands it to `read`; the IFF
// code of a failed read, else read's answer.
SInt32 ReadObjectChunk(IFFGroupContext* context,
                       const std::function<SInt32(ChunkBodyReader&)>& read);
// Hands `write` a sink over the writer context (chunks of data; a group
// opens a FORM of its type and ends it).
SInt32 WriteObjectChunks(IFFGroupContext* context,
                         const std::function<SInt32(LayoutChunkSink&)>& write);

}  // namespace forms
