#include "backup/engine/BackupPathLists.h"

#include "backup/archive/VCompressStream.h"
#include "engine/structure/PreferenceStreams.h"

namespace {

constexpr SInt32 kPathListReadChunk = 4096;

// The whole plain content of the list's stream; false when it is missing
// or damaged.
bool ReadPathListBytes(ResType type, std::string* bytes) {
  VDatabasePrefStream prefs(type);
  VCompressStream stream(&prefs, 1);
  if (stream.DoOpenReading() != 0) return false;
  SInt32 status = 0;
  char chunk[kPathListReadChunk];
  for (;;) {
    SInt32 count = kPathListReadChunk;
    status = stream.DoGetData(chunk, &count);
    bytes->append(chunk, size_t(count));
    if (status != 0 || count < kPathListReadChunk) break;
  }
  // The stream answers 200 once its last block was delivered; any other
  // failure (a digest, a size) means the list is damaged.
  static_cast<void>(stream.DoCloseReading());
  return status == 0 || status == kArchiveHeaderEndedErr;
}

UInt32 BigEndianAt(const std::string& bytes, size_t at) {
  return UInt32(UInt8(bytes[at])) << 24 | UInt32(UInt8(bytes[at + 1])) << 16 |
         UInt32(UInt8(bytes[at + 2])) << 8 | UInt32(UInt8(bytes[at + 3]));
}

// Parses count, then each path as its length and bytes; false when a count
// or a length runs past the end.
bool ParsePathList(const std::string& bytes, std::vector<std::string>* paths) {
  if (bytes.empty()) return true;
  if (bytes.size() < 4) return false;
  const UInt64 count = BigEndianAt(bytes, 0);
  size_t at = 4;
  for (UInt64 i = 0; i < count; ++i) {
    if (bytes.size() - at < 4) return false;
    const UInt64 length = BigEndianAt(bytes, at);
    at += 4;
    if (length > bytes.size() - at) return false;
    paths->push_back(bytes.substr(at, size_t(length)));
    at += size_t(length);
  }
  return at == bytes.size();
}

}  // namespace

ResType BackupPathListType(SInt16 kind) {
  switch (kind) {
    case kBackupArchivePaths: return 'BKBP';
    case kBackupDataFilePaths: return 'BKDP';
    case kBackupStructurePaths: return 'BKSP';
    default: return 0;
  }
}

std::vector<std::string> ReadBackupPathList(SInt16 kind) {
  std::vector<std::string> paths;
  const ResType type = BackupPathListType(kind);
  std::string bytes;
  if (type == 0 || !ReadPathListBytes(type, &bytes) || !ParsePathList(bytes, &paths)) return {};
  return paths;
}

SInt32 AppendBackupPathList(SInt16 kind, const std::string& path) {
  const ResType type = BackupPathListType(kind);
  if (type == 0) return -50;
  std::vector<std::string> paths = ReadBackupPathList(kind);
  paths.push_back(path);
  VDatabasePrefStream prefs(type);
  VCompressStream stream(&prefs, 1);
  // Stored blocks keep their digests: a damaged list reads as none rather
  // than as wrong paths.
  stream.SetStoreEveryBlock(true);
  if (SInt32 status = stream.DoOpenWriting()) return status;
  stream.PutLong(SInt32(paths.size()));
  for (const std::string& p : paths) {
    stream.PutLong(SInt32(p.size()));
    if (!p.empty()) stream.PutData(p.data(), SInt32(p.size()));
  }
  const SInt32 putStatus = stream.GetError();
  const SInt32 closeStatus = stream.DoCloseWriting(true);
  return putStatus != 0 ? putStatus : closeStatus;
}
