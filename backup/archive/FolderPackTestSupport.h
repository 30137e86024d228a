// For the folder pack's tests, its fuzz target and its benchmark: archives
// written byte by byte from the format (docs/formats/backup-archive.md), with
// no code of the writer, and a scratch folder with file helpers.
//
// A hand archive has no filter and one segment: the segment header, the
// header stream as stored compress blocks (the header's bytes as they are,
// each block with its two digests) and the raw 'File' sections.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "backup/archive/VChecksumMD5.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/TestTempFolder.h"

namespace archive::test {

inline void AppendBE32(std::string* out, UInt32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char(UInt8(value >> shift)));
}

inline std::string DigestOf(const std::string& bytes) {
  UInt8 digest[16];
  VChecksumMD5 md5;
  md5.Digest(bytes.data(), UInt32(bytes.size()), digest);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

// One entry of a hand archive. An 8-bit name is stored with character set
// 0 (one byte a character); otherwise UTF-16 (set 2), as writers store it.
struct HandEntry {
  std::string name;
  std::string data;
  OSType creator = 0;
  OSType type = 0;
  bool eightBitName = false;
  UInt32 resourceSize = 0;  // a resource section of that many bytes 'r'
};

// The header stream's plain bytes.
inline std::string HandHeader(const std::vector<HandEntry>& entries, UInt8 compressed = 0,
                              SInt32 n = 0, SInt32 f = 0) {
  std::string h;
  AppendBE32(&h, 'VFFS');
  AppendBE32(&h, 2);
  h.push_back(char(compressed));
  AppendBE32(&h, UInt32(n));
  AppendBE32(&h, UInt32(f));
  AppendBE32(&h, UInt32(entries.size()));
  for (const HandEntry& e : entries) {
    AppendBE32(&h, UInt32(e.name.size()));
    if (!e.name.empty()) {
      AppendBE32(&h, e.eightBitName ? 0 : 2);
      for (const char c : e.name) {
        if (!e.eightBitName) h.push_back(0);
        h.push_back(c);
      }
      h.append(e.eightBitName ? 1 : 2, '\0');
    }
    AppendBE32(&h, e.creator);
    AppendBE32(&h, e.type);
    AppendBE32(&h, UInt32(e.data.size()));
    AppendBE32(&h, e.resourceSize);
  }
  return h;
}

// A compressed stream of stored blocks: every block but the last holds
// 32,768 plain bytes, the last fewer, possibly none.
inline std::string HandStoredBlocks(const std::string& plain, UInt32 method = 0) {
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t n = std::min<size_t>(32768, plain.size() - at);
    const std::string block = plain.substr(at, n);
    AppendBE32(&out, 'Comp');
    AppendBE32(&out, method);
    AppendBE32(&out, UInt32(n));
    AppendBE32(&out, UInt32(n));
    out += DigestOf(block) + DigestOf(block) + block;
    at += n;
    if (n < 32768) return out;
  }
}

// The data stream before any filter: 'File' and the bytes of each entry.
inline std::string HandDataStream(const std::vector<HandEntry>& entries) {
  std::string d;
  for (const HandEntry& e : entries) {
    AppendBE32(&d, 'File');
    d += e.data;
    if (e.resourceSize != 0) {
      AppendBE32(&d, 'File');
      d.append(e.resourceSize, 'r');
    }
  }
  return d;
}

// A whole archive of one segment with no filter.
inline std::string HandArchive(const std::vector<HandEntry>& entries, SInt32 setIdentifier = 7) {
  std::string a;
  AppendBE32(&a, 'VFSC');
  AppendBE32(&a, UInt32(setIdentifier));
  AppendBE32(&a, 1);
  return a + HandStoredBlocks(HandHeader(entries)) + HandDataStream(entries);
}

// A redundancy stream of group size n over bytes: records of 2,024 data
// bytes; the last data record is written from the whole staging area, its
// bytes past the count those the record before it left there; padding
// records (count 0, zero data) complete the last group; each group ends with
// its parity record.
inline std::string HandRedundancy(const std::string& bytes, UInt32 n) {
  auto record = [](const std::string& area, UInt32 count) {
    std::string countBytes;
    AppendBE32(&countBytes, count);
    std::string r = "SCB2" + countBytes + area;
    return r + DigestOf(area + countBytes);
  };
  std::string out, staging(2024, '\0'), parity(2024, '\0');
  UInt32 parityCount = 0, inGroup = 0;
  auto put = [&](const std::string& area, UInt32 count) {
    if (inGroup == 0) out += "RDCY";
    out += record(area, count);
    for (size_t i = 0; i < 2024; ++i) parity[i] = char(parity[i] ^ area[i]);
    parityCount ^= count;
    if (++inGroup == n) {
      out += record(parity, parityCount);
      parity.assign(2024, '\0');
      parityCount = 0;
      inGroup = 0;
    }
  };
  size_t at = 0;
  for (; bytes.size() - at >= 2024; at += 2024) {
    staging = bytes.substr(at, 2024);
    put(staging, 2024);
  }
  staging.replace(0, bytes.size() - at, bytes.substr(at));
  put(staging, UInt32(bytes.size() - at));
  while (inGroup != 0) put(std::string(2024, '\0'), 0);
  return out;
}

// An interlacing stream of factor f over bytes: groups of 3f + 1 slots of
// 2,048 bytes, block k of a group in slot (k x f) mod (3f + 1), a group
// written whenever it is full and one more at the end (0 valid bytes when
// the data ended on a group's end).
inline std::string HandInterlacing(const std::string& bytes, UInt32 f) {
  const size_t slots = 3 * f + 1, block = 2048;
  std::string out;
  UInt32 sequence = 0;
  size_t at = 0;
  while (true) {
    std::string group(slots * block, '\0');
    size_t blocks = 0, valid = 0;
    bool final = false;
    while (blocks < slots) {
      const size_t take = std::min(block, bytes.size() - at);
      group.replace(((blocks * f) % slots) * block, take, bytes.substr(at, take));
      at += take;
      valid += take;
      ++blocks;
      if (take < block) {
        final = true;
        break;
      }
    }
    AppendBE32(&out, 'INTR');
    AppendBE32(&out, ++sequence);
    AppendBE32(&out, UInt32(valid));
    out += group;
    if (final) return out;
  }
}

// The archive stream cut into segment files of at most limit bytes, header
// included; a stream ending on a segment's end leaves one more, empty file.
inline std::vector<std::string> HandSegments(const std::string& stream, UInt32 limit,
                                             SInt32 setIdentifier) {
  std::vector<std::string> files;
  size_t at = 0;
  for (UInt32 number = 1;; ++number) {
    if (at == stream.size() && number > 1) {
      files.emplace_back();
      return files;
    }
    std::string file;
    AppendBE32(&file, 'VFSC');
    AppendBE32(&file, UInt32(setIdentifier));
    AppendBE32(&file, number);
    const size_t take = std::min<size_t>(limit - 12, stream.size() - at);
    file += stream.substr(at, take);
    at += take;
    files.push_back(file);
    if (file.size() < limit) return files;
  }
}

// A scratch folder for one test, removed with everything in it.
class PackFolder {
 public:
  PackFolder() : dir_(platform::test::MakeTempFolder("q7pack.")) {}
  ~PackFolder() { platform::test::RemoveTempFolder(dir_); }
  PackFolder(const PackFolder&) = delete;
  PackFolder& operator=(const PackFolder&) = delete;

  bool Made() const { return !dir_.empty(); }
  const std::string& Posix() const { return dir_; }
  std::string Posix(const std::string& relative) const { return dir_ + "/" + relative; }
  // The colon path of a relative POSIX path ("a/b" gives "...:a:b").
  std::string Colon(const std::string& relative) const {
    return platform::ColonPathFromPosix(Posix(relative));
  }

  void Put(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Posix(relative)).parent_path());
    std::ofstream out(Posix(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Get(const std::string& relative) const {
    return platform::test::ReadWholeFile(Posix(relative));
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(Posix(relative));
  }
  bool Exists(const std::string& relative) const {
    struct stat st;
    return lstat(Posix(relative).c_str(), &st) == 0;
  }

  // Every item below a folder: files by relative path with their bytes,
  // folders with the value "<folder>".
  std::map<std::string, std::string> Tree(const std::string& relative) const {
    std::map<std::string, std::string> tree;
    const std::filesystem::path root(Posix(relative));
    std::error_code ec;
    if (!std::filesystem::exists(root, ec)) return tree;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string key = std::filesystem::relative(it->path(), root).string();
      tree[key] = it->is_directory() ? std::string("<folder>") : Get(relative + "/" + key);
    }
    return tree;
  }

 private:
  std::string dir_;
};

}  // namespace archive::test
