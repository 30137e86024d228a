// VArchiveFilterStream: the base of every archive stream filter. A filter is
// a VStream that sits on a lower VStream: bytes put into it are transformed
// and put into the lower stream, bytes got from it are pulled from the lower
// stream and the transformation undone. The segment cutter sits at the
// bottom of every chain; redundancy, compression and interlacing stack on it.
//
// A filter does not own its lower stream: whoever builds a chain deletes its
// filters, top first. Filters cannot be positioned or searched: those
// operations answer fixed values and do nothing.
//
// The VStream error word is the filter's status. Every failure that says the
// data is not as the format requires (220) is also recorded on the filter's
// error list, naming the segment file the chain was in and what failed, so
// that a journal can say it in words.
//
// Byte order: writers put big-endian through the typed puts of the stream
// they write to. A reader that meets a tag in reversed byte order switches
// the stream it read the tag from to swapped reading (SwitchToSwapped), as
// each filter's format says; the payload bytes are never swapped.
#pragma once

#include <string>

#include "framework/system/VFileError.h"
#include "framework/system/VStream.h"
#include "platform/MacTypes.h"

// The status codes of the archive filters and the folder pack; 0 is success.
using ArchiveFilterStatus = SInt16;
enum : ArchiveFilterStatus {
  kArchiveNoError = 0,
  kArchiveMemoryErr = 100,          // a block or object was not allocated
  kArchiveHeaderEndedErr = 200,     // the data ended before a whole block header
  kArchiveNotOpenErr = 201,         // the stream is not open
  kArchiveAlreadyOpenErr = 202,     // the stream is already open
  kArchiveOpenForWritingErr = 206,  // a read or close for reading while writing
  kArchiveOpenForReadingErr = 207,  // a write or close for writing while reading
  kArchiveMissingErr = 208,         // no lower stream, no file, a missing segment
  kArchiveEmptyReadErr = 214,       // a packed file gave no bytes before its size
  kArchiveCancelledErr = 218,       // cancelled through the progress callback
  kArchiveBadDataErr = 220,         // wrong tag, wrong segment, failed digest, bad size
};

class VArchiveFilterStream : public VStream {
 public:
  // The open state.
  enum : SInt32 { kClosed = 0, kOpenForReading = 1, kOpenForWriting = 2 };

  // lower may be null (opening then answers 208). sizeAnswer is what GetSize
  // and GetPos answer: -2 for the cutter and the compress stream, 0 for the
  // redundancy and interlacing streams.
  VArchiveFilterStream(VStream* lower, SInt32 sizeAnswer);
  ~VArchiveFilterStream() override;
  VArchiveFilterStream(const VArchiveFilterStream&) = delete;
  VArchiveFilterStream& operator=(const VArchiveFilterStream&) = delete;

  VStream* GetLowerStream() const { return fLower; }
  SInt32 GetOpenState() const { return fOpenState; }
  bool IsOpenForReading() const { return fOpenState == kOpenForReading; }
  bool IsOpenForWriting() const { return fOpenState == kOpenForWriting; }
  // The failures recorded on this filter, oldest first.
  VFileErrorStack& GetErrorStack() { return fErrors; }

  // The full path of the segment file the chain is in (or was in last): the
  // cutter answers its own, every other filter asks the filter below it; ""
  // when the bottom of the chain is not a cutter.
  virtual std::string GetSegmentPath() const;

  // Positioning and searching are not supported.
  SInt32 GetSize() override { return fSizeAnswer; }
  SInt32 GetPos() override { return fSizeAnswer; }
  SInt32 DoSetSize(SInt32 size) override;
  SInt32 SetPos(SInt32 position) override;
  SInt32 MovePos(SInt32 delta) override;
  SInt32 FindByte(UInt8 value) override;
  SInt32 FindWord(UInt16 value) override;
  SInt32 FindLong(UInt32 value) override;

  // Reverses the byte order stream reads its integers in, after a tag read
  // in reversed byte order: the fields after the tag then read as written.
  static void SwitchToSwapped(VStream* stream);
  // The tag a typed read answered: 1 when it is tag, -1 when it is tag in
  // reversed byte order, 0 when it is neither.
  static SInt32 MatchTag(UInt32 read, OSType tag);
  // A tag as text for error messages: 'VFSC', its four characters quoted.
  static std::string TagText(UInt32 tag);

 protected:
  // Sets the status word and answers it.
  SInt32 SetStatus(SInt32 status);
  // Answers 0 when a put may go on; otherwise sets and answers 201 (closed)
  // or 207 (open for reading).
  SInt32 CheckPutAllowed();
  // The same for a get: 201 (closed) or 206 (open for writing).
  SInt32 CheckGetAllowed();
  // For both opens: 202 when open, 208 without a lower stream, else 0.
  SInt32 CheckOpenAllowed();
  // Sets the status to 220 (or status) and records a VFileError naming the
  // segment file and what failed ("tag 'Comp' expected", say).
  SInt32 Fail(const std::string& what, SInt32 status = kArchiveBadDataErr);
  // Copies the newest error of the lower stream (a filter's or a file
  // stream's list) onto this filter's list, when it has one.
  void TakeLowerError();

  VStream* fLower;
  SInt32 fOpenState = kClosed;
  VFileErrorStack fErrors;

 private:
  SInt32 fSizeAnswer;
};
