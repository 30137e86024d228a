// Where pseudo-resource files live: the narrow view of the File Manager that
// the structure file needs (create a file, open its data fork, read and write
// at an offset, ask its end). Files are named by colon paths. The program
// uses the platform's files; tests install an in-memory volume whose bytes
// they can inspect and whose writes they can make fail.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

// One open data fork. Positions are absolute; nothing keeps a mark.
class PseudoResFork {
 public:
  virtual ~PseudoResFork() = default;
  // Reads count bytes at position; eofErr when the fork ends before them.
  [[nodiscard]] virtual OSErr Read(SInt64 position, SInt32 count, void* buffer) = 0;
  // Writes count bytes at position (which is at most the end of the fork).
  [[nodiscard]] virtual OSErr Write(SInt64 position, SInt32 count, const void* buffer) = 0;
  [[nodiscard]] virtual OSErr GetEOF(SInt64* eof) = 0;
  [[nodiscard]] virtual OSErr Flush() = 0;
};

class PseudoResVolume {
 public:
  virtual ~PseudoResVolume() = default;
  // Creates an empty file; dupFNErr when one exists, dirNFErr without folder.
  [[nodiscard]] virtual OSErr CreateFile(const std::string& colonPath, OSType creator,
                                         OSType fileType) = 0;
  // Opens the data fork for reading and writing (exclusive) or for reading
  // only; fnfErr when the file is missing, a permission error otherwise.
  [[nodiscard]] virtual OSErr OpenFork(const std::string& colonPath, bool forWriting,
                                       std::unique_ptr<PseudoResFork>* fork) = 0;
  // Creates an empty file at replacementPath (replacing one left there) of
  // the type and creator, and with the permissions, of the file at
  // colonPath: the copy a write-back fills before it replaces the file.
  [[nodiscard]] virtual OSErr CreateReplacement(const std::string& colonPath,
                                                const std::string& replacementPath) = 0;
  // Moves the file at replacementPath over the one at colonPath in one
  // step (neither may be open) and makes the change durable (the folder is
  // synced): a reader, or a crash, finds the old file or the new one.
  [[nodiscard]] virtual OSErr Replace(const std::string& replacementPath,
                                      const std::string& colonPath) = 0;
  [[nodiscard]] virtual OSErr DeleteFile(const std::string& colonPath) = 0;
  // The file a write of colonPath must reach: a symbolic link's target (so
  // that a copy-and-rename replaces the target and the link stays), else
  // colonPath itself, as on a volume without links.
  virtual std::string FileBehind(const std::string& colonPath) { return colonPath; }
};

// The volume every pseudo-resource file opens through: the platform's File
// Manager unless a test installed another. Never null.
PseudoResVolume& CurrentPseudoResVolume();
// Installs a volume (the caller keeps ownership); null restores the default.
void SetPseudoResVolume(PseudoResVolume* volume);

// A volume held in memory, for tests: files are sparse byte maps, so a test
// can build a file of hundreds of megabytes with only a few pages written.
class MemoryPseudoResVolume : public PseudoResVolume {
 public:
  [[nodiscard]] OSErr CreateFile(const std::string& colonPath, OSType creator,
                                 OSType fileType) override;
  [[nodiscard]] OSErr OpenFork(const std::string& colonPath, bool forWriting,
                               std::unique_ptr<PseudoResFork>* fork) override;
  [[nodiscard]] OSErr CreateReplacement(const std::string& colonPath,
                                        const std::string& replacementPath) override;
  [[nodiscard]] OSErr Replace(const std::string& replacementPath,
                              const std::string& colonPath) override;
  [[nodiscard]] OSErr DeleteFile(const std::string& colonPath) override;

  bool Exists(const std::string& colonPath) const;
  // The whole file (holes read as zeros); empty when missing.
  std::vector<UInt8> Contents(const std::string& colonPath) const;
  void SetContents(const std::string& colonPath, const std::vector<UInt8>& bytes);
  // Writes bytes at an offset, growing the file; for building damaged files.
  void Poke(const std::string& colonPath, SInt64 position, const void* bytes, SInt64 count);
  SInt64 FileSize(const std::string& colonPath) const;
  OSType FileType(const std::string& colonPath) const;
  // A locked file opens for reading only; asking to write gives permErr.
  void SetLocked(const std::string& colonPath, bool locked);
  // The nth write from now (1 = the next) and every later one fail with
  // ioErr; 0 turns it off.
  void FailWritesAfter(SInt32 n) { failWritesAfter_ = n; }
  // Number of Read and Write calls that reached the volume.
  SInt64 reads = 0;
  SInt64 writes = 0;

 private:
  friend class MemoryPseudoResFork;
  struct File {
    std::map<SInt64, std::vector<UInt8>> chunks;  // 4 KB chunks by index
    SInt64 size = 0;
    OSType creator = 0;
    OSType fileType = 0;
    bool locked = false;
  };
  static constexpr SInt64 kChunk = 4096;
  static void ReadBytes(const File& f, SInt64 position, SInt64 count, UInt8* out);
  static void WriteBytes(File& f, SInt64 position, SInt64 count, const UInt8* in);
  bool WriteShouldFail();

  std::map<std::string, std::shared_ptr<File>> files_;
  SInt32 failWritesAfter_ = 0;
};
