// Damaged structure files against the opening and the reads that follow it:
// every copy is refused with an error and left as it was, or opens and every
// resource in it reads (or answers an error) without a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "platform/DamagedInputs.h"

using namespace pseudorestest;
using namespace pseudores;

namespace {

constexpr UInt32 kCopies = 3000;
const std::string kPath = "Disk:Damaged.Q7B";

class DamagedStructureFileTest : public PseudoResTest {};

// Three types, small and larger data, an entry without data; the header's
// words, the type list's counts and each entry's address and length.
std::vector<UInt8> SoundFile(bool littleEndian, std::vector<platform::damage::LengthWord>* words) {
  ImgOptions o;
  o.littleEndian = littleEndian;
  std::vector<ImgType> types = {
      {'TEXT', {{1, Bytes("one")}, {2, std::vector<UInt8>(700, 3)}}},
      {'STR#', {{128, Bytes("a list")}, {129, {}, 0, kStartStamp, true}}},
      {'vers', {{1, std::vector<UInt8>(70, 1)}}},
  };
  std::vector<UInt8> b = BuildImage(types, o);
  for (size_t at : {4, 8, 12, 16}) words->push_back({at, 4});
  const auto r32 = [&](size_t at) {
    return platform::Read32(
        &b[at], littleEndian ? platform::kLittleEndianOrder : platform::kBigEndianOrder);
  };
  size_t at = r32(8);
  words->push_back({at, 2});
  at += 2;
  for (const ImgType& t : types) {
    words->push_back({at, 2});
    at += kTypeRecordHeadSize;
    for (size_t e = 0; e < t.entries.size(); ++e, at += kEntrySize) {
      words->push_back({at + kEntryAddress, 4});
      words->push_back({at + kEntryLength, 4});
    }
  }
  return b;
}

TEST_F(DamagedStructureFileTest, EveryCopyIsRefusedUntouchedOrReadsWhole) {
  UInt32 refused = 0, total = 0;
  for (bool little : {false, true}) {
    std::vector<platform::damage::LengthWord> words;
    const platform::damage::InputDamager damager(SoundFile(little, &words), words, little ? 2 : 1,
                                                 little);
    for (UInt32 n = 0; n < kCopies / 2; ++n, ++total) {
      std::string what;
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      SCOPED_TRACE(std::string(little ? "little-endian" : "big-endian") + " copy " +
                   std::to_string(n) + ": " + what);
      volume_.SetContents(kPath, bytes);
      const SInt64 writes = volume_.writes;
      const SInt16 ref = OpenPseudoResFile(kPath, false);
      if (ref == 0) {
        ++refused;
        EXPECT_NE(PseudoResError(), noErr);
        EXPECT_EQ(volume_.writes, writes) << "a refused file was written";
        EXPECT_EQ(volume_.Contents(kPath), bytes);
        continue;
      }
      CPseudoResFile* f = FindPseudoResFile(ref);
      ASSERT_NE(f, nullptr);
      for (ResType type : f->GetTypes())
        for (SInt16 id : f->GetResourceIds(type)) {
          Handle h = f->GetResource(type, id, true);
          if (!h) {
            EXPECT_NE(PseudoResError(), noErr);
          }
          SInt32 stamp = 0;
          if (Handle copy = f->ReadResourceCopy(type, id, &stamp)) DisposeHandle(copy);
        }
      // A damaged allocation is an answer, not a failure.
      if (!f->CheckAllocation(nullptr, nullptr)) {
        EXPECT_NE(PseudoResError(), noErr);
      }
      ClosePseudoResFile(ref, false);
    }
  }
  std::printf("[ damaged  ] structure files: %u copies, %u refused at the opening\n", total,
              refused);
  EXPECT_GT(refused, total / 20) << "the damage hardly reached the header and type list";
}

}  // namespace
