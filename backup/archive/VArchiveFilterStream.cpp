/*
 * Gives the archive filters their common behaviour: fixed answers for positioning and searching,
 * open-state checks, tag matching and error recording. A derived filter clears its status, runs
 * the matching Check method, then works on fLower. Data it finds wrong goes through Fail, and a
 * failure from below is copied up by TakeLowerError. Each filter in a chain copies one level, so
 * the cause can climb to the filter the caller holds.
 */
#include "backup/archive/VArchiveFilterStream.h"

#include "framework/system/VFileStream.h"
#include "platform/Endian.h"

VArchiveFilterStream::VArchiveFilterStream(VStream* lower, SInt32 sizeAnswer)
    : fLower(lower), fSizeAnswer(sizeAnswer) {}

VArchiveFilterStream::~VArchiveFilterStream() = default;

// The question passes down the chain until a filter overrides this method. A null or non-filter
// lower stream fails the cast and gives the empty path.
std::string VArchiveFilterStream::GetSegmentPath() const {
  const auto* lower = dynamic_cast<const VArchiveFilterStream*>(fLower);
  return lower ? lower->GetSegmentPath() : std::string();
}

// None of these refusals touches the status word, so the status of the last real operation can
// still be read after them.
SInt32 VArchiveFilterStream::DoSetSize(SInt32) { return kErrNotSupported; }
SInt32 VArchiveFilterStream::SetPos(SInt32) { return kErrNotSupported; }
SInt32 VArchiveFilterStream::MovePos(SInt32) { return kErrNotSupported; }
SInt32 VArchiveFilterStream::FindByte(UInt8) { return 0; }
SInt32 VArchiveFilterStream::FindWord(UInt16) { return 0; }
SInt32 VArchiveFilterStream::FindLong(UInt32) { return 0; }

// The change is relative to the stream's present order: on a little-endian host, a stream reading
// big-endian goes to little-endian. A second call would undo the first, so call it once per
// reversed tag.
void VArchiveFilterStream::SwitchToSwapped(VStream* stream) {
  const SInt16 host = stream->GetHostByteOrder();
  const SInt16 opposite = host == kLittleEndian ? kBigEndian : kLittleEndian;
  // Whatever order it read in, it now reads in the other.
  stream->SetByteOrder(stream->NeedsSwap() ? host : opposite, -3);
}

// The direct match is tried first. For 'INTR', a read of 'INTR' gives 1 and 'RTNI' gives -1.
SInt32 VArchiveFilterStream::MatchTag(UInt32 read, OSType tag) {
  if (read == tag) return 1;
  if (read == platform::Swap32(tag)) return -1;
  return 0;
}

// Takes the highest byte first, so the text reads like the constant in the source on either kind
// of host.
std::string VArchiveFilterStream::TagText(UInt32 tag) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char((tag >> (24 - 8 * i)) & 0xFF);
  return "'" + text + "'";
}

SInt32 VArchiveFilterStream::SetStatus(SInt32 status) {
  fError = SInt16(status);
  return status;
}

// Success leaves the status word alone, so callers clear it before they ask.
SInt32 VArchiveFilterStream::CheckPutAllowed() {
  if (fOpenState == kOpenForWriting) return kArchiveNoError;
  return SetStatus(fOpenState == kClosed ? kArchiveNotOpenErr : kArchiveOpenForReadingErr);
}

SInt32 VArchiveFilterStream::CheckGetAllowed() {
  if (fOpenState == kOpenForReading) return kArchiveNoError;
  return SetStatus(fOpenState == kClosed ? kArchiveNotOpenErr : kArchiveOpenForWritingErr);
}

SInt32 VArchiveFilterStream::CheckOpenAllowed() {
  if (fOpenState != kClosed) return SetStatus(kArchiveAlreadyOpenErr);
  if (fLower == nullptr) return SetStatus(kArchiveMissingErr);
  return kArchiveNoError;
}

SInt32 VArchiveFilterStream::Fail(const std::string& what, SInt32 status) {
  auto* error = new VFileError();
  error->SetCode(status);
  error->SetPath(GetSegmentPath());
  error->SetMessage(what);
  fErrors.Add(error);
  return SetStatus(status);
}

// Takes whatever error is newest below, so it belongs directly after a lower call has failed;
// later it could copy an unrelated one. Lower streams of other kinds add nothing.
void VArchiveFilterStream::TakeLowerError() {
  VFileError* last = nullptr;
  if (auto* filter = dynamic_cast<VArchiveFilterStream*>(fLower)) {
    last = filter->GetErrorStack().GetLast();
  } else if (auto* file = dynamic_cast<VFileStream*>(fLower)) {
    last = file->GetErrorStack().GetLast();
  }
  if (last != nullptr) fErrors.PushCopy(*last);
}
