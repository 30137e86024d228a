// Test support for the chunk files (tests and fuzz/fuzz_iff_chunks.cpp):
// chunk files written by hand, byte by byte, in either order, and two
// walkers that read a whole file through IFFFile.h or CIFF_File.h ('STRG'
// and 'PSTR' chunks as the handle calls' strings, 'CSTR' as CIFF_File's) and
// answer a trace of what they read (ids, sizes, group types, the words read
// through the word calls, strings), so that files of both orders and both
// interfaces can be compared as text.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "forms/layout/IFFFile.h"
#include "framework/core/CUniString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VHandleStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms::test {

// A chunk id from its four characters.
constexpr SInt32 ChunkId(const char (&s)[5]) { return SInt32(MakeOSType(s)); }

// Bytes of a chunk file written by hand; numbers and ids in `little` order.
struct ChunkBytes {
  std::vector<UInt8> b;
  bool little = false;

  explicit ChunkBytes(bool littleEndian = false) : little(littleEndian) {}
  ChunkBytes& U8(UInt8 v) {
    b.push_back(v);
    return *this;
  }
  ChunkBytes& U16(UInt16 v) {
    UInt8 w[2];
    platform::Write16(w, v, little ? platform::kLittleEndianOrder : platform::kBigEndianOrder);
    b.insert(b.end(), w, w + 2);
    return *this;
  }
  ChunkBytes& U32(UInt32 v) {
    UInt8 w[4];
    platform::Write32(w, v, little ? platform::kLittleEndianOrder : platform::kBigEndianOrder);
    b.insert(b.end(), w, w + 4);
    return *this;
  }
  // A four-character id, as a 32-bit number in the file's order.
  ChunkBytes& Id(const char* id) { return U32(platform::ReadBE32(id)); }
  ChunkBytes& Raw(const std::vector<UInt8>& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A whole chunk: header, data, pad byte after odd data.
  ChunkBytes& Chunk(const char* id, const ChunkBytes& data) {
    Id(id).U32(UInt32(data.b.size())).Raw(data.b);
    if (data.b.size() & 1) U8(0);
    return *this;
  }
  // A group chunk: header, type, the nested chunks.
  ChunkBytes& Group(const char* id, const char* type, const ChunkBytes& inner) {
    ChunkBytes data(little);
    data.Id(type).Raw(inner.b);
    return Chunk(id, data);
  }
  ChunkBytes Data() const { return ChunkBytes(little); }
};

// IFFWriteString's layout of a UTF-16 string.
inline ChunkBytes StringData(bool little, const std::u16string& text) {
  ChunkBytes d(little);
  d.U32(UInt32(text.size()));
  if (!text.empty()) {
    for (char16_t c : text) d.U16(c);
    d.U16(0);
  }
  return d;
}

// A file with every shape the format has: words and bytes, an odd chunk, a
// string, a length-prefixed string, a LIST with a PROP and a FORM, a CAT.
inline ChunkBytes SampleChunkFile(bool little) {
  ChunkBytes d(little);
  ChunkBytes top(little);
  top.Chunk("WORD", d.Data().U32(0x01020304).U16(0x0506).U8(7).U8(8))
      .Chunk("ODD ", d.Data().U16(0xA1A2).U8(0xA3))
      .Chunk("STRG", StringData(little, u"Hi"))
      .Chunk("PSTR", d.Data().U8(2).U8('o').U8('k').U8(0).U8(0xEE).U8(0xEE))
      .Group("LIST", "OBJS",
             d.Data()
                 .Group("PROP", "OBJS", d.Data().Chunk("DRAW", d.Data().U16(2)))
                 .Group("FORM", "OBJG", d.Data().Chunk("TEXT", d.Data().U16(0x6162).U8('c'))))
      .Group("CAT ", "    ",
             d.Data().Group("FORM", "OBJG", d.Data().Chunk("WORD", d.Data().U32(9))));
  ChunkBytes file(little);
  file.Group("FORM", "LAYO", top);
  return file;
}

inline std::string IdText(SInt32 id) {
  if (id <= 0) return std::to_string(id);
  char s[5];
  platform::WriteBE32(s, UInt32(id));
  s[4] = 0;
  return s;
}

inline std::string Hex(const UInt8* p, SInt32 n) {
  std::string out;
  char h[3];
  for (SInt32 i = 0; i < n; ++i) {
    std::snprintf(h, sizeof h, "%02x", p[i]);
    out += h;
  }
  return out;
}

// ---- The walker over a handle.

struct HandleWalk : IFFClientFrame {
  std::string trace;
  SInt32 results = 0;  // read calls answered
};

inline HandleWalk* WalkOf(IFFGroupContext* c) { return static_cast<HandleWalk*>(c->clientFrame); }

// A plain chunk's data: a long, a short, then bytes; 'STRG' as a string and
// 'PSTR' as a length-prefixed string.
inline SInt32 ReadPlainChunk(IFFGroupContext* c, HandleWalk* w) {
  w->trace += IdText(c->chunkId) + ":" + std::to_string(c->chunkSize) + "=";
  SInt32 r = kIFFOk;
  if (c->chunkId == SInt32(MakeOSType("STRG"))) {
    VText text;
    r = IFFReadString(c, text);
    std::u16string s;
    for (SInt32 i = 1; i <= text.GetLength(); ++i) s += char16_t(text.GetUniChar(i));
    w->trace += "'" + std::string(s.begin(), s.end()) + "'";
  } else if (c->chunkId == SInt32(MakeOSType("PSTR"))) {
    Str255 p;
    r = IFFReadPString(c, p);
    w->trace += "p'" + std::string(reinterpret_cast<char*>(p + 1), p[0]) + "'";
  } else {
    UInt8 buffer[64];
    if (c->chunkSize >= 4 && (r = IFFReadChunkLongs(c, buffer, 4)) == kIFFOk)
      w->trace += Hex(buffer, 4) + ".";
    if (r == kIFFOk && c->chunkSize - c->bytesSoFar >= 2 &&
        (r = IFFReadChunkShorts(c, buffer, 2)) == kIFFOk)
      w->trace += Hex(buffer, 2) + ".";
    const SInt32 rest = std::min<SInt32>(c->chunkSize - c->bytesSoFar, 64);
    if (r == kIFFOk && rest > 0 && (r = IFFReadChunkBytes(c, buffer, rest)) == kIFFOk)
      w->trace += Hex(buffer, rest);
  }
  ++w->results;
  if (r != kIFFOk) w->trace += "!" + std::to_string(r);
  w->trace += " ";
  return r;
}

inline SInt32 WalkHandleGroup(IFFGroupContext* c) {
  HandleWalk* w = WalkOf(c);
  w->trace += IdText(c->chunkId) + "(" + IdText(c->subtype) + "){ ";
  IFFGroupContext inner;
  SInt32 r = IFFOpenGroupReader(c, &inner);
  if (r != kIFFOk) {
    w->trace += "open " + std::to_string(r) + " } ";
    return r;
  }
  for (;;) {
    r = IFFParseGroup(&inner);
    if (r > 0) r = ReadPlainChunk(&inner, w);
    if (r < 0) break;
  }
  IFFCloseGroupReader(&inner);
  w->trace += "} ";
  return r == kIFFEndOfContext ? kIFFOk : r;
}

inline SInt32 WalkHandleList(IFFGroupContext* c) {
  HandleWalk* w = WalkOf(c);
  w->trace += IdText(c->chunkId) + "(" + IdText(c->subtype) + ")[ ";
  const SInt32 r = IFFReadList(c, c->clientFrame);
  w->trace += "] ";
  return r;
}

// Reads the whole file through the handle calls; the result of
// IFFParseFile and the trace.
// The same over an open stream, closed here.
inline std::pair<SInt32, std::string> WalkFile(IFFFile* file) {
  HandleWalk walk;
  walk.formHandler = WalkHandleGroup;
  walk.propHandler = WalkHandleGroup;
  walk.listHandler = WalkHandleList;
  walk.catHandler = WalkHandleList;
  SInt32 r = memFullErr;
  if (file != nullptr) {
    r = IFFParseFile(file, &walk);
    IFFCloseFile(file);
  }
  return {r, walk.trace};
}

inline std::pair<SInt32, std::string> WalkWithHandle(const std::vector<UInt8>& bytes) {
  Handle h = nullptr;
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return {memFullErr, ""};
  auto result = WalkFile(IFFOpenFile(h, 0));
  DisposeHandle(h);
  return result;
}

// The same read in place (IFFOpenBytes).
inline std::pair<SInt32, std::string> WalkInPlace(const std::vector<UInt8>& bytes) {
  return WalkFile(IFFOpenBytes(bytes.data(), SInt32(bytes.size())));
}

// ---- The walker over a stream.

class StreamWalk : public CIFF_File {
 public:
  using CIFF_File::CIFF_File;
  std::string trace;

 protected:
  SInt32 GetForm(IFFGroupContext* c) override { return WalkGroup(c, false); }
  SInt32 GetList(IFFGroupContext* c) override { return WalkGroup(c, true); }
  SInt32 GetCat(IFFGroupContext* c) override { return WalkGroup(c, true); }

 private:
  // A FORM's chunks through NextChunkOrGroup; a LIST's or CAT's through
  // NextChunk, its PROPs walked as groups (NextChunkOrGroup refuses them).
  SInt32 WalkGroup(IFFGroupContext* c, bool list) {
    trace += IdText(c->chunkId) + "(" + IdText(c->subtype) + ")" + (list ? "[ " : "{ ");
    IFFGroupContext inner;
    SInt32 r = OpenGroupReader(&inner);
    if (r != kIFFOk) {
      trace += "open " + std::to_string(r) + (list ? " ] " : " } ");
      return r;
    }
    for (;;) {
      r = list ? NextChunk() : NextChunkOrGroup();
      if (list && r == kIFFPropId)
        r = WalkGroup(&inner, false);
      else if (list && r == kIFFFormId)
        r = GetForm(&inner);
      else if (list && (r == kIFFListId || r == kIFFCatId))
        r = WalkGroup(&inner, true);
      else if (r > 0)
        r = ReadPlain(&inner);
      if (r < 0) break;
    }
    CloseGroupReader();
    trace += list ? "] " : "} ";
    return r == kIFFEndOfContext ? kIFFOk : r;
  }
  SInt32 ReadPlain(IFFGroupContext* c) {
    trace += IdText(c->chunkId) + ":" + std::to_string(c->chunkSize) + "=";
    SInt32 r = kIFFOk;
    UInt8 buffer[64];
    const SInt32 size = std::min<SInt32>(c->chunkSize, 64);
    if (c->chunkId == SInt32(MakeOSType("CSTR"))) {
      CUniString text;
      r = ReadString(text);
      for (SInt32 i = 0; i < text.GetLength(); ++i) trace += char(text[i]);
    } else if (c->chunkId == SInt32(MakeOSType("STRG")) && size >= 4) {
      // The handle calls' string: a count, then UTF-16 units.
      if ((r = ReadLongs(buffer, 4)) == kIFFOk) trace += Hex(buffer, 4) + ".";
      if (r == kIFFOk && (r = ReadShorts(buffer, size - 4)) == kIFFOk)
        trace += Hex(buffer, size - 4);
    } else if (c->chunkId == SInt32(MakeOSType("PSTR"))) {
      if ((r = ReadBytes(buffer, size)) == kIFFOk) trace += Hex(buffer, size);
    } else {
      if (c->chunkSize >= 4 && (r = ReadLongs(buffer, 4)) == kIFFOk) trace += Hex(buffer, 4) + ".";
      if (r == kIFFOk && c->chunkSize - c->bytesSoFar >= 2 && (r = ReadShorts(buffer, 2)) == kIFFOk)
        trace += Hex(buffer, 2) + ".";
      const SInt32 rest = std::min<SInt32>(c->chunkSize - c->bytesSoFar, 64);
      if (r == kIFFOk && rest > 0 && (r = ReadBytes(buffer, rest)) == kIFFOk)
        trace += Hex(buffer, rest);
    }
    if (r != kIFFOk) trace += "!" + std::to_string(r);
    trace += " ";
    return r;
  }
};

// Reads the whole file through CIFF_File, the IFF data starting at base.
inline std::pair<SInt32, std::string> WalkWithStream(const std::vector<UInt8>& bytes,
                                                     SInt32 base = 0) {
  Handle h = nullptr;
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return {memFullErr, ""};
  SInt32 r = memFullErr;
  std::string trace;
  {
    VHandleStream stream(&h);
    if (bytes.empty() || stream.DoOpenReading() == 0) {
      StreamWalk walk(&stream);
      walk.SetBaseOffset(base);
      r = walk.ReadIFF();
      trace = walk.trace;
      if (!bytes.empty()) stream.DoCloseReading();
    }
  }
  DisposeHandle(h);
  return {r, trace};
}

}  // namespace forms::test
