// Unpacking writes into a staging folder, a new folder inside the
// destination (same volume, so moving a file out of it is a rename). Only
// when the whole data stream was read and every filter closed sound are the
// staged files moved over their destinations, each in one step, and their
// folders synced; whatever happened before that, the staging folder is
// deleted at the end. A check (no destination) stages nothing. A staging
// folder a killed process left was never whole: the next unpacking into
// the same destination deletes it and says so.
#include "backup/archive/VFileFolderUnStream.h"

#include <algorithm>
#include <set>

#include "backup/archive/ArchiveDataChain.h"
#include "backup/archive/ArchiveEntryNames.h"
#include "backup/archive/FolderPackFormat.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VFileStreamCutter.h"
#include "framework/core/VUniString.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VPath.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PausePoints.h"
#include "platform/TextEncoding.h"

namespace {

using archive::kFolderPackTag;
using archive::kFolderPackVersion;
using archive::kForkTag;
constexpr SInt32 kReadBufferBytes = 32768;
// The longest entry name read, in UTF-16 units: far beyond any path the
// file system takes, short enough that a damaged length allocates little.
constexpr SInt32 kLongestEntryName = 32767;
// The largest redundancy group size and interlacing factor read: the filters'
// buffers grow with them (a group of N + 1 records, 3F + 1 slots), so a
// damaged header must not claim more than writers ever use, with room to
// spare (backups use N and F up to 64).
constexpr SInt32 kLargestFilterFactor = 256;
constexpr const char* kStagingPrefix = ".unpacking-";

// The staging folders the unpackings of this process are filling: an
// unpacking that yields through its progress display may run beside another
// one into the same destination, and must not take its folder as left over.
std::set<std::string>& StagingInUse() {
  static std::set<std::string> inUse;
  return inUse;
}

bool IsStagingName(const std::string& name) {
  const size_t prefix = std::char_traits<char>::length(kStagingPrefix);
  if (name.size() <= prefix || name.compare(0, prefix, kStagingPrefix) != 0) return false;
  return std::all_of(name.begin() + prefix, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string UnitsToUtf8(const UniChar* units, SInt32 count) {
  std::string out(size_t(count) * 3, '\0');
  SInt32 used = 0, made = 0;
  VIntlMgr::UniToUtf8(units, count, &used, reinterpret_cast<UInt8*>(out.data()), SInt32(out.size()),
                      &made);
  out.resize(size_t(made));
  return out;
}

}  // namespace

VFileFolderUnStream::VFileFolderUnStream() = default;

VFileFolderUnStream::~VFileFolderUnStream() { fCutter.reset(); }

SInt32 VFileFolderUnStream::SetSourceFile(const std::string& path) {
  fCutter.reset();
  fOwnedSource = std::make_unique<VFile>(path);
  fSource = fOwnedSource.get();
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::SetSourceVFile(VFile* file) {
  if (file == nullptr) return kArchiveMissingErr;
  fCutter.reset();
  fOwnedSource.reset();
  fSource = file;
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::SetDestinationFolder(std::string* path) {
  if (path->empty() || path->back() != ':') *path += ':';
  std::unique_ptr<VFolder> folder(VFolder::CreatePath(*path));
  if (!folder) return kArchiveMissingErr;
  fDestination = *path;
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::SetProgressCallback(ArchiveProgressCallback callback, void* refCon) {
  fProgress.callback = callback;
  fProgress.refCon = refCon;
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::SetNamingCallback(SegmentNamingCallback callback) {
  fNaming = callback;
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::Run() {
  SInt32 status = Open();
  if (status == kArchiveNoError) status = Unpack();
  return status;
}

void VFileFolderUnStream::ClearEntries() {
  fEntries.clear();
  fEntryNames.clear();
  fMarkedNames.clear();
  fDestinationPaths.clear();
  fDataSizes.clear();
  fProgress.done = fProgress.total = 0;
}

SInt32 VFileFolderUnStream::Fail(const std::string& what, const std::string& where) {
  auto* error = new VFileError;
  error->SetCode(kArchiveBadDataErr);
  error->SetMessage(what);
  error->SetPath(where);
  fErrors.Add(error);
  return kArchiveBadDataErr;
}

SInt32 VFileFolderUnStream::Open() {
  fCutter.reset();
  fIncomplete = false;
  ClearEntries();
  fErrors.Clear();
  if (fSource == nullptr || !fSource->CheckExists()) return kArchiveMissingErr;
  fCutter = std::make_unique<VFileStreamCutter>(fSource, 0);
  fCutter->SetNamingCallback(fNaming);
  SInt32 status;
  {
    VCompressStream header(fCutter.get(), 0);
    status = header.DoOpenReading();
    if (status == kArchiveNoError) status = ReadHeader(&header);
    // The header's final block may hold nothing (a header of a whole number
    // of blocks): it is read here, so that the data chain starts after it.
    if (status == kArchiveNoError) status = header.ReadThroughLastBlock();
    const SInt32 closed = header.DoCloseReading();
    if (status == kArchiveNoError) status = closed;
    if (status != kArchiveNoError) {
      if (const VFileError* newest = header.GetErrorStack().GetLast())
        fErrors.PushCopy(*newest);
      else if (const VFileError* own = fSource->GetErrorStack().GetLast())
        fErrors.PushCopy(*own);
    }
  }
  if (status != kArchiveNoError) {
    if (fCutter) fIncomplete = fCutter->EndedShort();
    fCutter.reset();
    ClearEntries();
  }
  return status;
}

SInt32 VFileFolderUnStream::ReadHeader(VStream* header) {
  auto* filter = static_cast<VArchiveFilterStream*>(header);
  const std::string where = filter->GetSegmentPath();
  const UInt32 tag = UInt32(header->GetLong());
  if (header->GetError() != kArchiveNoError) return header->GetError();
  const SInt32 order = VArchiveFilterStream::MatchTag(tag, kFolderPackTag);
  if (order == 0) return Fail("tag 'VFFS' expected", where);
  if (order < 0) VArchiveFilterStream::SwitchToSwapped(header);
  const SInt32 version = header->GetLong();
  const UInt8 compressed = header->GetByte();
  fRedundancy = header->GetLong();
  fInterlacing = header->GetLong();
  const SInt32 count = header->GetLong();
  if (header->GetError() != kArchiveNoError) return header->GetError();
  if (version != kFolderPackVersion) return Fail("format version 2 expected", where);
  if (compressed > 1) return Fail("compression flag not 0 or 1", where);
  fCompressed = compressed == 1;
  if (fRedundancy < 0 || fRedundancy > kLargestFilterFactor)
    return Fail("redundancy group size out of range", where);
  if (fInterlacing < 0 || fInterlacing > kLargestFilterFactor)
    return Fail("interlacing factor out of range", where);
  if (count < 0) return Fail("negative entry count", where);
  // Nothing is reserved for the count: entries are kept as they are read,
  // so a count that the header stream cannot hold ends in 200 or 220.
  for (SInt32 i = 0; i < count; ++i) {
    std::string name;
    if (SInt32 status = ReadEntry(header, &name)) return status;
    Entry entry;
    bool marked = false;
    if (!archive::SplitEntryName(name, &entry.relative, &marked))
      return Fail("entry name not inside the destination: " + name, where);
    entry.creator = OSType(header->GetLong());
    entry.type = OSType(header->GetLong());
    entry.dataSize = UInt32(header->GetLong());
    entry.resourceSize = UInt32(header->GetLong());
    if (header->GetError() != kArchiveNoError) return header->GetError();
    const std::string listed = fDestination + name.substr(2);
    fEntryNames.push_back(listed);
    if (marked) fMarkedNames.push_back(listed);
    fDestinationPaths.push_back(fDestination + entry.relative);
    fDataSizes.push_back(entry.dataSize);
    fProgress.total += SInt64(entry.dataSize) + SInt64(entry.resourceSize);
    fEntries.push_back(std::move(entry));
  }
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::ReadEntry(VStream* header, std::string* name) {
  const std::string where = static_cast<VArchiveFilterStream*>(header)->GetSegmentPath();
  const SInt32 length = header->GetLong();
  if (header->GetError() != kArchiveNoError) return header->GetError();
  // The writer never writes an empty name: one is damage.
  if (length <= 0) return Fail("entry without a name", where);
  if (length > kLongestEntryName) return Fail("entry name longer than 32,767 units", where);
  const SInt32 charSet = header->GetLong();
  if (header->GetError() != kArchiveNoError) return header->GetError();
  std::vector<UniChar> units(size_t(length) + 1);
  SInt32 count = length + 1;
  if (charSet == kCharSetUTF16) {
    header->GetUniChars(reinterpret_cast<UInt16*>(units.data()), &count);
    if (header->GetError() != kArchiveNoError) return header->GetError();
  } else if (charSet == kCharSetMacRoman || charSet == kCharSetWindowsLatin) {
    std::vector<UInt8> bytes(size_t(length) + 1);
    header->GetData(bytes.data(), &count);
    if (header->GetError() != kArchiveNoError) return header->GetError();
    for (SInt32 i = 0; i < length; ++i)
      units[size_t(i)] = charSet == kCharSetMacRoman ? MacRomanToUnicode(bytes[size_t(i)])
                                                     : WindowsLatinToUnicode(bytes[size_t(i)]);
  } else {
    return Fail("entry name in an unknown character set", where);
  }
  if (std::find(units.begin(), units.begin() + length, UniChar(0)) != units.begin() + length)
    return Fail("entry name holding a zero character", where);
  *name = UnitsToUtf8(units.data(), length);
  return kArchiveNoError;
}

std::string VFileFolderUnStream::MakeStagingFolder() {
  std::set<std::string> taken;
  for (const Entry& entry : fEntries) {
    std::string first = entry.relative.substr(0, entry.relative.find(':'));
    std::transform(first.begin(), first.end(), first.begin(), ::tolower);
    taken.insert(first);
  }
  RemoveLeftStagingFolders(taken);
  for (SInt32 n = 1; n < 1000; ++n) {
    const std::string name = kStagingPrefix + std::to_string(n);
    if (taken.count(name) != 0) continue;
    VFolder folder(fDestination + name + ":");
    if (folder.CheckExists() || folder.ExistsAsOtherKind()) continue;
    if (folder.Create(false) != kFileNoError) return "";
    StagingInUse().insert(fDestination + name + ":");
    return fDestination + name + ":";
  }
  return "";
}

void VFileFolderUnStream::RemoveLeftStagingFolders(const std::set<std::string>& taken) {
  FSRef destination;
  FSIterator* iterator = nullptr;
  if (FSMakeRefFromColonPath(fDestination, &destination) != noErr ||
      FSOpenIterator(destination, &iterator) != noErr)
    return;
  std::vector<std::string> left;
  FSRef item;
  while (FSGetNextItem(iterator, &item) == noErr) {
    const std::string name = FSRefGetName(item);
    bool isFolder = false;
    // A folder of that name that the archive itself fills is the archive's.
    if (!IsStagingName(name) || taken.count(name) != 0 || FSRefExists(item, &isFolder) != noErr ||
        !isFolder)
      continue;
    const std::string path = fDestination + name + ":";
    if (StagingInUse().count(path) == 0) left.push_back(path);
  }
  FSCloseIterator(iterator);
  DeletePartialCopies(left, "an unpacking");
}

void DeletePartialCopies(const std::vector<std::string>& paths, const char* what,
                         const char* module) {
  for (const std::string& path : paths) {
    VFolder folder(path);
    if (folder.DeleteAll(false) == kFileNoError)
      platform::Logf(platform::LogLevel::kInfo,
                     "%s: deleted %s, the partial copy of %s that was interrupted", module,
                     path.c_str(), what);
    else
      platform::Logf(platform::LogLevel::kWarning,
                     "%s: %s, the partial copy of %s that was interrupted, could not be "
                     "deleted",
                     module, path.c_str(), what);
  }
}

SInt32 VFileFolderUnStream::SkipEntry(size_t index) {
  if (!fCutter) return kArchiveNotOpenErr;
  if (index >= fEntries.size()) return kArchiveBadDataErr;
  fEntries[index].skipped = true;
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::Unpack() {
  if (!fCutter) return kArchiveNotOpenErr;
  SInt32 status = kArchiveNoError;
  std::string staging;
  {
    ArchiveDataChain chain(fCutter.get(), fInterlacing, fRedundancy, fCompressed ? 0 : -1, false);
    VArchiveFilterStream* top = chain.Top();
    if (fProgress.Send(kArchiveProgressStart)) status = kArchiveCancelledErr;
    if (status == kArchiveNoError) status = top->DoOpenReading();
    if (status == kArchiveNoError) {
      fBuffer.reset(new (std::nothrow) char[kReadBufferBytes]);
      if (!fBuffer) status = kArchiveMemoryErr;
    }
    if (status == kArchiveNoError && !fDestination.empty()) {
      staging = MakeStagingFolder();
      if (staging.empty()) status = kArchiveMissingErr;
    }
    if (status == kArchiveNoError) status = ReadData(top, staging);
    if (top->GetOpenState() != VArchiveFilterStream::kClosed) {
      const SInt32 closed = top->DoCloseReading();
      if (status == kArchiveNoError) status = closed;
    }
    if (status != kArchiveNoError && status != kArchiveCancelledErr)
      chain.CopyNewestError(&fErrors);
  }
  if (fCutter) fIncomplete = fCutter->EndedShort();
  fCutter.reset();
  fBuffer.reset();
  if (status == kArchiveNoError && fProgress.Send(kArchiveProgressEnd))
    status = kArchiveCancelledErr;
  if (status == kArchiveNoError && !staging.empty()) status = MoveIntoPlace(staging);
  if (!staging.empty()) {
    VFolder folder(staging);
    static_cast<void>(folder.DeleteAll(false));  // what is left is ours alone; a leftover
                                                 // hidden folder goes at the next unpacking
    StagingInUse().erase(staging);
  }
  return status;
}

SInt32 VFileFolderUnStream::ReadData(VStream* top, const std::string& staging) {
  for (const Entry& entry : fEntries) {
    SInt32 status = ReadForkTag(top);
    if (status == kArchiveNoError)
      status = staging.empty() || entry.skipped ? CopyFork(top, entry.dataSize, nullptr)
                                                : UnpackEntry(top, entry, staging);
    if (status == kArchiveNoError && entry.resourceSize != 0) {
      status = ReadForkTag(top);
      if (status == kArchiveNoError) status = CopyFork(top, entry.resourceSize, nullptr);
      if (status == kArchiveNoError)
        platform::Logf(platform::LogLevel::kInfo,
                       "archive entry \"%s\": its resource fork (%u bytes) was dropped",
                       entry.relative.c_str(), unsigned(entry.resourceSize));
    }
    if (status != kArchiveNoError) return status;
  }
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::ReadForkTag(VStream* top) {
  const UInt32 tag = UInt32(top->GetLong());
  if (top->GetError() != kArchiveNoError) return top->GetError();
  const SInt32 order = VArchiveFilterStream::MatchTag(tag, kForkTag);
  if (order == 0)
    return Fail("tag 'File' expected", static_cast<VArchiveFilterStream*>(top)->GetSegmentPath());
  if (order < 0) VArchiveFilterStream::SwitchToSwapped(top);
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::CopyFork(VStream* top, UInt32 size, VFile* out) {
  UInt32 remaining = size;
  while (remaining > 0) {
    SInt32 count = SInt32(std::min<UInt32>(remaining, kReadBufferBytes));
    const SInt32 wanted = count;
    SInt32 status = top->DoGetData(fBuffer.get(), &count);
    if (status == kArchiveNoError && count != wanted) status = kArchiveHeaderEndedErr;
    if (status != kArchiveNoError) return status;
    if (out != nullptr) {
      if (FrameworkFileError written = out->PutData(fBuffer.get(), count)) {
        if (const VFileError* newest = out->GetErrorStack().GetLast()) fErrors.PushCopy(*newest);
        return written;
      }
    }
    remaining -= UInt32(count);
    fProgress.done += count;
    if (fProgress.Send(kArchiveProgressStep)) return kArchiveCancelledErr;
  }
  return kArchiveNoError;
}

SInt32 VFileFolderUnStream::UnpackEntry(VStream* top, const Entry& entry,
                                        const std::string& staging) {
  const std::string path = staging + entry.relative;
  std::string parent;
  GetParentPathText(path, &parent, kColonPathStyle);
  std::unique_ptr<VFolder> folder(VFolder::CreatePath(parent));
  if (!folder) return kArchiveMissingErr;
  VFile file(path, entry.type, entry.creator);
  SInt32 status = file.Create(true);
  if (status == kArchiveNoError) {
    status = CopyFork(top, entry.dataSize, &file);
    platform::PauseAt("unpacking");
  } else if (const VFileError* newest = file.GetErrorStack().GetLast())
    fErrors.PushCopy(*newest);
  const FrameworkFileError closed = file.Close(false);
  if (status == kArchiveNoError) status = closed;
  return status;
}

SInt32 VFileFolderUnStream::MoveIntoPlace(const std::string& staging) {
  // A file listed twice was staged once, its last copy winning: each path
  // moves once.
  std::set<std::string> moved;
  std::set<std::string> folders;
  // A folder where a file goes cannot be replaced: found before any move,
  // the destination stays as it was.
  for (const Entry& entry : fEntries) {
    if (entry.skipped) continue;
    VFile target(fDestination + entry.relative);
    if (target.GetStatus() == kPathOtherKind) {
      auto* error = new VFileError;
      error->SetCode(kFileExistsErr);
      error->SetMessage("a folder stands where the file goes");
      error->SetPath(fDestination + entry.relative);
      fErrors.Add(error);
      return kFileExistsErr;
    }
  }
  for (const Entry& entry : fEntries) {
    if (entry.skipped || !moved.insert(entry.relative).second) continue;
    const std::string target = fDestination + entry.relative;
    std::string parent;
    GetParentPathText(target, &parent, kColonPathStyle);
    std::unique_ptr<VFolder> folder(VFolder::CreatePath(parent));
    if (!folder) return kArchiveMissingErr;
    FSRef from, to;
    OSErr err = FSMakeRefFromColonPath(staging + entry.relative, &from);
    if (err == noErr) err = FSMakeRefFromColonPath(target, &to);
    if (err == noErr) err = FSReplaceObject(from, to);
    if (err != noErr) return MapOSErrToFileError(err, &fErrors);
    // The folder that received the file, and every folder above it up to
    // the one holding the destination: any of them may have been made just
    // now, and a new folder's entry lives in its parent.
    for (std::string folder = parent; folders.insert(folder).second;) {
      if (folder.size() + 1 < fDestination.size()) break;
      std::string above;
      GetParentPathText(folder, &above, kColonPathStyle);
      if (above == folder) break;
      folder = above;
    }
  }
  for (const std::string& parent : folders) {
    FSRef ref;
    OSErr err = FSMakeRefFromColonPath(parent, &ref);
    if (err == noErr) err = FSSyncFolder(ref);
    if (err != noErr) return MapOSErrToFileError(err, &fErrors);
  }
  return kArchiveNoError;
}
