// VStreamVIT: the typed stream that carries the saved state of streamable
// objects (VStreamableObject): a 4-byte header followed by the object's
// fields, each a 16-bit or 32-bit value, a rectangle or a counted string.
//
// Header: the byte-order byte, a zero byte, the 16-bit format version (5).
// The byte-order byte 1 marks values in the writer's order, and the format
// comes from a big-endian host: we read 1 as big-endian so blocks written by
// the original stay readable, any other byte as little-endian. A written
// header always says 1, so this stream writes big-endian and swaps on a
// little-endian host.
//
// Subclasses supply the storage (ReadData, WriteData); the typed operations
// do not look at an earlier error, each answers its own transfer's result.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VStreamVIT : public VObject {
 public:
  static constexpr SInt16 kFormatVersion = 5;

  VStreamVIT() = default;
  ~VStreamVIT() override;

  // Copies at most n bytes; -39 when fewer remained (those are delivered).
  virtual SInt32 ReadData(void* buffer, SInt32 n) = 0;
  // Appends n bytes at the position; -108 when storage cannot grow.
  virtual SInt32 WriteData(const void* bytes, SInt32 n) = 0;
  // An operation without effect; answers 0.
  virtual SInt32 Reserved();
  // Reads the header: byte order, a skipped byte, the version.
  virtual SInt32 ReadHeader();
  // Writes the header with byte order 1.
  virtual SInt32 WriteHeader();
  virtual SInt32 EndReading();
  virtual SInt32 EndWriting();

  SInt32 GetWord(SInt16* value);
  SInt32 GetLong(SInt32* value);
  SInt32 PutWord(const SInt16* value);
  SInt32 PutLong(const SInt32* value);
  // Four words: top, left, bottom, right; the result is the fourth's.
  SInt32 GetRect(Rect* r);
  SInt32 PutRect(const Rect* r);
  // A 16-bit length, then the characters. Reading keeps at most capacity
  // characters; the rest stay in the stream.
  SInt32 PutPString(ConstStringPtr s);
  SInt32 GetPString(StringPtr s, SInt32 capacity);

  static SInt16 SwapWord(SInt16 value);
  static SInt32 SwapLong(SInt32 value);

  SInt32 GetError() const { return fError; }
  SInt32 GetLastCount() const { return fLastCount; }
  SInt32 GetPosition() const { return fPosition; }
  SInt16 GetVersion() const { return fVersion; }
  UInt8 GetByteOrder() const { return fByteOrder; }

 protected:
  // True when stream values must be reversed to or from host order.
  bool NeedsSwap() const;

  SInt32 fError = 0;
  SInt32 fLastCount = 0;
  SInt32 fPosition = 0;
  SInt16 fVersion = kFormatVersion;
  UInt8 fByteOrder = 1;
};
