// Test support for the pseudo-resource storage: a fixture that installs an
// in-memory volume and a manual clock, and an independent writer of file
// images (either byte order) that tests compare real files against.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/StructureServices.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"

namespace pseudorestest {

// ManualClock's start (1 January 2000 UTC) in seconds since 1904.
constexpr SInt32 kStartStamp = SInt32(946684800 + platform::kMacEpochOffset);

struct ImgEntry {
  SInt16 id = 0;
  std::vector<UInt8> data;
  UInt16 attributes = 0;
  SInt32 stamp = kStartStamp;
  bool noData = false;  // an entry that never had data (length 0)
};
struct ImgType {
  ResType type;
  std::vector<ImgEntry> entries;
};
struct ImgOptions {
  bool littleEndian = false;
  UInt32 flags = 0;
  bool magic = true;
  OSType tag = pseudores::kTagNew;
  SInt32 entrySize = pseudores::kEntrySize;
};

// A file laid out as a fresh writer would: header, map table at 64, map
// pages from 4,160, the type list after them in a 1,024-rounded extent, the
// data blocks packed after it; every unit up to the total size in use.
inline std::vector<UInt8> BuildImage(const std::vector<ImgType>& types, const ImgOptions& o = {}) {
  using namespace pseudores;
  auto w16 = [&](std::vector<UInt8>& b, size_t at, UInt16 v) {
    platform::Write16(&b[at], v,
                      o.littleEndian ? platform::kLittleEndianOrder : platform::kBigEndianOrder);
  };
  auto w32 = [&](std::vector<UInt8>& b, size_t at, UInt32 v) {
    platform::Write32(&b[at], v,
                      o.littleEndian ? platform::kLittleEndianOrder : platform::kBigEndianOrder);
  };
  SInt64 listLength = 2;
  SInt64 dataBytes = 0;
  for (const ImgType& t : types) {
    listLength += 6 + SInt64(o.entrySize) * SInt64(t.entries.size());
    for (const ImgEntry& e : t.entries)
      if (!e.noData) dataBytes += (SInt64(e.data.size()) + 8 + 63) / 64 * 64;
  }
  const SInt64 extent = (listLength + 1023) / 1024 * 1024;
  SInt64 pages = 1, total = 0, listOffset = 0;
  for (;;) {
    listOffset = kNewMapPageOffset + 512 * pages;
    total = listOffset + extent + dataBytes;
    SInt64 need = (total + kBytesPerPage - 1) / kBytesPerPage;
    if (need <= pages) break;
    pages = need;
  }
  std::vector<UInt8> b(size_t(total), 0);
  w32(b, 0, o.tag);
  w32(b, 4, UInt32(total));
  w32(b, 8, UInt32(listOffset));
  w32(b, 12, UInt32(kInitialMapTableOffset));
  w32(b, 16, UInt32(listLength));
  w32(b, 20, o.flags);
  if (o.magic) w32(b, 24, kMagic);
  for (SInt64 p = 0; p < pages; ++p)
    w32(b, size_t(64 + 4 * p), UInt32(kNewMapPageOffset + 512 * p));
  for (SInt64 u = 0; u < total / 64; ++u)
    b[size_t(kNewMapPageOffset + 512 * (u / 4096) + (u % 4096) / 8)] |= UInt8(1 << (u % 8));
  size_t at = size_t(listOffset);
  w16(b, at, UInt16(types.size()));
  at += 2;
  SInt64 data = listOffset + extent;
  for (const ImgType& t : types) {
    w16(b, at, UInt16(t.entries.size()));
    w32(b, at + 2, t.type);
    at += 6;
    for (const ImgEntry& e : t.entries) {
      SInt32 length = e.noData ? 0 : SInt32(e.data.size() + 8);
      w32(b, at + 4, e.noData ? 0 : UInt32(data));
      w32(b, at + 8, UInt32(length));
      w16(b, at + 12, e.attributes);
      w16(b, at + 14, UInt16(e.id));
      if (o.entrySize >= 20) w32(b, at + 16, UInt32(e.stamp));
      at += size_t(o.entrySize);
      if (e.noData) continue;
      w16(b, size_t(data), kBlockMarker);
      w32(b, size_t(data + 2), t.type);
      w16(b, size_t(data + 6), UInt16(e.id));
      if (!e.data.empty()) std::memcpy(&b[size_t(data + 8)], e.data.data(), e.data.size());
      data += (SInt64(e.data.size()) + 8 + 63) / 64 * 64;
    }
  }
  return b;
}

inline std::vector<UInt8> Bytes(const std::string& s) {
  return std::vector<UInt8>(s.begin(), s.end());
}

inline std::vector<UInt8> HandleBytes(Handle h) {
  if (!h) return {};
  return std::vector<UInt8>(*h, *h + GetHandleSize(h));
}

inline Handle NewHandleWith(const std::vector<UInt8>& bytes) {
  Handle h = nullptr;
  PtrToHand(bytes.data(), &h, Size(bytes.size()));
  return h;
}

// Pads (or cuts) file contents to the total size, so files whose fork ends
// before or after the allocated space compare by their allocated bytes.
inline std::vector<UInt8> UpTo(std::vector<UInt8> bytes, size_t total) {
  bytes.resize(total, 0);
  return bytes;
}

class PseudoResTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    randSeed = 1;
  }
  void TearDown() override {
    CloseAll();
    SetPseudoResLoad(true);
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
  }
  static void CloseAll() {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
  }
  SInt32 Stamp() { return kStartStamp + SInt32(clock_.UnixSeconds() - 946684800); }

  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
};

}  // namespace pseudorestest
