// A data file whose first segment is nearly full, served by the real
// q7server. With the database's setting for new segments on, saves go on in
// a new segment file beside the data file and every record is there after a
// restart; with it off, the save that finds no room fails with dskFulErr,
// the server goes on serving what it holds, and a restart finds every
// acknowledged record and nothing of the refused ones.
//
// The first segment is made nearly full by its stored maximum size (a limit
// the segment table carries for every segment), not by writing 2 GB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

using apptest::HarnessDatabase;
using apptest::ServerHarness;

// A name of its own for each customer ("Customer 0042"), and long notes
// so that a few dozen fill the room left.
std::string GrowthCustomerName(SInt32 i) {
  std::string number = std::to_string(i);
  return "Customer " + std::string(4 - std::min<size_t>(4, number.size()), '0') + number;
}
std::string GrowthCustomerNotes(SInt32 i) { return std::string(1000, char('a' + i % 26)); }

class SegmentGrowthServerTest : public ::testing::Test {
 protected:
  // The sample served once, so that the server made its data file; then
  // 'SGGA' set as given in the structure and segment 1 limited to `room`
  // bytes of further allocations. The folder to serve.
  std::string PrepareSample(bool allowGrowth, SInt64 room) {
    first_ = std::make_unique<ServerHarness>("", HarnessDatabase::kSample);
    EXPECT_TRUE(first_->Start());
    EXPECT_TRUE(first_->StopWithInterrupt()) << first_->server().output();
    const std::string folder = first_->folder();

    InitPseudoResources();
    const SInt16 ref =
        OpenPseudoResFile(platform::ColonPathFromPosix(folder + "/Sample.Q7B"), false);
    EXPECT_GT(ref, 0);
    if (ref > 0) {
      RemovePseudoResourceById('SGGA', -1, true);
      Handle h = NewHandle(1);
      **h = char(allowGrowth ? 1 : 0);
      AddPseudoResource(h, 'SGGA', -1);
      EXPECT_EQ(PseudoResError(), noErr);
      ClosePseudoResFile(ref, true);
    }

    EXPECT_TRUE(apptest::PrepareEngineForDataFiles());
    EXPECT_EQ(AttachDataFile(FSRef{folder + "/Sample.Q7D"}, false), noErr);
    if (DataFile().open) {
      DataSegmentDescriptor* one = DataSegmentForUpdate(1);
      // Ordinary allocations stop a sixteenth (at most 64 KB) short of the
      // limit: that end is kept for the segment table.
      SInt64 limit = one->logicalEnd + room + (64 << 10);
      if (limit < (SInt64(1) << 20)) limit = (one->logicalEnd + room) * 16 / 15 + 1024;
      one->maximumSize = SInt32(limit);
      MarkSegmentTableChanged();
      EXPECT_EQ(CloseDataSegments(), noErr);
    }
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    return folder;
  }

  // Serves a copy of `folder`.
  // A harness's folder goes with it: copies what it served to "served" in
  // the first harness's folder, for a restart.
  std::string KeepServedFiles(const std::string& served) {
    const std::string kept = first_->folder() + "/served";
    std::filesystem::create_directory(kept);
    for (const auto& entry : std::filesystem::directory_iterator(served))
      if (entry.is_regular_file())
        std::filesystem::copy(entry.path(), kept + "/" + entry.path().filename().string());
    return kept;
  }

  std::unique_ptr<ServerHarness> Serve(const std::string& folder) {
    auto harness = std::make_unique<ServerHarness>("", HarnessDatabase::kSample);
    harness->ServeFixtureFolder(folder);
    EXPECT_TRUE(harness->Start());
    return harness;
  }

  // Saves customer i; the reply's error (0 when saved as record i).
  static SInt32 SaveCustomer(q7client::ClientSession& session, SInt32 i) {
    q7client::Bytes body(2);
    platform::WriteBE16(body.data(), UInt16(-apptest::kSampleCustomers));
    const apptest::SampleFieldValue fields[] = {
        {1, q7client::IntegerValue(q7client::kFieldLongint, 100 + i)},
        {2, q7client::AlphaValue(GrowthCustomerName(i))},
        {6, q7client::BytesValue(q7client::kFieldText, GrowthCustomerNotes(i))}};
    for (const apptest::SampleFieldValue& f : fields) {
      body.push_back(UInt8(UInt16(f.field) >> 8));
      body.push_back(UInt8(f.field));
      q7client::AppendFieldValueItem(&body, f.value);
    }
    q7client::Reply reply;
    if (!session.Request(55, body, &reply)) return -99999;
    if (reply.error != 0) return reply.error;
    EXPECT_EQ(reply.data.size(), 4u);
    if (reply.data.size() == 4) {
      EXPECT_EQ(SInt32(platform::ReadBE32(reply.data.data())), i);
    }
    return 0;
  }

  // Whether record i of [Customers] loads with its own name.
  static bool CustomerLoads(q7client::ClientSession& session, SInt32 i) {
    return apptest::SampleCustomerLoads(session, i, GrowthCustomerName(i));
  }

  std::unique_ptr<ServerHarness> first_;
};

// The first save takes a 32 KB page of record addresses; some dozens fill the rest.
constexpr SInt64 kGrowthRoom = 64 << 10;
constexpr SInt32 kGrowthMostSaves = 2000;

TEST_F(SegmentGrowthServerTest, AFullDataFileGrowsByANewSegmentWhenTheDatabaseAllowsIt) {
  const std::string prepared = PrepareSample(true, kGrowthRoom);
  SInt32 saved = 0;
  std::string served;
  {
    auto harness = Serve(prepared);
    served = harness->folder();
    auto session = harness->ConnectAsDesigner();
    const std::string segment = served + "/Sample.Q7S";
    // On into the new segment, then as many again.
    SInt32 grownAt = -1;
    for (; saved < kGrowthMostSaves && (grownAt < 0 || saved < 2 * grownAt); ++saved) {
      ASSERT_EQ(SaveCustomer(*session, saved), 0) << "save " << saved << "\n"
                                                  << harness->server().output();
      if (grownAt < 0 && std::filesystem::exists(segment)) grownAt = saved;
    }
    ASSERT_GT(grownAt, 0) << "the data file never needed a new segment";
    for (SInt32 i = 0; i < saved; ++i) ASSERT_TRUE(CustomerLoads(*session, i)) << i;
    EXPECT_TRUE(session->Close());
    EXPECT_TRUE(harness->StopWithInterrupt()) << harness->server().output();
    KeepServedFiles(served);
  }
  // A restart opens both segments and finds every record.
  auto again = Serve(first_->folder() + "/served");
  auto session = again->ConnectAsDesigner();
  for (SInt32 i = 0; i < saved; ++i) ASSERT_TRUE(CustomerLoads(*session, i)) << i;
  // And the new segment takes further saves.
  EXPECT_EQ(SaveCustomer(*session, saved), 0) << again->server().output();
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(again->StopWithInterrupt()) << again->server().output();
}

TEST_F(SegmentGrowthServerTest, AFullDataFileRefusesTheSaveWhenNewSegmentsAreNotAllowed) {
  const std::string prepared = PrepareSample(false, kGrowthRoom);
  SInt32 saved = 0;
  {
    auto harness = Serve(prepared);
    auto session = harness->ConnectAsDesigner();
    SInt32 err = 0;
    for (; saved < kGrowthMostSaves; ++saved)
      if ((err = SaveCustomer(*session, saved)) != 0) break;
    ASSERT_EQ(err, dskFulErr) << "save " << saved << "\n" << harness->server().output();
    ASSERT_GT(saved, 0);
    // The server goes on serving: what it holds loads, the next save is
    // refused the same way, and the data file gained no segment.
    EXPECT_EQ(SaveCustomer(*session, saved), dskFulErr);
    for (SInt32 i = 0; i < saved; ++i) ASSERT_TRUE(CustomerLoads(*session, i)) << i;
    EXPECT_FALSE(CustomerLoads(*session, saved));
    EXPECT_FALSE(std::filesystem::exists(harness->folder() + "/Sample.Q7S"));
    EXPECT_TRUE(session->Close());
    EXPECT_TRUE(harness->StopWithInterrupt()) << harness->server().output();
    EXPECT_NE(harness->server().output().find("may not grow by a new segment"), std::string::npos)
        << harness->server().output();
    KeepServedFiles(harness->folder());
  }
  // The restart finds every acknowledged record and none of the refused.
  auto again = Serve(first_->folder() + "/served");
  auto session = again->ConnectAsDesigner();
  for (SInt32 i = 0; i < saved; ++i) ASSERT_TRUE(CustomerLoads(*session, i)) << i;
  EXPECT_FALSE(CustomerLoads(*session, saved));
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(again->StopWithInterrupt()) << again->server().output();
}

}  // namespace
