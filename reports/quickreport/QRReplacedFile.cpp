/*
 * Resolves the path to the item behind a link, writes the bytes to a new file beside that item,
 * flushes it and swaps it into place. A failure while writing or swapping deletes the new file and
 * returns that error. Failing to set the type or to sync the folder is only logged.
 */
#include "reports/quickreport/QRReplacedFile.h"

#include <algorithm>
#include <atomic>

#include "platform/Files.h"
#include "platform/Log.h"

namespace quickreport {

namespace {

// A hidden name beside the target, unique within the program, so the
// one-step replace stays inside one folder.
std::string WrittenPathBeside(const std::string& target) {
  static std::atomic<UInt32> counter{0};
  const size_t colon = target.rfind(':');
  const std::string folder =
      colon == std::string::npos ? std::string() : target.substr(0, colon + 1);
  const std::string name = colon == std::string::npos ? target : target.substr(colon + 1);
  // With the counter at 0, "Disk:Reports:Sales" gives "Disk:Reports:.Sales-1.saving"; a target
  // without a colon gets no folder part.
  return folder + "." + name + "-" + std::to_string(++counter) + ".saving";
}

OSErr WriteWholeFile(const FSRef& ref, std::string_view bytes) {
  SInt16 fork = 0;
  OSErr err = FSOpenFork(ref, fsWrPerm, &fork);
  if (err != noErr) return err;
  err = FSSetForkSize(fork, fsFromStart, 0);
  size_t done = 0;
  while (err == noErr && done < bytes.size()) {
    // Pieces of at most 1 MB keep every count inside 32 bits.
    SInt32 count = SInt32(std::min<size_t>(bytes.size() - done, 1u << 20));
    err = FSWrite(fork, &count, bytes.data() + done);
    // FSWrite leaves in count the bytes it wrote, so the next piece starts right after them.
    done += size_t(count);
  }
  // The bytes are durable before they take the old file's place.
  if (err == noErr) err = FSFlushFork(fork);
  // The fork is closed even after a failed write, and the close's own error counts only when
  // nothing failed before it.
  if (const OSErr closed = FSCloseFork(fork); err == noErr) err = closed;
  return err;
}

}  // namespace

OSErr WriteFileReplacingInOneStep(const std::string& colonPath, OSType type, OSType creator,
                                  std::string_view bytes) {
  FSRef target, behind;
  OSErr err = FSMakeRefFromColonPath(colonPath, &target);
  if (err != noErr) return err;
  err = FSItemBehindLink(target, &behind);
  if (err != noErr) return err;
  bool isFolder = false;
  const bool exists = FSRefExists(behind, &isFolder) == noErr;
  if (isFolder) return fnfErr;
  const std::string writtenPath = WrittenPathBeside(FSRefGetColonPath(behind));
  FSRef written;
  err = FSMakeRefFromColonPath(writtenPath, &written);
  if (err != noErr) return err;
  err = exists ? FSCreateReplacementFile(behind, written) : FSCreateFile(written, creator, type);
  if (err != noErr) return err;
  if (FSSetFinderInfo(written, type, creator, 0) != noErr)
    platform::Log(platform::LogLevel::kInfo,
                  "a file system without types keeps none: the report's file is untyped");
  err = WriteWholeFile(written, bytes);
  if (err == noErr) err = FSReplaceObject(written, behind);
  if (err == noErr) {
    // The new file is already in place here, so an error returned now would wrongly tell the
    // caller that the old one was kept.
    if (FSSyncParentFolder(behind) != noErr)
      platform::Log(platform::LogLevel::kWarning, "the report's folder could not be synced");
    return noErr;
  }
  if (FSDeleteObject(written) != noErr)
    platform::Logf(platform::LogLevel::kWarning, "a report's written file stays: %s",
                   writtenPath.c_str());
  return err;
}

}  // namespace quickreport
