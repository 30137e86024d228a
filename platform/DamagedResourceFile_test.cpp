// Damaged resource files against the map reader and the Resource Manager's
// opening: every copy is refused with an error and left as it was, or opens
// and every resource in it reads (or answers an error) without a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ResourceFileFormat.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

// Each copy costs a file write and an open, so this number sets how long the test runs.
constexpr UInt32 kCopies = 3000;

std::vector<UInt8> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<UInt8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A small file of two types, named and unnamed resources, and the offsets of
// its count and length words.
std::vector<UInt8> SoundFile(std::vector<platform::damage::LengthWord>* words) {
  static const std::string kNames[] = {"first", "a longer name of the second"};
  // The lengths include an empty resource and one of 300 bytes, whose length needs more than one
  // byte. The items below point into these vectors, so they must stay unchanged until the image is
  // built.
  std::vector<std::vector<UInt8>> data = {
      {1, 2, 3}, std::vector<UInt8>(300, 7), {}, std::vector<UInt8>(40, 9)};
  std::vector<platform::ResourceImageType> types(2);
  types[0].type = MakeOSType("TEST");
  types[1].type = MakeOSType("OTHR");
  for (size_t i = 0; i < data.size(); ++i) {
    platform::ResourceImageItem item;
    item.id = SInt16(128 + i);
    item.name = i < 2 ? &kNames[i] : nullptr;
    item.data = data[i].data();
    item.length = UInt32(data[i].size());
    // Alternates the types: TEST gets 128 and 130, OTHR gets 129 and 131. As only the first two
    // items have names, each type holds one named and one unnamed resource.
    types[i % 2].items.push_back(item);
  }
  std::vector<UInt8> image;
  platform::ResourceFileHeader header;
  EXPECT_EQ(platform::BuildResourceFileImage(nullptr, 0, types, &image, &header), noErr);
  // The four header words: the offsets of the data and of the map, then the lengths of each.
  for (size_t at : {0, 4, 8, 12}) words->push_back({at, 4});
  const size_t map = header.mapOffset;
  // The words at 24 and 26 in the map are the offsets of the type list and of the name list, both
  // counted from the start of the map.
  words->push_back({map + 24, 2});
  words->push_back({map + 26, 2});
  const size_t typeList = map + platform::ReadBE16(image.data() + map + 24);
  words->push_back({typeList, 2});
  // Type entries are 8 bytes each and follow the 2-byte type count. After the 4-byte type come the
  // resource count, stored minus one, and the offset of that type's reference list.
  for (size_t t = 0; t < types.size(); ++t) {
    words->push_back({typeList + 2 + 8 * t + 4, 2});
    words->push_back({typeList + 2 + 8 * t + 6, 2});
  }
  // A 4-byte length precedes each resource's data. The offsets are not set in this function, so
  // this loop relies on the build above having filled them in.
  for (const auto& t : types)
    for (const auto& item : t.items) words->push_back({header.dataOffset + item.dataOffset, 4});
  return image;
}

TEST(DamagedResourceFileTest, EveryCopyIsRefusedUntouchedOrReadsWhole) {
  // Thousands of files are written and opened: a memory-backed folder, where
  // the machine has one, keeps that quick.
  char shm[] = "/dev/shm/q7damres-XXXXXX";
  // mkdtemp replaces the X's in the array itself and answers null on failure, in which case an
  // ordinary temporary folder is used.
  const std::string dir =
      mkdtemp(shm) ? std::string(shm) : platform::test::MakeTempFolder("q7damres-");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/Damaged.rsrc";
  std::vector<platform::damage::LengthWord> words;
  const platform::damage::InputDamager damager(SoundFile(&words), words, 27);
  UInt32 refused = 0, parsedRefused = 0;
  for (UInt32 n = 0; n < kCopies; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    // The reader on the bytes alone.
    platform::ResourceFileHeader header;
    // A copy cut shorter than the header counts as refused without calling the parser, with the
    // same error the parser is expected to give.
    OSErr err = bytes.size() < platform::kResourceHeaderSize
                    ? OSErr(mapReadErr)
                    : platform::ParseResourceHeader(bytes.data(), bytes.size(), &header);
    if (err == noErr) {
      platform::ResourceMap map;
      err = platform::ParseResourceMap(bytes.data() + header.mapOffset, header.mapLength, header,
                                       &map);
    }
    if (err != noErr) {
      EXPECT_EQ(err, mapReadErr);
      ++parsedRefused;
    }
    // The Resource Manager's opening for writing, then every resource.
    WriteFileBytes(path, bytes);
    // Taken after the copy is written and before it is opened, so a later change of the
    // modification time can only come from the opening.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
    if (ref == -1) {
      ++refused;
      EXPECT_NE(ResError(), noErr);
      // Comparing the bytes would miss a rewrite with the same contents, so the modification time
      // is compared as well.
      EXPECT_EQ(ReadFileBytes(path), bytes) << "a refused file was written";
      struct stat after {};
      ASSERT_EQ(stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      continue;
    }
    // The agreement is checked one way only: whatever opens must have passed the reader, but the
    // Resource Manager may refuse a copy the reader accepts.
    EXPECT_EQ(err, noErr) << "the Resource Manager opened what the reader refuses";
    // Types and resources are indexed from 1, and these calls look only in the current resource
    // file, which is the one just opened.
    for (SInt16 t = 1; t <= Count1Types(); ++t) {
      ResType type = 0;
      Get1IndType(&type, t);
      for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
        // Damage may make a single resource unreadable in a file that opens, so nil is accepted as
        // long as an error is reported with it.
        Handle h = Get1IndResource(type, i);
        if (!h) {
          EXPECT_NE(ResError(), noErr);
        }
      }
    }
    CloseResFile(ref);
  }
  std::printf(
      "[ damaged  ] resource files: %u copies, %u refused by the Resource Manager, %u by "
      "the map reader alone\n",
      kCopies, refused, parsedRefused);
  // Guards against a test that passes without testing: of 3000 copies, more than 300 must be
  // refused.
  EXPECT_GT(refused, kCopies / 10) << "the damage hardly reached the map";
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
