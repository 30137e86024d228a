// VStream: the framework's byte stream, through which values, strings and
// other objects are written to and read from storage.
//
// A stream has a sticky error word that stops it at its first failure, and
// two byte-order words (1 = most significant byte first, 2 = least significant
// byte first): the stream's, saying how multi-byte values lie in the stream,
// and the host's, saying how they lie in the caller's memory. A value is
// reversed on its way through exactly when one word is 2 and the other is
// not. New streams write big-endian (the stored order of every file of the
// system) and take the host word from the machine, so they swap on x86-64.
//
// A stream order of 0 selects the old real format: reals travel as 10-byte
// 80-bit extended numbers (platform/Extended80.h, big-endian layout) instead
// of 8-byte doubles; 16- and 32-bit values then lie big-endian.
//
// VStream holds no storage; subclasses supply it (VHandleStream over a handle,
// VPtrStream over a read-only byte range).
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

// Stream error words.
enum : SInt16 {
  kStreamNoError = 0,
  kStreamMemoryErr = 100,     // a block or temporary block could not be had
  kStreamNoBlockErr = 103,    // opening for reading: the handle has no block
  kStreamEndOfDataErr = 200,  // fewer bytes remained than asked
  kStreamNotOpenErr = 201,    // after construction and after every close
  kStreamAlreadyOpenErr = 202,
  kStreamCannotGrowErr = 203,
  kStreamHandleLockedErr = 204,  // opening for writing a locked handle
  kStreamNotSupportedErr = 205,  // e.g. writing a pointer stream
  kStreamOpenForWritingErr = 206,
  kStreamNotOpenForWritingErr = 207,
  kStreamNoStorageErr = 208,
  kStreamRefusedErr = 218,  // the listener refused the transfer
};

// Asked before each typed transfer; may refuse it (the stream's error becomes 218).
class StreamListener {
 public:
  virtual ~StreamListener();
  virtual bool RefusesTransfer(SInt32 byteCount) = 0;
};

class VStream : public VObject {
 public:
  enum : SInt16 { kOldRealOrder = 0, kBigEndian = 1, kLittleEndian = 2 };

  VStream();
  ~VStream() override;

  // Each argument: -1 sets the word to 1, -2 to 2, -3 keeps it; anything else
  // is stored as given. Answers the stream.
  VStream* SetByteOrder(SInt16 streamOrder, SInt16 hostOrder);
  SInt16 GetStreamByteOrder() const { return fStreamOrder; }
  SInt16 GetHostByteOrder() const { return fHostOrder; }
  // True when 16-, 32- and 64-bit values are reversed on their way through.
  bool NeedsSwap() const {
    return (fStreamOrder == kLittleEndian) != (fHostOrder == kLittleEndian);
  }
  // True when reals travel as 10-byte extended numbers.
  bool UsesOldReals() const { return fStreamOrder == kOldRealOrder; }

  SInt16 GetError() const { return fError; }
  void SetListener(StreamListener* listener) { fListener = listener; }

  // Storage operations, supplied by the subclasses.
  virtual SInt32 DoOpenReading() = 0;
  virtual SInt32 DoOpenWriting() = 0;
  virtual SInt32 DoCloseReading() = 0;
  virtual SInt32 DoCloseWriting(bool trim) = 0;
  // Writes count bytes at the position; answers the error.
  virtual SInt32 DoPutData(const void* bytes, SInt32 count) = 0;
  // Reads up to *count bytes; *count becomes the bytes read (200 when short).
  virtual SInt32 DoGetData(void* buffer, SInt32* count) = 0;
  virtual SInt32 GetSize() = 0;
  // The position while open and the error is 200 or less, otherwise -1.
  virtual SInt32 GetPos() = 0;
  virtual SInt32 DoSetSize(SInt32 size) = 0;
  // Clears an error of 200 or less and moves; a larger error stays and wins.
  virtual SInt32 SetPos(SInt32 position) = 0;
  virtual SInt32 MovePos(SInt32 delta);
  // 1-based offset from the position of the next occurrence, 0 when absent.
  virtual SInt32 FindByte(UInt8 value);
  virtual SInt32 FindWord(UInt16 value);
  virtual SInt32 FindLong(UInt32 value);

  // Typed reads: answer 0 and read nothing once the stream holds a positive
  // error; a failed read is recorded in the error word.
  UInt8 GetByte();
  SInt16 GetWord();
  SInt32 GetLong();
  SInt64 GetLong8();
  // An 8-byte double, or a 10-byte extended in the old real format.
  double GetReal();
  SInt32 GetByte(UInt8* out);
  SInt32 GetWord(SInt16* out);
  SInt32 GetLong(SInt32* out);
  // Raw bytes; *count becomes the bytes read (0 when stopped or refused).
  SInt32 GetData(void* buffer, SInt32* count);
  // The same, but a refused transfer leaves *count as asked.
  SInt32 GetData(void* buffer, UInt32* count);
  // Arrays of 16-bit, 32-bit and real units; *count is in units.
  SInt32 GetUniChars(UInt16* buffer, SInt32* count);
  SInt32 GetLongs(SInt32* buffer, SInt32* count);
  SInt32 GetReals(double* buffer, SInt32* count);
  // Lets the object read its body (tag 0); answers the stream's error word.
  SInt32 GetValue(VObject* object);

  // Typed writes: write nothing once the stream holds an error; answer the
  // error word. The Do forms stop only on a positive error, so a file
  // stream's native (negative) error lets them write.
  SInt32 PutByte(UInt8 value);
  SInt32 PutWord(SInt16 value);
  SInt32 DoPutWord(SInt16 value);
  SInt32 PutLong(SInt32 value);
  SInt32 PutLong8(SInt64 value);
  SInt32 PutReal(double value);
  // Answers the stream, not the error.
  VStream* DoPutReal(double value);
  SInt32 PutData(const void* bytes, SInt32 count);
  SInt32 PutUniChars(const UInt16* units, SInt32 count);
  SInt32 PutLongs(const SInt32* units, SInt32 count);
  SInt32 PutReals(const double* values, SInt32 count);
  // Each byte as two upper-case hexadecimal characters.
  SInt32 PutHex(const void* bytes, SInt32 count);
  // Lets the object write itself, with the tag 'VVAL' (its kind first) when
  // withKind is set, else 0; answers the stream's error word.
  SInt32 PutValue(const VObject* object, bool withKind);

 protected:
  SInt16 fStreamOrder;
  SInt16 fHostOrder;
  SInt16 fError;
  StreamListener* fListener = nullptr;

 private:
  bool Refused(SInt32 byteCount);
  // Reads exactly n bytes into buffer or records the failure; false on failure.
  bool ReadExactly(void* buffer, SInt32 n);
  // Writes n bytes unless the error word stops it: any error, or with
  // positiveOnly only a positive one.
  SInt32 WriteExactly(const void* bytes, SInt32 n, bool positiveOnly = false);
  SInt32 PutSwappedUnits(const void* units, SInt32 count, SInt32 unitSize);
  SInt32 GetSwappedUnits(void* buffer, SInt32* count, SInt32 unitSize, bool convertPartial);
  SInt32 FindBytes(const void* pattern, SInt32 n);
};
