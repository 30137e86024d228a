// The three filters stacked on a segment cutter as a backup's data chain:
// they round-trip over real segment files in either byte order, and damage
// inside one record of the archive file is repaired on the way back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VFileStreamCutter.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"

namespace {

constexpr UInt32 kChainLimit = 65536;

// The data chain from the bottom: cutter, interlacing, redundancy, compress.
struct DataChain {
  DataChain(const std::string& path, SInt16 order)
      : file(path),
        cutter(&file, kChainLimit),
        interlacing(&cutter, 16),
        redundancy(&interlacing, 8),
        compress(&redundancy, 1) {
    for (VStream* s : {static_cast<VStream*>(&cutter), static_cast<VStream*>(&interlacing),
                       static_cast<VStream*>(&redundancy), static_cast<VStream*>(&compress)})
      s->SetByteOrder(order, -3);
  }
  VFile file;
  VFileStreamCutter cutter;
  VInterlacingStream interlacing;
  VRedundancyStream redundancy;
  VCompressStream compress;
};

std::string ChainData() {
  // Text and noise, so the archive spans several segments after compression.
  std::string s;
  UInt32 x = 12345;
  for (int i = 0; i < 300000; ++i) {
    x = x * 1103515245u + 12345u;
    s += (i / 5000) % 2 ? char(x >> 16) : "every byte in its place "[i % 24];
  }
  return s;
}

class ArchiveFilterChainTest : public FileTestFolder {
 protected:
  void WriteChain(const std::string& data, SInt16 order) {
    DataChain chain(Colon("Data.QBK"), order);
    chain.cutter.SetSetIdentifier(77);
    ASSERT_EQ(chain.compress.DoOpenWriting(), 0);
    ASSERT_EQ(chain.compress.DoPutData(data.data(), SInt32(data.size())), 0);
    ASSERT_EQ(chain.compress.DoCloseWriting(true), 0);
  }
  // *where (when given) receives the path and message of the top stream's
  // newest error.
  SInt32 ReadChain(size_t want, std::string* out, std::string* where = nullptr) {
    DataChain chain(Colon("Data.part001.QBK"), VStream::kBigEndian);
    if (SInt32 st = chain.compress.DoOpenReading()) return st;
    out->assign(want, '\0');
    SInt32 n = SInt32(want);
    const SInt32 st = chain.compress.DoGetData(out->data(), &n);
    out->resize(size_t(n));
    if (where && chain.compress.GetErrorStack().GetLast()) {
      const VFileError* e = chain.compress.GetErrorStack().GetLast();
      *where = std::to_string(e->GetCode()) + " " + e->Path() + ": " + e->Message();
    }
    EXPECT_EQ(chain.compress.DoCloseReading(), 0);
    return st;
  }
  archive::test::ServerCodecs codecs_;
};

TEST_F(ArchiveFilterChainTest, RoundTripsInEitherByteOrder) {
  const std::string data = ChainData();
  for (SInt16 order : {VStream::kBigEndian, VStream::kLittleEndian}) {
    SCOPED_TRACE(order);
    WriteChain(data, order);
    EXPECT_TRUE(Exists("Data.part003.QBK"));
    EXPECT_EQ(ReadFile("Data.part001.QBK").substr(0, 4),
              order == VStream::kBigEndian ? "VFSC" : "CSFV");
    std::string back;
    EXPECT_EQ(ReadChain(data.size(), &back), 0);
    EXPECT_EQ(back, data);
  }
}

TEST_F(ArchiveFilterChainTest, DamageInsideOneRecordIsRepairedAndTwoAreRefused) {
  const std::string data = ChainData();
  WriteChain(data, VStream::kBigEndian);
  const std::string sound = ReadFile("Data.part002.QBK");
  ASSERT_EQ(sound.size(), kChainLimit);
  struct Case {
    const char* name;
    size_t at, length;
    SInt32 expect;
  } cases[] = {
      // Inside one slot, clear of the interlacing group heads.
      {"100 bytes of one record", 30000, 100, 0},
      {"a whole slot: two records of one group", 20000, 2048, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = sound;
    for (size_t i = c.at; i < c.at + c.length; ++i) damaged[i] = char(~damaged[i]);
    WriteFile("Data.part002.QBK", damaged);
    std::string back, where;
    EXPECT_EQ(ReadChain(data.size(), &back, &where), c.expect);
    if (c.expect == 0) {
      EXPECT_EQ(back, data);
    } else {
      EXPECT_EQ(back, data.substr(0, back.size()));  // never a silent difference
      // The refusal comes up the chain saying where and what.
      EXPECT_NE(where.find("220 "), std::string::npos) << where;
      EXPECT_NE(where.find("Data.part002.QBK"), std::string::npos) << where;
      EXPECT_NE(where.find("damaged"), std::string::npos) << where;
    }
  }
}

}  // namespace
