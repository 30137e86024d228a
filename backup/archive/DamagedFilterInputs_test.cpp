// Seeded damage fed to each filter's reader. Every reader must stay inside
// its blocks whatever the bytes claim (the sanitizers watch), answer one of
// its status codes, and never deliver more than was asked; the compress
// stream, whose every byte carries a digest, must moreover never deliver a
// byte that differs from what was written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"

namespace {

using archive::test::MemoryStream;
using platform::damage::InputDamager;
using platform::damage::LengthWord;
using Bytes = std::vector<UInt8>;

constexpr UInt32 kCopiesPerFilter = 1500;

// Runs of 9000 bytes alternate between repeating text and mixed bytes: 0 to 8999 is text, 9000 to
// 17999 is mixed, and so on. The codecs thus meet both data that shrinks well and data that hardly
// does.
Bytes DamageTestData() {
  Bytes b(70000);
  for (size_t i = 0; i < b.size(); ++i)
    b[i] = (i / 9000) % 2 ? UInt8(i * 2654435761u >> 13) : UInt8("archive "[i % 8]);
  return b;
}

struct DamagedFilter {
  const char* name;
  // Makes both the writer and the reader, so the two always share the same settings.
  std::function<std::unique_ptr<VStream>(VStream*)> make;
  // Where the format's sizes and counts lie in the sound image.
  std::function<std::vector<LengthWord>(const Bytes&)> words;
  // When false, only the status and the delivered count are checked, because such a filter may
  // hand on changed bytes.
  bool everyByteChecked;
};

std::vector<LengthWord> CompressWords(const Bytes& image) {
  std::vector<LengthWord> words;
  // Each record is a 48-byte head and as many bytes as the word at offset 8 says: a value of 1000
  // puts the next head 1048 bytes on. The walk relies on that word, so it must be given the sound
  // image, before any damage.
  for (size_t at = 0; at + 48 <= image.size();
       at += 48 + platform::ReadBE32(image.data() + at + 8)) {
    words.push_back({at + 8, 4});
    words.push_back({at + 12, 4});
  }
  return words;
}

std::vector<LengthWord> RedundancyWords(const Bytes& image) {
  std::vector<LengthWord> words;
  // The records have a fixed size and begin after the first 4 bytes, so the first word listed lies
  // at 8.
  for (size_t at = 4; at + 8 <= image.size(); at += kSecuredRecordSize)
    words.push_back({at + 4, 4});
  return words;
}

const DamagedFilter kDamagedFilters[] = {
    {"compress, fast codec", [](VStream* l) { return std::make_unique<VCompressStream>(l, 1); },
     CompressWords, true},
    {"compress, compact codec", [](VStream* l) { return std::make_unique<VCompressStream>(l, 0); },
     CompressWords, true},
    {"redundancy N 4", [](VStream* l) { return std::make_unique<VRedundancyStream>(l, 4); },
     RedundancyWords, false},
    {"interlacing F 2", [](VStream* l) { return std::make_unique<VInterlacingStream>(l, 2); },
     [](const Bytes& image) {
       std::vector<LengthWord> words;
       // A group takes 12 + 7 * 2048 = 14348 bytes, which puts the words at 8, 14356, 28704 and so
       // on.
       for (size_t at = 0; at + 12 <= image.size(); at += 12 + 7 * 2048)
         words.push_back({at + 8, 4});
       return words;
     },
     false},
};

TEST(DamagedFilterInputsTest, ReadersRefuseOrDeliverTheTruthNeverMore) {
  archive::test::ServerCodecs codecs;
  const Bytes data = DamageTestData();
  const std::set<SInt32> known = {0, 200, 220};
  for (const DamagedFilter& f : kDamagedFilters) {
    SCOPED_TRACE(f.name);
    MemoryStream sink;
    {
      std::unique_ptr<VStream> writer = f.make(&sink);
      ASSERT_EQ(writer->DoOpenWriting(), 0);
      ASSERT_EQ(writer->DoPutData(data.data(), SInt32(data.size())), 0);
      ASSERT_EQ(writer->DoCloseWriting(true), 0);
    }
    const InputDamager damager(sink.bytes_, f.words(sink.bytes_), 79);
    // One byte more than was written: a reader that delivers too much has room to do so, and for
    // the compress stream the count of 70001 then fails the limit of 70000.
    Bytes out(data.size() + 1);
    for (UInt32 n = 0; n < kCopiesPerFilter; ++n) {
      std::string what;
      MemoryStream lower(damager.Make(n, &what));
      std::unique_ptr<VStream> reader = f.make(&lower);
      // Opening must succeed even on a damaged image; damage may be reported only by the get.
      ASSERT_EQ(reader->DoOpenReading(), 0);
      SInt32 got = SInt32(out.size());
      const SInt32 st = reader->DoGetData(out.data(), &got);
      ASSERT_TRUE(known.count(st)) << "copy " << n << " (" << what << "): " << st;
      ASSERT_LE(got, SInt32(out.size())) << "copy " << n << " (" << what << ")";
      if (f.everyByteChecked) {
        ASSERT_LE(got, SInt32(data.size())) << "copy " << n << " (" << what << ")";
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, data.begin()))
            << "copy " << n << " (" << what << ") delivered a changed byte";
      }
      IgnoreError(OSErr(reader->DoCloseReading()), "the reader is dropped either way");
    }
  }
}

}  // namespace
