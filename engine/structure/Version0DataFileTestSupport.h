// Test support: a data file of format 0, made from a data file of the
// current format by taking its layouts back in place. Format 0 keeps a
// table's record addresses as bare 4-byte addresses (16 KB pages) and an
// index's page addresses as bare 4-byte addresses (2 KB blocks), and an
// index page takes its used bytes rounded up to 512; the header says
// version 0 and its words 24 and 28 mean nothing. Each page and block keeps
// its place; what the shorter form leaves over is freed, so the file is one
// the other program could have written. Header only: linked into the test
// programs alone.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "platform/Endian.h"

namespace version0test {

// The index page sizes of format 0: the page's used bytes (key bytes, 4 per
// key, the 8-byte head) rounded up to 512.
inline SInt32 Version0IndexPageSize(const UInt8* page) {
  const SInt32 used = SInt32(SInt16(platform::ReadBE16(page))) +
                      4 * SInt32(SInt16(platform::ReadBE16(page + 2))) + 8;
  return (used + 511) / 512 * 512;
}

// Takes the data file at `file` (current format, native byte order, closed)
// back to format 0; the file is closed again afterwards.
inline ::testing::AssertionResult MakeVersion0DataFile(const FSRef& file) {
  auto fail = [](const char* what, OSErr err) {
    IgnoreError(CloseDataSegments(), "the fixture reports the first failure");
    return ::testing::AssertionFailure() << what << ": error " << err;
  };
  if (OSErr err = AttachDataFile(file, false)) return fail("AttachDataFile", err);
  const SInt32 tables = platform::ReadBE16(DataFile().tableHeaders.data());
  std::vector<UInt8> index(16384), pairs(32768), old(16384);
  for (SInt32 t = 1; t <= tables; ++t) {
    const UInt8* entry =
        DataFile().tableHeaders.data() + kTableHeaderHeadSize + (t - 1) * kTableHeaderEntrySize;
    const SInt32 block = SInt32(platform::ReadBE32(entry + kTblAddressIndexBlock));
    if (block == 0 || block == -1) continue;
    if (OSErr err = ReadDataAt(block, index.data(), 16384)) return fail("index block", err);
    for (SInt32 p = 0; p < 4096; ++p) {
      const SInt32 at = SInt32(platform::ReadBE32(index.data() + 4 * p));
      if (at == 0) continue;
      if (OSErr err = ReadDataAt(at, pairs.data(), 32768)) return fail("address page", err);
      for (SInt32 i = 0; i < 4096; ++i)
        platform::WriteBE32(old.data() + 4 * i, platform::ReadBE32(pairs.data() + 8 * i));
      if (OSErr err = WriteDataAt(at, old.data(), 16384)) return fail("old page", err);
      if (OSErr err = FreeDataFileSpace(at + 16384, 16384)) return fail("page tail", err);
    }
  }
  const SInt32 indexes = SInt32(DataFile().indexHeaders.size()) / kIndexHeaderSize;
  std::vector<UInt8> directory(4096), blockPairs(4096), blockOld(2048), page(4);
  for (SInt32 n = 0; n < indexes; ++n) {
    const UInt8* header = DataFile().indexHeaders.data() + n * kIndexHeaderSize;
    const SInt32 at = SInt32(platform::ReadBE32(header + 8));
    if (header[12] == 5 || at == 0 || at == -1) continue;
    if (OSErr err = ReadDataAt(at, directory.data(), 4096)) return fail("directory", err);
    for (SInt32 b = 0; b < 512; ++b) {
      const SInt32 block = SInt32(platform::ReadBE32(directory.data() + 4 * b));
      if (block == 0) continue;
      if (OSErr err = ReadDataAt(block, blockPairs.data(), 4096)) return fail("block", err);
      for (SInt32 i = 0; i < 512; ++i) {
        const SInt32 pageAt = SInt32(platform::ReadBE32(blockPairs.data() + 8 * i));
        const SInt32 size = SInt32(platform::ReadBE32(blockPairs.data() + 8 * i + 4));
        platform::WriteBE32(blockOld.data() + 4 * i, UInt32(pageAt));
        if (pageAt <= 0 || size <= 0) continue;
        if (OSErr err = ReadDataAt(pageAt, page.data(), 4)) return fail("index page", err);
        const SInt32 kept = Version0IndexPageSize(page.data());
        if (kept < size)
          if (OSErr err = FreeDataFileSpace(pageAt + kept, size - kept))
            return fail("index page tail", err);
      }
      if (OSErr err = WriteDataAt(block, blockOld.data(), 2048)) return fail("old block", err);
      if (OSErr err = FreeDataFileSpace(block + 2048, 2048)) return fail("block tail", err);
    }
  }
  // Words 24 and 28 hold what format 0 left there: here they name the
  // table header block as if it were a preferences text.
  SetDataFileHeaderWord(kHdrVersion, 0);
  SetDataFileHeaderLong(kHdrPrefsLength, 0x5A5A);
  SetDataFileHeaderLong(kHdrPrefsAddress,
                        SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders)));
  if (OSErr err = WriteDataFileHeader()) return fail("header", err);
  if (OSErr err = CloseDataSegments()) return ::testing::AssertionFailure() << "close " << err;
  return ::testing::AssertionSuccess();
}

// Gives segment 1 of the data file at `file` (closed, native byte order,
// 128-byte blocks, smaller than 256 KB) the 64-byte blocks of a file of
// format 0: its allocation page table moves to 576, where it lies for that
// block size, and each bit of its one bitmap page becomes two.
inline ::testing::AssertionResult MakeFirstSegmentOf64ByteBlocks(const FSRef& file) {
  std::fstream f(file.posixPath, std::ios::binary | std::ios::in | std::ios::out);
  std::vector<UInt8> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const SInt64 entry = platform::ReadBE32(b.data() + kHdrSegmentTable);
  if (b.size() < 17024 || SInt64(b.size()) < entry + kSegmentEntrySize ||
      platform::ReadBE32(b.data() + entry + 300) != 128)
    return ::testing::AssertionFailure() << "not a file of 128-byte blocks";
  const SInt32 page = SInt32(platform::ReadBE32(b.data() + 640));
  if (platform::ReadBE32(b.data() + 644) != 0 || platform::ReadBE32(b.data() + 576) != 0 ||
      page <= 0 || size_t(page) + 512 > b.size())
    return ::testing::AssertionFailure() << "more than one bitmap page, or none";
  std::vector<UInt8> bits(512, 0);
  for (SInt32 n = 0; n < 4096; ++n) {
    if (!(b[size_t(page + n / 8)] & (1 << (n % 8)))) continue;
    if (n >= 2048) return ::testing::AssertionFailure() << "the file is too large";
    for (SInt32 half : {2 * n, 2 * n + 1}) bits[size_t(half / 8)] |= UInt8(1 << (half % 8));
  }
  std::copy(bits.begin(), bits.end(), b.begin() + page);
  platform::WriteBE32(b.data() + 640, 0);
  platform::WriteBE32(b.data() + 576, UInt32(page));
  platform::WriteBE32(b.data() + entry + 300, 64);
  platform::WriteBE16(b.data() + entry + 304, 6);
  f.clear();
  f.seekp(0);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return f.flush() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "write";
}

}  // namespace version0test
