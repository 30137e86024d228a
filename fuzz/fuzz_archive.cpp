// The folder pack's reader on arbitrary bytes taken as the only segment file
// of an archive, with the program's codecs installed as the server installs
// them. Every input runs twice:
// - a check (Open and Unpack without a destination), which must end with a
//   status of the archive filters and write nothing;
// - an unpacking into a destination folder of the scratch folder, after
//   which nothing may exist outside that folder but the archive itself, and
//   after a refusal the folder must be empty again.
// Nothing may be read or written outside the filters' blocks (the sanitizers
// see it in a fuzz build).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/FolderPackTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "platform/Log.h"

namespace {

bool ArchiveStatusKnown(SInt32 status) {
  static const std::set<SInt32> kKnown = {0, 100, 200, 201, 206, 207, 208, 214, 218, 220};
  return kKnown.count(status) != 0;
}

// Every item of the scratch folder, by relative path.
std::set<std::string> ArchiveScratchItems() {
  std::set<std::string> items;
  const std::filesystem::path root(fuzz::ScratchFolder());
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    items.insert(std::filesystem::relative(it->path(), root).string());
  return items;
}

SInt32 ArchiveRun(const std::string& destination) {
  VFileFolderUnStream unpack;
  unpack.SetSourceFile(platform::ColonPathFromPosix(fuzz::ScratchFolder() + "/Set.QBK"));
  if (!destination.empty()) {
    std::string path = platform::ColonPathFromPosix(destination);
    if (unpack.SetDestinationFolder(&path) != 0) std::abort();
  }
  return unpack.Run();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::string sound = archive::test::HandArchive(
      {{"./Folder/a.txt", "a file"}, {"./b.bin", std::string(100, 'b')}});
  fuzz::SeedCorpus(argc, argv, std::vector<uint8_t>(sound.begin(), sound.end()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static archive::test::ServerCodecs codecs;
  // A missing next segment is asked for and cancelled on almost every
  // input: its log line is noise here.
  static const bool quiet = (platform::SetLogLevel(platform::LogLevel::kError), true);
  static_cast<void>(quiet);
  const std::string destination = fuzz::ScratchFolder() + "/dest";
  std::error_code ec;
  std::filesystem::remove_all(destination, ec);
  for (const std::string& item : ArchiveScratchItems())
    if (item != "Set.QBK") std::filesystem::remove_all(fuzz::ScratchFolder() + "/" + item, ec);
  fuzz::PutFile("Set.QBK", data, size);

  const SInt32 checked = ArchiveRun("");
  if (!ArchiveStatusKnown(checked)) std::abort();
  if (ArchiveScratchItems() != std::set<std::string>{"Set.QBK"}) std::abort();

  // Unpacking may also meet the file system's own refusals (a name too
  // long for it, say): any status, as long as nothing is left behind.
  const SInt32 unpacked = ArchiveRun(destination);
  for (const std::string& item : ArchiveScratchItems())
    if (item != "Set.QBK" && item != "dest" && item.rfind("dest/", 0) != 0) std::abort();
  // A refusal leaves the destination as it was: empty.
  if (unpacked != 0 && !std::filesystem::is_empty(destination, ec)) std::abort();
  return 0;
}
