// Tests only: a small native code module built in memory, served to the host
// through its resource hooks.
//
// The module: a header with 47 host routines and 2 module routines (the first
// one kept by a partial purge); 'VART' 0 with AB (longint), ABC (tracked
// text), GRID (string array of element capacity 20) and NAME (fixed string
// of capacity 10); 'VART' 1 with COUNT (tracked longint) and TOTAL (real);
// 'CRCM' 0 placing 'MPPC' 12 at position 1 and 'MPPC' 11 at position 2;
// segment 12 with two relocations, segment 11 with none and a parameter
// declaration; 'TPQ7' 0 naming
// the two routines. Each piece can be left out or replaced before Install.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language::module::testing {

using ModuleBytes = std::vector<UInt8>;

inline void PutWord(ModuleBytes& bytes, size_t at, UInt32 value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  platform::WriteBE32(bytes.data() + at, value);
}
inline void PutHalf(ModuleBytes& bytes, size_t at, UInt16 value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  platform::WriteBE16(bytes.data() + at, value);
}

struct FixtureVariable {
  std::string name;
  SInt32 offset;
  UInt8 type;
  UInt8 tracked;
  UInt16 extra;
};

inline ModuleBytes VariableTableBytes(const std::vector<FixtureVariable>& variables) {
  ModuleBytes bytes(variables.size() * kVariableRecordBytes, 0);
  for (size_t i = 0; i < variables.size(); ++i) {
    UInt8* record = bytes.data() + i * kVariableRecordBytes;
    record[0] = UInt8(variables[i].name.size());
    std::memcpy(record + 1, variables[i].name.data(), variables[i].name.size());
    platform::WriteBE32(record + kRecordOffset, UInt32(variables[i].offset));
    record[kRecordType] = variables[i].type;
    record[kRecordTracked] = variables[i].tracked;
    platform::WriteBE16(record + kRecordExtra, variables[i].extra);
  }
  return bytes;
}

// The stored code of a segment: `code` bytes, then the trailer with the
// given relocation offsets and the stored (0xFDFE) marker.
inline ModuleBytes SegmentBytes(ModuleBytes code, const std::vector<UInt32>& relocations) {
  for (UInt32 offset : relocations) PutWord(code, code.size(), offset);
  PutWord(code, code.size(), 0xFDFE0000u | UInt32(relocations.size()));
  return code;
}

class CompiledModuleFixture {
 public:
  static constexpr UInt32 kImageSize = 400;  // header+32: the block is 432 bytes
  static constexpr UInt32 kBaseOffset = 64;  // the module base inside the image block
  static constexpr UInt32 kAreaSize = 200;   // header+16: the block is 216 bytes
  static constexpr UInt32 kAreaOffset = 24;  // the area base inside its block
  // Variable offsets from their bases.
  static constexpr SInt32 kAbOffset = 100, kAbcOffset = 130, kGridOffset = 160, kNameOffset = 190;
  static constexpr SInt32 kCountOffset = 40, kTotalOffset = 70;

  CompiledModuleFixture() {
    header.assign(kCompiledHeaderBytes, 0);
    PutWord(header, kHostRoutineCount, kHostRoutineSlots);
    PutWord(header, kModuleRoutineCount, 2);
    PutWord(header, kKeptRoutineCount, 1);
    PutWord(header, kProcessRecordCount, 2);
    PutWord(header, kAreaBlockSize, kAreaSize);
    PutWord(header, kAreaBaseOffset, kAreaOffset);
    PutWord(header, kInterprocessRecordCount, 4);
    PutWord(header, kImageBlockSize, kImageSize);
    PutWord(header, kModuleBaseOffset, kBaseOffset);
    resources[{kModuleResourceType, kHeaderId}] = header;
    resources[{kModuleResourceType, kImageId}] = ModuleBytes{0xDE, 0xAD, 0xBE, 0xEF};
    resources[{kVariableTableType, kInterprocessTableId}] = VariableTableBytes({
        {"AB", kAbOffset, 9, 0, 0},
        {"ABC", kAbcOffset, 2, 1, 0},
        {"GRID", kGridOffset, 21, 0, 20},
        {"NAME", kNameOffset, 24, 0, 10},
    });
    resources[{kVariableTableType, kProcessTableId}] = VariableTableBytes({
        {"COUNT", kCountOffset, 9, 1, 0},
        {"TOTAL", kTotalOffset, 1, 0, 0},
    });
    ModuleBytes order;
    PutHalf(order, 0, 12);
    PutHalf(order, 2, 11);
    resources[{kSegmentOrderType, 0}] = order;
    // Segment 12: two instruction pairs holding 0x00010008 and 0x0000FFF0.
    ModuleBytes code12(32, 0x60);
    PutHalf(code12, 2, 0x0001);
    PutHalf(code12, 6, 0x0008);
    PutHalf(code12, 18, 0x0000);
    PutHalf(code12, 22, 0xFFF0);
    resources[{kModuleResourceType, 12}] = SegmentBytes(code12, {0, 16});
    // Segment 11 declares a longint result, a real and a fixed string of
    // capacity 5, and reals beyond them.
    ModuleBytes code11(24, 0x4E);
    const UInt16 declaration[] = {2, 0x0900, 0x0100, 0x0100, 0x1805};
    for (int i = 0; i < 5; ++i) PutHalf(code11, 8 + 2 * i, declaration[i]);
    PutHalf(code11, 22, UInt16(SInt16(8 - 24)));
    resources[{kModuleResourceType, 11}] = SegmentBytes(code11, {});
    ModuleBytes names(88, 0);
    names[0] = 6;
    std::memcpy(names.data() + 1, "Method", 6);
    names[44] = 7;
    std::memcpy(names.data() + 45, "Method2", 7);
    resources[{kRoutineNamesType, 0}] = names;
  }

  ~CompiledModuleFixture() {
    ResetCompiledHost();
    CompiledHost().resources = CompiledResourceHooks{};
    for (auto& [key, h] : handles_) DisposeHandle(h);
    Active() = nullptr;
  }

  // Sets a header word before Install.
  void SetHeaderWord(UInt32 offset, UInt32 value) {
    PutWord(header, offset, value);
    resources[{kModuleResourceType, kHeaderId}] = header;
  }
  void Remove(ResType type, SInt16 id) { resources.erase({type, id}); }

  // Makes the resources into handles and points the host's hooks at them.
  void Install() {
    for (auto& [key, bytes] : resources) {
      Handle h = NewHandle(Size(bytes.size()));
      std::memcpy(*h, bytes.data(), bytes.size());
      handles_[key] = h;
    }
    Active() = this;
    CompiledResourceHooks& served = CompiledHost().resources;
    served.get = [](ResType type, SInt16 id) -> Handle {
      auto it = Active()->handles_.find({type, id});
      return it == Active()->handles_.end() ? nullptr : it->second;
    };
    served.detach = [](Handle h) {
      for (auto it = Active()->handles_.begin(); it != Active()->handles_.end(); ++it)
        if (it->second == h) {
          Active()->handles_.erase(it);
          return;
        }
    };
    served.makePurgeable = [](Handle h) { Active()->purged.push_back(h); };
  }

  Handle ResourceHandle(ResType type, SInt16 id) const {
    auto it = handles_.find({type, id});
    return it == handles_.end() ? nullptr : it->second;
  }

  ModuleBytes header;
  std::map<std::pair<ResType, SInt16>, ModuleBytes> resources;
  std::vector<Handle> purged;

 private:
  static CompiledModuleFixture*& Active() {
    static CompiledModuleFixture* active = nullptr;
    return active;
  }
  std::map<std::pair<ResType, SInt16>, Handle> handles_;
};

// Runs one request through the host entry.
inline void CallCompiledHost(SInt16 selector) {
  CompiledSelector() = selector;
  CompiledCodeHost(HostInterface());
}

}  // namespace language::module::testing
