// The image parsers, one class per image kind (VImageData.h), which read
// image files through a stream, and the picture opcode walker.
//
// Only the PICT parser does work here, and only the walk: it steps from
// opcode to opcode of a version 2 picture by their data lengths
// (GetPictOpcodeDataLength) to find an opcode. Every parser answers no image
// data: importing a file into image data is the picture importer's work
// (ImageImportHooks.h). The other parsers open nothing (-2).
//
// Offsets in a picture, as in memory or after the 512-byte header of a
// picture file: size word 0, frame 2 to 9, opcodes from 10, each a 16-bit
// word on an even offset followed by its data.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VImageData;
class VStream;

class VImageParser : public VObject {
 public:
  // The stream is the caller's and must outlive the parser. hasFileHeader:
  // the data starts with the 512-byte header of a picture file.
  VImageParser(VStream* stream, bool hasFileHeader);
  ~VImageParser() override;

  // 0 in every parser.
  virtual SInt32 GetImageCount();
  // The image as image data of its own kind (the caller owns it); null in
  // every parser.
  virtual VImageData* ReadPictData();
  virtual VImageData* ReadEmfData();
  // -2 (not supported) unless the parser reads its kind.
  virtual SInt32 Open();
  virtual void Close();

 protected:
  VStream* fStream;
  bool fHasFileHeader;
};

// Kinds 1 and 105.
class VPictParser : public VImageParser {
 public:
  using VImageParser::VImageParser;
  ~VPictParser() override;

  // Opens the stream for reading, records its size and makes it read
  // big-endian. 0, 202 when already open, or the stream's opening error.
  SInt32 Open() override;
  // Closes the stream for reading; the parser is closed.
  void Close() override;
  bool IsOpen() const { return fStreamSize >= 0; }

  // The offset of the next opcode word equal to opcode, or -1 when the walk
  // ends first (closed parser, read error, end opcode 0x00FF, or an opcode
  // whose length is unknown). A walk starts when the stream's position is 0
  // (at offset 10, or 522 after a file header); each later call first skips
  // the data of the opcode the previous call found.
  SInt32 FindOpcode(UInt16 opcode);

 private:
  SInt32 fStreamSize = -1;
  SInt32 fFoundOpcode = -1;  // the opcode the previous call answered, else -1
};

#define Q7_PLAIN_IMAGE_PARSER(Name)   \
  class Name : public VImageParser {  \
   public:                            \
    using VImageParser::VImageParser; \
    ~Name() override;                 \
  };
Q7_PLAIN_IMAGE_PARSER(VEmfParser)
Q7_PLAIN_IMAGE_PARSER(VWmfParser)
Q7_PLAIN_IMAGE_PARSER(VDxfParser)
Q7_PLAIN_IMAGE_PARSER(VEpsfParser)
Q7_PLAIN_IMAGE_PARSER(VBmpParser)
Q7_PLAIN_IMAGE_PARSER(VGifParser)
Q7_PLAIN_IMAGE_PARSER(VPcxParser)
Q7_PLAIN_IMAGE_PARSER(VJpegParser)
Q7_PLAIN_IMAGE_PARSER(VTiffParser)
Q7_PLAIN_IMAGE_PARSER(VPixelParser)
#undef Q7_PLAIN_IMAGE_PARSER

// A new parser of the image kind's class over the stream (the caller owns
// it), or null for a kind that has none.
VImageParser* NewImageParser(SInt32 imageKind, VStream* stream, bool hasFileHeader);

// The number of data bytes still to skip after the opcode, the stream being
// placed just after the opcode word; -1 when the opcode's length is not
// known (the walk ends there) or a read inside the data fails. For the
// opcodes whose length is computed the stream is moved through the data
// itself and only the pad byte to an even offset is left.
SInt32 GetPictOpcodeDataLength(VStream* stream, UInt16 opcode);
