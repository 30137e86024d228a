// Damaged archives: for each configuration of filters, every class of byte
// position (segment headers, the header stream's block, the outermost
// filter's group and record fields, the data, a cut or missing last
// segment), then seeded mutations, each unpacked into a folder that already
// holds an older file. Every outcome is one of two: refused (220, 200, or
// 208 for a missing segment) with the folder exactly as it was, or
// harmless, the unpacked files byte for byte the originals. Never a silent
// difference.
//
// Setting 0 without redundancy carries no digest over the data bytes, so
// damage there cannot be seen by any reader; backups use setting 3 instead
// (every data byte under a digest), and that is what is shown here.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/FolderPackTestSupport.h"
#include "backup/archive/VFileFolderStream.h"
#include "backup/archive/VFileFolderUnStream.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"

namespace {

using archive::test::PackFolder;

struct DamageConfig {
  const char* name;
  SInt32 compression;
  SInt32 n;
  SInt32 f;
  UInt32 limit;
  UInt32 mutations;
};

void PrintTo(const DamageConfig& c, std::ostream* os) { *os << c.name; }

// The archive of one configuration, its segments in order.
struct DamageArchive {
  std::vector<std::string> names;     // file names of the segments
  std::vector<std::string> segments;  // their bytes
};

// A place in the archive stream (the segments' payloads one after the
// other) with what lies there.
struct DamagePlace {
  size_t offset;
  std::string what;
};

class FolderPackDamageTest : public ::testing::TestWithParam<DamageConfig> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made());
    std::string text;
    while (text.size() < 20000) text += "a line of text in a file that is packed. ";
    std::string binary(9000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 2654435761u) >> 13);
    scratch_.Put("src/Top/a.txt", text);
    scratch_.Put("src/Top/Sub/b.bin", binary);
    scratch_.Put("src/Top/empty", "");
    original_ = scratch_.Tree("src");
    ASSERT_NO_FATAL_FAILURE(Write());
  }

  void Write() {
    const DamageConfig& c = GetParam();
    VFileFolderStream pack;
    pack.SetCompression(c.compression);
    pack.SetRedundancy(c.n);
    pack.SetInterlacing(c.f);
    pack.SetSegmentSize(SInt32(c.limit));
    ASSERT_EQ(pack.SetArchiveFile(scratch_.Colon("arc/Set.QBK")), 0);
    ASSERT_EQ(pack.AddFolder(scratch_.Colon("src/Top")), 0);
    ASSERT_EQ(pack.Write(), 0);
    for (int i = 1; c.limit != 0; ++i) {
      char name[32];
      snprintf(name, sizeof name, "Set.part%03d.QBK", i);
      if (!scratch_.Exists(std::string("arc/") + name)) break;
      sound_.names.push_back(name);
    }
    if (sound_.names.empty()) sound_.names.push_back("Set.QBK");
    for (const std::string& name : sound_.names)
      sound_.segments.push_back(scratch_.Get("arc/" + name));
    ASSERT_FALSE(sound_.segments.back().empty() && sound_.segments.size() == 1);
  }

  // The bytes of the whole stream, segment headers left out.
  std::string Stream() const {
    std::string s;
    for (const std::string& segment : sound_.segments)
      s += segment.substr(std::min<size_t>(12, segment.size()));
    return s;
  }

  // Where stream offset lies in the image of all segments one after the
  // other.
  size_t ImageOffset(size_t offset) const {
    size_t image = 0;
    for (const std::string& segment : sound_.segments) {
      const size_t payload = segment.size() - 12;
      if (offset < payload) return image + 12 + offset;
      offset -= payload;
      image += segment.size();
    }
    return image;
  }

  std::string Image() const {
    std::string image;
    for (const std::string& segment : sound_.segments) image += segment;
    return image;
  }

  // Splits a damaged image back into the segment files: each keeps its
  // place, so a cut image leaves the later segments short or empty.
  void PutImage(const std::string& image, const std::string& folder) const {
    size_t at = 0;
    for (size_t i = 0; i < sound_.names.size(); ++i) {
      const size_t n =
          at < image.size() ? std::min(sound_.segments[i].size(), image.size() - at) : 0;
      scratch_.Put(folder + "/" + sound_.names[i], image.substr(std::min(at, image.size()), n));
      at += sound_.segments[i].size();
    }
  }

  // Places worth damaging, by what the layout puts there.
  std::vector<DamagePlace> Places() const {
    const DamageConfig& c = GetParam();
    const std::string stream = Stream();
    std::vector<DamagePlace> places;
    auto add = [&](size_t offset, const std::string& what) {
      if (offset < stream.size()) places.push_back({offset, what});
    };
    auto field = [&](size_t at, size_t n, const std::string& what) {
      for (size_t i = 0; i < n; ++i) add(at + i, what);
    };
    // The header stream: one block (the header is short).
    const UInt32 headerStored = platform::ReadBE32(reinterpret_cast<const UInt8*>(&stream[8]));
    field(0, 4, "header block tag");
    field(4, 4, "header block method");
    field(8, 4, "header block stored size");
    field(12, 4, "header block plain size");
    field(16, 2, "header block plain digest");
    field(32, 2, "header block stored digest");
    for (size_t at = 48; at < 48 + headerStored; at += 7) add(at, "header stream bytes");
    const size_t data = 48 + headerStored;
    if (c.f != 0) {
      const size_t group = 12 + size_t(3 * c.f + 1) * 2048;
      for (size_t g = data; g < stream.size(); g += group) {
        field(g, 4, "interlacing group tag");
        field(g + 4, 4, "interlacing sequence");
        field(g + 8, 4, "interlacing valid bytes");
        add(g + 12, "interlacing first slot");
        add(g + 12 + 2048 * size_t(c.f) + 5, "interlacing second slot");
        add(g + group - 1, "interlacing last slot (padding)");
      }
    } else if (c.n != 0) {
      const size_t group = 4 + 2048 * size_t(c.n + 1);
      for (size_t g = data; g < stream.size(); g += group) {
        field(g, 4, "redundancy group tag");
        for (const size_t r : {size_t(0), size_t(1), size_t(c.n)}) {
          const size_t at = g + 4 + 2048 * r;
          const std::string record = r == size_t(c.n) ? "parity record " : "data record ";
          field(at, 4, record + "tag");
          field(at + 4, 4, record + "count");
          add(at + 8, record + "data");
          add(at + 1500, record + "data");
          field(at + 2032, 2, record + "digest");
          add(at + 2047, record + "digest");
        }
      }
    } else if (c.compression != 0) {
      for (size_t b = data; b + 48 <= stream.size();) {
        field(b, 48, "compress block fields");
        const UInt32 stored = platform::ReadBE32(reinterpret_cast<const UInt8*>(&stream[b + 8]));
        add(b + 48, "compress block bytes");
        add(b + 48 + stored / 2, "compress block bytes");
        if (c.compression == 3 && b == data) field(b + 48, 4, "the first 'File' tag");
        b += 48 + stored;
      }
    } else {
      field(data, 4, "the first 'File' tag");
    }
    for (size_t at = data; at < stream.size(); at += stream.size() / 97 + 1) add(at, "data stream");
    return places;
  }

  // Unpacks the segments in `folder` into its "dest", which holds an older
  // copy of one file; checks the outcome's rule. Answers the status.
  SInt32 UnpackAndCheck(const std::string& folder, const std::string& what) {
    scratch_.Put(folder + "/dest/Top/a.txt", "an older a.txt");
    const std::map<std::string, std::string> before = scratch_.Tree(folder + "/dest");
    VFileFolderUnStream unpack;
    unpack.SetSourceFile(scratch_.Colon(folder + "/" + sound_.names[0]));
    std::string destination = scratch_.Colon(folder + "/dest");
    EXPECT_EQ(unpack.SetDestinationFolder(&destination), 0);
    const SInt32 status = unpack.Run();
    const std::map<std::string, std::string> after = scratch_.Tree(folder + "/dest");
    if (status == 0) {
      EXPECT_TRUE(after == original_) << what << ": accepted, but the files differ";
    } else {
      EXPECT_TRUE(status == 220 || status == 200 || status == 208)
          << what << ": refused with " << status;
      EXPECT_TRUE(after == before)
          << what << ": refused (" << status << "), but the destination changed";
    }
    std::filesystem::remove_all(scratch_.Posix(folder));
    return status;
  }

  PackFolder scratch_;
  archive::test::ServerCodecs codecs_;
  std::map<std::string, std::string> original_;
  DamageArchive sound_;
};

TEST_P(FolderPackDamageTest, EveryPlaceDamagedIsRefusedOrHarmless) {
  const std::string image = Image();
  PutImage(image, "sound");
  ASSERT_EQ(UnpackAndCheck("sound", "the sound archive"), 0);
  std::map<std::string, int> refused, harmless;
  for (const DamagePlace& place : Places()) {
    std::string damaged = image;
    damaged[ImageOffset(place.offset)] ^= 0x5A;
    PutImage(damaged, "case");
    const SInt32 status =
        UnpackAndCheck("case", place.what + " at " + std::to_string(place.offset));
    ++(status == 0 ? harmless : refused)[place.what];
  }
  // Segment headers: tag, set identifier and number of every segment.
  size_t at = 0;
  for (size_t i = 0; i < sound_.segments.size(); ++i) {
    for (size_t b = 0; b < 12; ++b) {
      std::string damaged = image;
      damaged[at + b] ^= 0x5A;
      PutImage(damaged, "case");
      UnpackAndCheck("case",
                     "segment " + std::to_string(i + 1) + " header byte " + std::to_string(b));
    }
    at += sound_.segments[i].size();
  }
  // The last segment cut short, and missing.
  const std::string& last = sound_.segments.back();
  for (const size_t keep : {last.size() - 1, last.size() / 2, size_t(12), size_t(0)}) {
    PutImage(image.substr(0, image.size() - last.size() + keep), "case");
    EXPECT_NE(UnpackAndCheck("case", "the last segment cut to " + std::to_string(keep)), 0);
  }
  if (sound_.segments.size() > 1) {
    PutImage(image, "case");
    std::filesystem::remove(scratch_.Posix("case/" + sound_.names.back()));
    EXPECT_EQ(UnpackAndCheck("case", "the last segment missing"), 208);
  }
  // The header and the data phase are each reached and refused.
  EXPECT_GT(refused["header block tag"], 0);
  EXPECT_GT(refused.size(), 3u);
}

TEST_P(FolderPackDamageTest, SeededMutationsAreRefusedOrHarmless) {
  std::vector<platform::damage::LengthWord> words = {{20, 4}, {24, 4}};
  const std::string image = Image();
  const platform::damage::InputDamager damager(std::vector<UInt8>(image.begin(), image.end()),
                                               words, 79);
  for (UInt32 n = 0; n < GetParam().mutations; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    PutImage(std::string(copy.begin(), copy.end()), "case");
    UnpackAndCheck("case", "copy " + std::to_string(n) + ": " + what);
    if (HasFailure()) break;
  }
}

const DamageConfig kDamageConfigs[] = {
    {"Stored", 3, 0, 0, 0, 1000},
    {"StoredRedundantInterlacedSegmented", 3, 8, 16, 65536, 500},
    {"FastSegmented", 1, 0, 0, 4096, 1000},
    {"CompactRedundant", 2, 32, 0, 0, 500},
    {"RedundantInterlaced", 0, 8, 64, 0, 300},
};

INSTANTIATE_TEST_SUITE_P(Configurations, FolderPackDamageTest, ::testing::ValuesIn(kDamageConfigs),
                         [](const ::testing::TestParamInfo<DamageConfig>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
