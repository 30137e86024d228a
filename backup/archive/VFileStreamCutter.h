// VFileStreamCutter: the filter at the bottom of every archive chain. It
// spreads the byte stream over numbered segment files of at most a limit in
// bytes each, header included, and reads them back in order.
//
// Segment file (every segment, the first included), integers in the
// writer's byte order (big-endian here):
//   0  4  tag 'VFSC' ('CSFV' when written little-endian)
//   4  4  set identifier, signed, drawn at random for each new cutter
//   8  4  segment number, 1 for the first file
//  12  .. the next bytes of the archive stream (never swapped)
// A full segment holds exactly the limit; the last holds what remains.
//
// Names: the first file is the one given (Base.QBK); once a second segment
// is needed it is renamed Base.part001.QBK, and segment n is
// Base.part<n, three digits at least>.QBK in the same folder. A naming
// callback, when set, makes every name instead.
//
// Closing and opening again in the same direction resumes in the same
// segment file (appending without a second header, or reading on from the
// position reached): the folder pack carries its header chain and its data
// chain through one cutter this way.
//
// A failed switch to the next segment closes the cutter with that status;
// every later put, get or close answers it again without touching a file.
// So does any other failed put or get: the segment's byte count no longer
// matches its file, and going on would write or read at the wrong place.
#pragma once

#include <functional>
#include <string>

#include "backup/archive/VArchiveFilterStream.h"

class VFile;
class VFileStream;

// Makes a segment name (see VFileStreamCutter::MakeSegmentName): called with
// the base path and base name (both of which it may rewrite), the extension
// with its ".", the name to fill in, the segment number and the name-only
// flag (a bare file name rather than a full path). Opening for reading also
// calls it with the given file's full path in `name` and segment number 0, so
// that a callback can take the set's base from a file that is not the first.
using SegmentNamingCallback =
    std::function<void(std::string& basePath, std::string& baseName, const std::string& extension,
                       std::string& name, SInt32 segmentNumber, bool nameOnly)>;

class VFileStreamCutter : public VArchiveFilterStream {
 public:
  // 2^31 bytes: the limit a limit of 0 stands for.
  static constexpr UInt32 kDefaultSegmentLimit = 0x80000000u;
  static constexpr SInt32 kSegmentHeaderSize = 12;

  // firstFile belongs to the caller and must outlive the cutter. limit is the
  // largest size of a segment file, header included (0: 2^31; a limit that
  // leaves no room for a byte after the header counts as 13). Draws the set
  // identifier with VSystem::RandomInRange over the whole signed range.
  VFileStreamCutter(VFile* firstFile, UInt32 limit);
  // Deletes the file stream and, when the current segment is not the first,
  // its file; an open writing stream is flushed first.
  ~VFileStreamCutter() override;

  void SetNamingCallback(SegmentNamingCallback callback) { fNaming = std::move(callback); }
  void SetFileCreator(OSType creator) { fCreator = creator; }
  void SetFileType(OSType type) { fType = type; }
  // The full path of the first segment file (its ".part001" name once the
  // set has a second segment).
  void GetFirstSegmentPath(std::string* out) const { *out = fFirstSegmentPath; }

  SInt32 GetSetIdentifier() const { return fSetIdentifier; }
  // For tests and for a writer that must reproduce a set.
  void SetSetIdentifier(SInt32 identifier) { fSetIdentifier = identifier; }
  SInt32 GetSegmentNumber() const { return fSegmentNumber; }
  UInt32 GetSegmentLimit() const { return fLimit; }
  // Bytes of the current segment, header included; 0 before its header.
  UInt32 GetSegmentByteCount() const { return fSegmentBytes; }
  // After a read that wanted a segment that does not exist: whether the
  // segment before it was cut short (a writer stopped in the middle of it),
  // so that the archive is incomplete rather than missing a whole part. A
  // full segment holds as many bytes as the first; a first segment that
  // kept its own name was never followed by a second.
  bool EndedShort() const { return fEndedShort; }
  const std::string& GetBasePath() const { return fBasePath; }
  const std::string& GetBaseName() const { return fBaseName; }
  const std::string& GetExtension() const { return fExtension; }

  // The name of the current segment into *out: its full path, or with
  // nameOnly its bare file name. Without a callback: segment 1 is the first
  // file's own path (nameOnly: base name + ".part001" + extension); segment
  // n > 1 is base path + ".part%03d" + extension.
  virtual void MakeSegmentName(std::string* out, bool nameOnly);

  // Opening for writing: 202 when open, 208 with an empty base path, 100
  // without a current file. Resumes (appends) after a close for writing of
  // the same file; otherwise creates the file anew, replacing it.
  SInt32 DoOpenWriting() override;
  // Opening for reading: 202, 208, 100 as for writing, 208 when the current
  // file is missing, else the file stream's status. Resumes at the position
  // of a close for reading of the same file.
  SInt32 DoOpenReading() override;
  // 201 when closed, 207 when open for reading.
  SInt32 DoCloseWriting(bool flush) override;
  // 201 when closed, 206 when open for writing.
  SInt32 DoCloseReading() override;
  // 201 when closed, 207 when open for reading; otherwise writes the bytes,
  // switching segments at the limit.
  SInt32 DoPutData(const void* bytes, SInt32 count) override;
  // 201 (closed) or 206 (writing) with *count 0; otherwise reads up to
  // *count bytes, checking each segment's header (220: nothing of that
  // segment is delivered) and asking for a missing segment (208 when no one
  // gives it). *count becomes the bytes delivered.
  SInt32 DoGetData(void* buffer, SInt32* count) override;

  std::string GetSegmentPath() const override;

 private:
  SInt32 PutSegmentHeader();
  SInt32 ReadSegmentHeader();
  // Renames the first file to its ".part001" name.
  SInt32 RenameFirstSegment();
  // Releases the current segment's stream (and its file beyond segment 1).
  void ReleaseSegment();
  // Creates the next segment file for writing; on failure the cutter is
  // closed with the creation's status.
  SInt32 StartNextSegmentForWriting();
  // Opens the next segment for reading, asking for it when it is missing.
  SInt32 StartNextSegmentForReading();
  // Opens a new file stream over the current file for writing or reading.
  SInt32 OpenFileStream(bool writing);
  void RemoveFirstPartMarker();

  VFile* fFirstFile;
  VFile* fCurrentFile;
  VFileStream* fFileStream = nullptr;
  OSType fType = 0;
  OSType fCreator = 0;
  std::string fLastClosePath;
  SInt32 fLastCloseMode = 0;  // 1 reading, 2 writing
  SInt32 fLastClosePosition = 0;
  std::string fBasePath;
  std::string fBaseName;
  std::string fExtension;
  SInt32 fSetIdentifier;
  SInt32 fSegmentNumber = 1;
  UInt32 fLimit;
  UInt32 fSegmentBytes = 0;
  std::string fFirstSegmentPath;
  // The status of a failed put or get (a failed segment switch among them),
  // answered by every later call; 0 while none failed.
  SInt32 fSwitchFailure = 0;
  SInt64 fFirstSegmentSize = 0;
  SInt64 fReadSegmentSize = 0;
  bool fEndedShort = false;
  SegmentNamingCallback fNaming;
};
