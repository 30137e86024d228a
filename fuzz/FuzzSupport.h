// What the fuzz targets share: a scratch folder of their own in memory where
// the machine has one, and whole-file writes into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/Memory.h"

namespace fuzz {

// Made once per process, removed at its exit.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char shm[] = "/dev/shm/q7fuzz.XXXXXX";
    char tmp[] = "/tmp/q7fuzz.XXXXXX";
    const char* made = mkdtemp(shm) ? shm : mkdtemp(tmp);
    if (!made) std::abort();
    static std::string kept = made;
    std::atexit([] { std::system(("rm -rf '" + kept + "'").c_str()); });
    return std::string(made);
  }();
  return folder;
}

inline FSRef ScratchRef(const std::string& name) {
  FSRef ref;
  if (FSMakeRefFromColonPath(platform::ColonPathFromPosix(ScratchFolder() + "/" + name), &ref))
    std::abort();
  return ref;
}

// Replaces the file with exactly these bytes.
inline void PutFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen((ScratchFolder() + "/" + name).c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

using NamedSeeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Called from LLVMFuzzerInitialize: when the first folder named on the
// command line (the corpus) is empty, the seeds `make` returns go there first,
// each under its name, so the run starts from files the reader accepts rather
// than from nothing. The seeds are made only when they are written.
template <typename MakeSeeds>
void SeedCorpusWith(int* argc, char*** argv, MakeSeeds&& make) {
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    if (arg.empty() || arg[0] == '-') continue;
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) return;
    if (!std::filesystem::is_empty(arg, ec)) return;
    for (const auto& [name, bytes] : make()) {
      FILE* f = std::fopen((arg + "/" + name).c_str(), "wb");
      if (!f) return;
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return;
  }
}

// One sound input, named "sound".
inline void SeedCorpus(int* argc, char*** argv, const std::vector<uint8_t>& sound) {
  SeedCorpusWith(argc, argv, [&] { return NamedSeeds{{"sound", sound}}; });
}

// Inputs whose first byte picks the way the rest is read: a seed made of
// that byte and a handle's bytes, and the rest of an input as a new handle
// (null when the input is empty or the handle cannot be made).
inline std::vector<uint8_t> Tagged(uint8_t way, Handle h) {
  std::vector<uint8_t> bytes{way};
  if (h) bytes.insert(bytes.end(), *h, *h + GetHandleSize(h));
  return bytes;
}

inline Handle HandleAfterTag(const uint8_t* data, size_t size) {
  Handle h = nullptr;
  if (size < 1 || PtrToHand(data + 1, &h, Size(size - 1)) != noErr) return nullptr;
  return h;
}

inline std::vector<uint8_t> ReadFile(const std::string& name) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen((ScratchFolder() + "/" + name).c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}

}  // namespace fuzz
