/*
 * Spreads one byte stream over numbered segment files when writing and joins them again when
 * reading. DoPutData and DoGetData change to the next file in the middle of a call, and a count of
 * 0 in fSegmentBytes tells them that the segment's header is still to be written or read. A chain
 * may be closed and opened again in the same mode: the segment number, the byte count and the last
 * close path survive, so work resumes where it stopped. A failure while data moves is kept in
 * fSwitchFailure, and later open, put, get and close calls answer with it.
 */
#include "backup/archive/VFileStreamCutter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <memory>

#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"

namespace {

constexpr OSType kSegmentTag = 'VFSC';
constexpr OSType kSegmentDialogKey = 'VSCT';
constexpr char kPartMarker[] = ".part001";
// sizeof also counts the closing zero, so 9 - 1 = 8 characters are searched for and erased.
constexpr size_t kPartMarkerLength = sizeof kPartMarker - 1;

// The marker's position in text, its letters in any case; npos when absent.
size_t FindPartMarker(const std::string& text) {
  auto same = [](char a, char b) {
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  auto it =
      std::search(text.begin(), text.end(), kPartMarker, kPartMarker + kPartMarkerLength, same);
  return it == text.end() ? std::string::npos : size_t(it - text.begin());
}

void RemovePartMarkerFrom(std::string* text) {
  const size_t at = FindPartMarker(*text);
  if (at != std::string::npos) text->erase(at, kPartMarkerLength);
}

}  // namespace

// A limit of 0 selects the default. Any other is raised to at least one byte more than the header,
// so that a new segment has room for data and the loop in DoPutData advances. The random set
// identifier goes into the segment headers and ties the files of one archive together; reading
// replaces it with the one found in segment 1.
VFileStreamCutter::VFileStreamCutter(VFile* firstFile, UInt32 limit)
    : VArchiveFilterStream(nullptr, kErrNotSupported),
      fFirstFile(firstFile),
      fCurrentFile(firstFile),
      fSetIdentifier(VSystem::RandomInRange(std::numeric_limits<SInt32>::min(),
                                            std::numeric_limits<SInt32>::max())),
      fLimit(limit == 0 ? kDefaultSegmentLimit : std::max(limit, UInt32(kSegmentHeaderSize + 1))) {
  // Without a first file the base path stays empty, and both open methods then answer
  // kArchiveMissingErr.
  if (firstFile != nullptr) {
    std::string name;
    firstFile->GetFullPath(&fFirstSegmentPath);
    firstFile->GetExtension(&fExtension);
    firstFile->GetName(&name);
    fBasePath = fFirstSegmentPath;
    fBaseName = name;
    // The extension is what follows the last '.', so it ends both texts.
    if (fExtension.size() <= fBasePath.size())
      fBasePath.resize(fBasePath.size() - fExtension.size());
    if (fExtension.size() <= fBaseName.size())
      fBaseName.resize(fBaseName.size() - fExtension.size());
  }
}

VFileStreamCutter::~VFileStreamCutter() { ReleaseSegment(); }

// A naming callback takes precedence over the built-in names. Without one, segment 1 has two
// forms: its plain path, or with nameOnly the marked name it takes once it is full. Later segments
// get a full path whatever nameOnly says.
void VFileStreamCutter::MakeSegmentName(std::string* out, bool nameOnly) {
  if (fNaming) {
    fNaming(fBasePath, fBaseName, fExtension, *out, fSegmentNumber, nameOnly);
    return;
  }
  if (fSegmentNumber == 1) {
    *out = nameOnly ? fBaseName + kPartMarker + fExtension : fBasePath + fExtension;
    return;
  }
  char number[24];
  // Three digits are a minimum width: segment 2 gives ".part002", segment 1000 gives ".part1000".
  std::snprintf(number, sizeof number, ".part%03d", static_cast<int>(fSegmentNumber));
  *out = fBasePath + number + fExtension;
}

// With no current file the answer is the last recorded path: after a failed switch, that of the
// segment that could not be created or found.
std::string VFileStreamCutter::GetSegmentPath() const {
  if (fCurrentFile == nullptr) return fLastClosePath;
  std::string path;
  fCurrentFile->GetFullPath(&path);
  return path;
}

// Needs fCurrentFile set. fLower is a second pointer to the same stream, so both are cleared
// together on failure; otherwise fLower would point to a deleted object.
SInt32 VFileStreamCutter::OpenFileStream(bool writing) {
  fFileStream = new VFileStream(fCurrentFile);
  fLower = fFileStream;
  // The segment headers go in the cutter's own byte order.
  fFileStream->SetByteOrder(fStreamOrder, fHostOrder);
  const SInt32 status = writing ? fFileStream->DoOpenWriting() : fFileStream->DoOpenReading();
  if (status != kArchiveNoError) {
    delete fFileStream;
    fFileStream = nullptr;
    fLower = nullptr;
  }
  return status;
}

SInt32 VFileStreamCutter::DoOpenWriting() {
  SetStatus(kArchiveNoError);
  if (fSwitchFailure) return SetStatus(fSwitchFailure);
  if (fOpenState != kClosed) return SetStatus(kArchiveAlreadyOpenErr);
  if (fBasePath.empty()) return SetStatus(kArchiveMissingErr);
  if (fCurrentFile == nullptr) return SetStatus(kArchiveMemoryErr);
  std::string path;
  fCurrentFile->GetFullPath(&path);
  // The same file was closed after writing, so it is continued, not created anew. fSegmentBytes
  // keeps its value, so no second header is written and the limit still counts the earlier bytes.
  if (path == fLastClosePath && fLastCloseMode == kOpenForWriting) {
    if (SInt32 status = OpenFileStream(true)) return SetStatus(status);
    // Appends after what the earlier chain wrote.
    if (SInt32 status = fFileStream->SetPos(fFileStream->GetSize())) return SetStatus(status);
    fOpenState = kOpenForWriting;
    return kArchiveNoError;
  }
  if (fType != 0 || fCreator != 0) fCurrentFile->SetTypeAndCreator(fType, fCreator);
  if (SInt32 status = fCurrentFile->Create(true)) return SetStatus(status);
  fCurrentFile->Close(false);
  if (SInt32 status = OpenFileStream(true)) return SetStatus(status);
  // The header is left to the first DoPutData that brings bytes; a file opened and closed without
  // data gets none.
  fSegmentBytes = 0;
  fOpenState = kOpenForWriting;
  return kArchiveNoError;
}

// Keeps fCurrentFile, fSegmentNumber and fSegmentBytes, which together with the recorded path let
// DoOpenWriting continue this segment.
SInt32 VFileStreamCutter::DoCloseWriting(bool flush) {
  SetStatus(kArchiveNoError);
  if (fSwitchFailure) return SetStatus(fSwitchFailure);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (fOpenState == kOpenForReading) return SetStatus(kArchiveOpenForReadingErr);
  fCurrentFile->GetFullPath(&fLastClosePath);
  fLastCloseMode = kOpenForWriting;
  const SInt32 status = fFileStream->DoCloseWriting(flush);
  // Must come before the delete, since the error is taken from the lower stream.
  if (status != kArchiveNoError) TakeLowerError();
  delete fFileStream;
  fFileStream = nullptr;
  fLower = nullptr;
  fOpenState = kClosed;
  return SetStatus(status);
}

// Writes tag, set identifier and segment number, in the order ReadSegmentHeader expects. The
// header counts towards the segment's limit.
SInt32 VFileStreamCutter::PutSegmentHeader() {
  fFileStream->PutLong(SInt32(kSegmentTag));
  fFileStream->PutLong(fSetIdentifier);
  const SInt32 status = fFileStream->PutLong(fSegmentNumber);
  if (status == kArchiveNoError) fSegmentBytes = kSegmentHeaderSize;
  return status;
}

// Runs while fSegmentNumber is still 1, because MakeSegmentName gives the marked name for that
// number, and after the stream was closed. fBasePath stays as it was, so later segments are still
// named from the unmarked base.
SInt32 VFileStreamCutter::RenameFirstSegment() {
  std::string name;
  MakeSegmentName(&name, true);
  std::unique_ptr<VFolder> folder(fFirstFile->NewParentFolder());
  if (!folder) return kArchiveMemoryErr;
  std::string path;
  folder->GetFullPath(&path);
  if (path.empty() || path.back() != ':') path += ':';
  path += name;
  VFile existing(path);
  // A file already bearing the marked name, such as one from an earlier archive, is deleted to
  // make room for the rename.
  if (existing.CheckExists()) {
    if (SInt32 status = existing.Delete()) return status;
  }
  if (SInt32 status = fFirstFile->Rename(name)) return status;
  fFirstFile->GetFullPath(&fFirstSegmentPath);
  return kArchiveNoError;
}

// The stream goes before the file it was built on. The first file belongs to the caller and is
// only let go; files of later segments were made here or came from the dialog, and are deleted.
void VFileStreamCutter::ReleaseSegment() {
  delete fFileStream;
  fFileStream = nullptr;
  fLower = nullptr;
  if (fCurrentFile != fFirstFile) delete fCurrentFile;
  fCurrentFile = nullptr;
}

SInt32 VFileStreamCutter::StartNextSegmentForWriting() {
  ++fSegmentNumber;
  std::string path;
  MakeSegmentName(&path, false);
  fCurrentFile = new VFile(path, fType, fCreator);
  SInt32 status = fCurrentFile->Create(true);
  if (status == kArchiveNoError) {
    fCurrentFile->Close(false);
    status = OpenFileStream(true);
  }
  if (status != kArchiveNoError) {
    // The cutter returns to the previous number with no current file, and fSwitchFailure bars
    // further use. The path is recorded so that GetSegmentPath names the file that failed.
    auto* error = new VFileError();
    error->SetCode(status);
    error->SetPath(path);
    error->SetMessage("the next segment file could not be created");
    fErrors.Add(error);
    fLastClosePath = path;
    delete fCurrentFile;
    fCurrentFile = nullptr;
    --fSegmentNumber;
    fOpenState = kClosed;
    fSwitchFailure = status;
    return status;
  }
  fSegmentBytes = 0;
  return kArchiveNoError;
}

SInt32 VFileStreamCutter::DoPutData(const void* bytes, SInt32 count) {
  SetStatus(kArchiveNoError);
  if (fSwitchFailure) return SetStatus(fSwitchFailure);
  if (SInt32 status = CheckPutAllowed()) return status;
  const auto* data = static_cast<const UInt8*>(bytes);
  UInt32 remaining = count > 0 ? UInt32(count) : 0;
  SInt32 status = kArchiveNoError;
  while (remaining > 0 && status == kArchiveNoError) {
    if (fSegmentBytes == 0) {
      status = PutSegmentHeader();
      if (status != kArchiveNoError) break;
    }
    // The sum is made in 64 bits because it can pass 32: 4,000,000,000 + 1,000,000,000 would wrap
    // to 705,032,704. An exact fill does not count as fitting. With limit 100 and 90 bytes used, 9
    // more stay here, while 25 are split into 10 here and 15 in the next segment. Exactly 10 fill
    // this segment and create the next file, which stays without a header until more bytes arrive.
    if (UInt64(fSegmentBytes) + remaining < fLimit) {
      status = fFileStream->DoPutData(data, SInt32(remaining));
      if (status == kArchiveNoError) fSegmentBytes += remaining;
      break;
    }
    // Exactly what fills the segment to the limit, then the next segment.
    const UInt32 fits = fLimit - fSegmentBytes;
    status = fFileStream->DoPutData(data, SInt32(fits));
    if (status != kArchiveNoError) break;
    data += fits;
    remaining -= fits;
    fSegmentBytes += fits;
    status = fFileStream->DoCloseWriting(true);
    if (status != kArchiveNoError) break;
    // The first segment gets its marked name only now that a second is needed; an archive that
    // never fills one segment keeps its own name. StartNextSegmentForReading relies on this.
    if (fSegmentNumber == 1) {
      status = RenameFirstSegment();
      if (status != kArchiveNoError) {
        Fail("the first segment could not take its .part001 name", status);
        break;
      }
    }
    ReleaseSegment();
    status = StartNextSegmentForWriting();
  }
  // When StartNextSegmentForWriting failed, it has already logged the error and set
  // fSwitchFailure, so nothing is taken twice.
  if (status != kArchiveNoError && fSwitchFailure == 0) {
    TakeLowerError();
    fSwitchFailure = status;
  }
  return SetStatus(status);
}

SInt32 VFileStreamCutter::DoOpenReading() {
  SetStatus(kArchiveNoError);
  if (fSwitchFailure) return SetStatus(fSwitchFailure);
  if (fOpenState != kClosed) return SetStatus(kArchiveAlreadyOpenErr);
  if (fBasePath.empty()) return SetStatus(kArchiveMissingErr);
  if (fCurrentFile == nullptr) return SetStatus(kArchiveMemoryErr);
  if (!fCurrentFile->CheckExists()) return SetStatus(kArchiveMissingErr);
  if (SInt32 status = OpenFileStream(false)) return SetStatus(status);
  std::string path;
  fCurrentFile->GetFullPath(&path);
  // Resuming the segment closed last: the position is restored and fSegmentBytes still matches it,
  // so the header is not read again.
  if (path == fLastClosePath && fLastCloseMode == kOpenForReading) {
    if (SInt32 status = fFileStream->SetPos(fLastClosePosition)) {
      fFileStream->DoCloseReading();
      delete fFileStream;
      fFileStream = nullptr;
      fLower = nullptr;
      return SetStatus(status);
    }
  } else {
    // A new stream starts at the file's first byte: its header comes first.
    fSegmentBytes = 0;
  }
  fOpenState = kOpenForReading;
  if (fNaming) {
    // Number 0 belongs to no segment and marks this call as the one made on opening; the text it
    // leaves in path is not used.
    fNaming(fBasePath, fBaseName, fExtension, path, 0, false);
  } else {
    RemoveFirstPartMarker();
  }
  return kArchiveNoError;
}

// A base ending in ".part001" would otherwise make segment 2 end in ".part001.part002" instead of
// ".part002".
void VFileStreamCutter::RemoveFirstPartMarker() {
  RemovePartMarkerFrom(&fBasePath);
  RemovePartMarkerFrom(&fBaseName);
}

SInt32 VFileStreamCutter::ReadSegmentHeader() {
  const UInt32 tag = UInt32(fFileStream->GetLong());
  if (fFileStream->GetError() != kArchiveNoError) {
    TakeLowerError();
    return fFileStream->GetError();
  }
  const SInt32 match = MatchTag(tag, kSegmentTag);
  if (match == 0) return Fail("segment header: tag " + TagText(tag) + " where 'VFSC' belongs");
  // A negative match means the tag was found in the opposite byte order. The switch must precede
  // the next two reads, or identifier and number would come out reversed.
  if (match < 0) SwitchToSwapped(fFileStream);
  const SInt32 identifier = fFileStream->GetLong();
  const SInt32 number = fFileStream->GetLong();
  if (fFileStream->GetError() != kArchiveNoError) {
    TakeLowerError();
    return fFileStream->GetError();
  }
  // Segment 1 sets the identifier the later ones must carry. This check and the number check also
  // catch a wrong file picked in the dialog.
  if (fSegmentNumber == 1) {
    fSetIdentifier = identifier;
  } else if (identifier != fSetIdentifier) {
    return Fail("segment header: set identifier " + std::to_string(identifier) +
                " of another set (" + std::to_string(fSetIdentifier) + " expected)");
  }
  if (number != fSegmentNumber) {
    return Fail("segment header: segment number " + std::to_string(number) + " where " +
                std::to_string(fSegmentNumber) + " belongs");
  }
  fSegmentBytes = kSegmentHeaderSize;
  return kArchiveNoError;
}

// Expects the previous segment to be released already. A missing file is asked for in a dialog;
// when none is given, the code decides between an archive cut short and a lost segment. Both
// answer kArchiveMissingErr, and fEndedShort tells them apart.
SInt32 VFileStreamCutter::StartNextSegmentForReading() {
  ++fSegmentNumber;
  std::string path;
  MakeSegmentName(&path, false);
  auto* file = new VFile(path);
  if (!file->CheckExists()) {
    std::string name;
    file->GetNameWithExtension(&name);
    delete file;
    // Where no one can answer (the daemon), the question is cancelled.
    file = VSystem::GetFileDialog(name, nullptr, kSegmentDialogKey);
    if (file == nullptr) {
      fLastClosePath = path;
      if (fSegmentNumber == 2) {
        // The name the first segment takes once a second one is made.
        std::string renamed, own;
        // The number is set to 1 just for this call. A first file without the marked name was
        // never filled, so the writing stopped there; with that name, a second segment was due and
        // is missing.
        fSegmentNumber = 1;
        MakeSegmentName(&renamed, true);
        fSegmentNumber = 2;
        fFirstFile->GetNameWithExtension(&own);
        fEndedShort = own != renamed;
      } else {
        // Full segments are filled to the same limit. If the first has 1000 bytes and the last one
        // read 700, writing stopped there; with 1000 in both, a later segment is missing.
        fEndedShort = fReadSegmentSize < fFirstSegmentSize;
      }
      if (fEndedShort)
        return Fail("the archive is incomplete: the backup was interrupted (it ends in segment " +
                        std::to_string(fSegmentNumber - 1) + ", segment " +
                        std::to_string(fSegmentNumber) + " does not exist: " + path + ")",
                    kArchiveMissingErr);
      return Fail("segment " + std::to_string(fSegmentNumber) + " is missing: " + path,
                  kArchiveMissingErr);
    }
  }
  fCurrentFile = file;
  fSegmentBytes = 0;
  if (SInt32 status = OpenFileStream(false))
    return Fail("the segment file could not be opened", status);
  return kArchiveNoError;
}

// count carries the wanted size in and the delivered size out, also on failure, when it tells how
// many bytes arrived before the error.
SInt32 VFileStreamCutter::DoGetData(void* buffer, SInt32* count) {
  SetStatus(kArchiveNoError);
  const UInt32 want = *count > 0 ? UInt32(*count) : 0;
  *count = 0;
  if (fSwitchFailure) return SetStatus(fSwitchFailure);
  if (SInt32 status = CheckGetAllowed()) return status;
  auto* out = static_cast<UInt8*>(buffer);
  UInt32 delivered = 0;
  SInt32 status = kArchiveNoError;
  while (delivered < want && status == kArchiveNoError) {
    if (fSegmentBytes == 0) {
      status = ReadSegmentHeader();
      if (status != kArchiveNoError) break;
    }
    const SInt64 size = fFileStream->GetSize();
    // A file no longer than what was already consumed gives 0, where a plain subtraction would go
    // negative and turn into a huge count.
    const UInt32 available = size > SInt64(fSegmentBytes) ? UInt32(size - fSegmentBytes) : 0;
    const UInt32 wanted = want - delivered;
    const UInt32 take = std::min(available, wanted);
    if (take > 0) {
      SInt32 got = SInt32(take);
      status = fFileStream->DoGetData(out + delivered, &got);
      delivered += UInt32(got);
      fSegmentBytes += UInt32(got);
      if (status != kArchiveNoError) {
        TakeLowerError();
        break;
      }
    }
    // Equality stops here too, so a read ending exactly at the end of the last segment never asks
    // for another. With 20 bytes available and 50 wanted, 20 are copied and the remaining 30 come
    // from the next segment.
    if (available >= wanted) break;
    // Sizes are noted before the file is released, for the cut-short test in
    // StartNextSegmentForReading.
    fReadSegmentSize = size;
    if (fSegmentNumber == 1) fFirstSegmentSize = size;
    fFileStream->DoCloseReading();
    ReleaseSegment();
    status = StartNextSegmentForReading();
  }
  // The file's position no longer matches the segment count: the cutter
  // cannot go on, and says why at every later call.
  if (status != kArchiveNoError) fSwitchFailure = status;
  *count = SInt32(delivered);
  return SetStatus(status);
}

SInt32 VFileStreamCutter::DoCloseReading() {
  SetStatus(kArchiveNoError);
  if (fSwitchFailure) return SetStatus(fSwitchFailure);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (fOpenState == kOpenForWriting) return SetStatus(kArchiveOpenForWritingErr);
  fCurrentFile->GetFullPath(&fLastClosePath);
  fLastCloseMode = kOpenForReading;
  // The position must be taken while the stream still exists; DoOpenReading returns to it when the
  // same file is opened again.
  fLastClosePosition = fFileStream->GetPos();
  fFileStream->DoCloseReading();
  delete fFileStream;
  fFileStream = nullptr;
  fLower = nullptr;
  fOpenState = kClosed;
  return kArchiveNoError;
}
