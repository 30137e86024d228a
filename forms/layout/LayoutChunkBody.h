// The bodies of the layout objects' chunks (docs/formats/layout-stream.md):
// a bounded reader and a writer of chunk data in the stream's byte order,
// the drawing (DRAW) and text (FONT) attributes that travel as state chunks
// before the objects, and the reader's and writer's state between objects.
//
// A chunk's numbers stay in the stream's order in its bytes; every number
// is read and written through the platform's accessors by the order code.
// Raw bytes (patterns, texts, names) are carried as stored.
//
// Readers read the fields after the first few only while the chunk has
// bytes left, so an older, shorter chunk leaves later fields at their
// defaults; a size or length inside the chunk that passes its end is
// damage (kIFFDamaged), found before anything is copied or allocated.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace forms {

class Layout;
class LayoutObject;
struct LayoutNameCounters;

// IFF result codes the object readers answer (the chunk calls' own).
inline constexpr SInt32 kLayoutChunkOk = 0;
inline constexpr SInt32 kLayoutChunkDamaged = -9;
// The longest name, form name or library picture name an object keeps.
inline constexpr UInt8 kLayoutNameLimit = 31;

// Reads a chunk's data from its start; never past its end.
class ChunkBodyReader {
 public:
  ChunkBodyReader(const UInt8* data, Size size, platform::ByteOrder order)
      : data_(data), size_(size), order_(order) {}

  Size Left() const { return size_ - at_; }
  bool HasLeft(Size n) const { return n <= Left(); }
  platform::ByteOrder Order() const { return order_; }
  // Each read answers false (the value untouched) when the bytes are not
  // there.
  bool Byte(UInt8* out);
  bool Word(SInt16* out);
  bool Long(SInt32* out);
  bool Bytes(void* out, Size n);
  // One byte into each target in turn while bytes are left; true when all
  // were read.
  bool BytesWhileLeft(std::initializer_list<UInt8*> targets);
  // A pointer to the next n bytes, which are passed; null when fewer.
  const UInt8* Take(Size n);
  // A length byte and its characters; the characters past `limit` are
  // passed over. Answers kIFFDamaged when the characters pass the end, 1
  // when the chunk had ended before the length byte, else 0.
  SInt32 PString(Str255 out, UInt8 limit);

 private:
  const UInt8* data_;
  Size size_;
  Size at_ = 0;
  platform::ByteOrder order_;
};

// Builds a chunk's data in the stream's order.
class ChunkBodyWriter {
 public:
  explicit ChunkBodyWriter(platform::ByteOrder order) : order_(order) {}
  void Byte(UInt8 v) { bytes_.push_back(v); }
  void Word(SInt16 v);
  void Long(SInt32 v);
  void Bytes(const void* data, Size n);
  void Bytes(std::initializer_list<UInt8> values);
  // The length byte (cut to `limit`) and the characters.
  void PString(ConstStr255Param text, UInt8 limit);
  const std::vector<UInt8>& Data() const { return bytes_; }
  platform::ByteOrder Order() const { return order_; }

 private:
  std::vector<UInt8> bytes_;
  platform::ByteOrder order_;
};

// The current drawing attributes (DRAW): the shapes and matrices take them
// from the reader and write them before themselves when they changed.
struct LayoutDrawState {
  UInt8 fillPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  UInt8 borderPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  SInt16 penWidth = 1;
  SInt16 penHeight = 1;
  SInt32 foreColor = 0;
  SInt32 backColor = 0x00FFFFFF;
  UInt8 filled = 0;
  UInt8 framed = 1;
  UInt8 hairline = 0;
  bool operator==(const LayoutDrawState&) const = default;
};

// The current text attributes (FONT) of texts and group boxes.
struct LayoutFontState {
  SInt16 font = 0;
  SInt16 size = 12;
  SInt16 justification = 0;
  SInt16 face = 0;
  SInt16 textStyle = -1;
  SInt16 lineHeight = -1;  // of the style when the chunk was written
  bool operator==(const LayoutFontState&) const = default;
};

// The DRAW chunk of 32 bytes (the older 28-byte form, with palette indices,
// is read from any other size) and the FONT chunk of up to six words.
std::vector<UInt8> WriteDrawChunkBody(const LayoutDrawState& draw, platform::ByteOrder order);
SInt32 ReadDrawChunkBody(ChunkBodyReader& in, LayoutDrawState* draw);
std::vector<UInt8> WriteFontChunkBody(const LayoutFontState& font, platform::ByteOrder order);
SInt32 ReadFontChunkBody(ChunkBodyReader& in, LayoutFontState* font);

// What an object reader takes from the stream reader.
struct LayoutReadState {
  LayoutDrawState draw;
  LayoutFontState font;
  // The number of tables of the database (a subform's related table is
  // checked against it); 0 checks nothing.
  SInt16 tableCount = 0;
  // The extra-attributes record of the last SATT chunk, waiting for the
  // next field or variable, which takes it (the state is passed to the
  // readers const, the record moves all the same). The stream reader
  // disposes of one still waiting at its end (DisposeWaitingExtraRecord).
  mutable Handle waitingExtraRecord = nullptr;
};

// Disposes of the record still waiting in `state`, if any.
void DisposeWaitingExtraRecord(LayoutReadState* state);

// Where an object's chunks go: a chunk of data, or a group (FORM of a type)
// holding the chunks written until its end. WriteToIFF binds one to the
// chunk calls; tests record what is written.
class LayoutChunkSink {
 public:
  virtual ~LayoutChunkSink() = default;
  virtual platform::ByteOrder Order() const = 0;
  virtual SInt32 PutChunk(OSType id, const std::vector<UInt8>& data) = 0;
  virtual SInt32 StartGroup(OSType type) = 0;
  virtual SInt32 EndGroup() = 0;
};

// What the writer remembers between objects.
struct LayoutWriteState {
  LayoutDrawState lastDraw;
  LayoutFontState lastFont;
  bool drawWritten = false;
  bool fontWritten = false;
  // Writes the DRAW (FONT) chunk when `draw` differs from the last written
  // (or none was written yet).
  SInt32 PutDraw(LayoutChunkSink& sink, const LayoutDrawState& draw);
  SInt32 PutFont(LayoutChunkSink& sink, const LayoutFontState& font);
};

// The theme list chunk after an object with themes: a 32-bit count, then
// the ids from the last to the first.
SInt32 PutThemeList(LayoutChunkSink& sink, const LayoutObject& object);

}  // namespace forms
