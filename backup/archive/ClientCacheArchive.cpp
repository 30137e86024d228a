/*
 * Packs one file or folder into an archive by driving a VFileFolderStream: compression and
 * progress are set first, then the archive file, the item to add, and last the write. Later steps
 * run only while the status is 0. A missing source answers fnfErr before the stream is made; other
 * failures are logged and reduced to two codes.
 */
#include "backup/archive/ClientCacheArchive.h"

#include <string>

#include "backup/archive/VFileFolderStream.h"
#include "platform/Log.h"

namespace archive {

namespace {

void CacheArchiveProgress(SInt16 phase, UInt32, UInt32, UInt32, UInt32, UInt8*, void* refCon) {
  if (phase != kArchiveProgressStep || refCon == nullptr) return;
  (*static_cast<void (**)()>(refCon))();
}

}  // namespace

OSErr WriteClientCacheArchive(const FSRef& source, const FSRef& destination, void (*progress)()) {
  bool isFolder = false;
  if (FSRefExists(source, &isFolder) != noErr) return fnfErr;
  const std::string sourcePath = FSRefGetColonPath(source);
  VFileFolderStream pack;
  pack.SetCompression(VFileFolderStream::kCompressionFast);
  // Passes the address of the parameter, since a function pointer does not portably convert to
  // void*. It stays valid because pack ends with this call.
  if (progress != nullptr) pack.SetProgressCallback(&CacheArchiveProgress, &progress);
  SInt32 status = pack.SetArchiveFile(FSRefGetColonPath(destination));
  if (status == 0 && isFolder) {
    // An empty folder (208) makes an archive of no entries.
    if (pack.AddFolder(sourcePath) == kArchiveMemoryErr) status = kArchiveMemoryErr;
  } else if (status == 0) {
    status = pack.AddFile(sourcePath);
  }
  if (status == 0) status = pack.Write();
  if (status == 0) return noErr;
  std::string detail;
  if (const VFileError* newest = pack.GetErrorStack().GetLast())
    detail = ": " + newest->Message() + " (" + newest->Path() + ")";
  platform::Logf(platform::LogLevel::kWarning, "the cache archive of %s failed with %d%s",
                 sourcePath.c_str(), int(status), detail.c_str());
  return status == kArchiveCancelledErr ? OSErr(userCanceledErr) : OSErr(ioErr);
}

}  // namespace archive
