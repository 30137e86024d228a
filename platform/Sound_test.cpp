// The sound model: channels made and disposed, plays recorded as they would
// sound, and 'snd ' data whose counts or offsets pass its bytes refused.
#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/SoundTestSupport.h"

namespace {

using SoundBytes = std::vector<UInt8>;
using platform::test::FormatOne;
using platform::test::Put16;
using platform::test::Put32;

// A format 2 sound with an extended header: channels x frames of 16 bits.
SoundBytes FormatTwoExtended(UInt32 channels, UInt32 frames, size_t sampleBytes) {
  SoundBytes b;
  Put16(b, 2);
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, 0x8000 | 80);
  Put16(b, 0);
  // The offset of the sound header from the start of the data: three 2-byte words and one 8-byte
  // command come before it, 6 + 8 = 14.
  Put32(b, 14);
  // The zeroed first four bytes are the nil sample pointer SampleBytes insists on, so the samples
  // must follow the header. With 2 channels, 3 frames and 16 bits the header claims 2 * 3 * 2 = 12
  // bytes, whatever sampleBytes really appends.
  SoundBytes header(64, 0);
  platform::WriteBE32(&header[4], channels);
  header[20] = 0xFF;
  platform::WriteBE32(&header[22], frames);
  platform::WriteBE16(&header[48], 16);
  b.insert(b.end(), header.begin(), header.end());
  b.insert(b.end(), sampleBytes, 0);
  return b;
}

// The caller owns the handle and must dispose of it; SndPlay only reads it.
Handle SoundHandleOf(const SoundBytes& b) {
  Handle h = NewHandle(Size(b.size()));
  if (!b.empty()) std::copy(b.begin(), b.end(), reinterpret_cast<UInt8*>(*h));
  return h;
}

class SoundTest : public ::testing::Test {
 protected:
  // The sound model is one static shared by the whole process, so records, open channels and a
  // pending failure would otherwise leak into the next test.
  void TearDown() override { platform::sim::ResetSound(); }
};

TEST_F(SoundTest, PlaysAreCheckedAgainstTheirBytes) {
  struct Case {
    const char* what;
    SoundBytes data;
    OSErr want;
    SInt32 sampleBytes;
  };
  SoundBytes truncatedCommands = FormatOne(4, 4);
  // Format, modifier count and one 6-byte modifier fill exactly 10 bytes, so the cut falls just
  // before the command count.
  truncatedCommands.resize(10);
  // The counts are read as signed 16-bit values, so 0xFFFF modifiers means -1, while 60 commands
  // would need 480 bytes. Lengths are compared in 64 bits, so 0xFFFFFFF0 stays a large positive
  // number instead of wrapping.
  const Case cases[] = {
      {"standard header", FormatOne(4, 4), noErr, 4},
      {"extended header", FormatTwoExtended(2, 3, 12), noErr, 12},
      {"samples past the end", FormatOne(5, 4), badFormat, 0},
      {"a length near 4 GB", FormatOne(0xFFFFFFF0, 4), badFormat, 0},
      {"frames past the end", FormatTwoExtended(2, 4, 12), badFormat, 0},
      {"modifier count past the end", FormatOne(4, 4, 0x7FFF), badFormat, 0},
      {"negative modifier count", FormatOne(4, 4, 0xFFFF), badFormat, 0},
      {"command count past the end", FormatOne(4, 4, 1, 60), badFormat, 0},
      {"commands cut off", truncatedCommands, badFormat, 0},
      {"unknown format", SoundBytes{0, 3, 0, 0, 0, 0}, badFormat, 0},
      {"too short", SoundBytes{0, 1}, badFormat, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty record, so the size checked below is 0 or 1 for this play
    // alone.
    platform::sim::ResetSound();
    Handle h = SoundHandleOf(c.data);
    EXPECT_EQ(SndPlay(nullptr, h, false), c.want);
    const auto& played = platform::sim::PlayedSounds();
    ASSERT_EQ(played.size(), c.want == noErr ? 1u : 0u);
    if (!played.empty()) {
      EXPECT_EQ(played[0].sampleBytes, c.sampleBytes);
    }
    DisposeHandle(h);
  }
}

TEST_F(SoundTest, ChannelsRecordTheirPlaysUntilDisposed) {
  SndChannelPtr chan = nullptr;
  ASSERT_EQ(SndNewChannel(&chan, kDefaultSynth, 0, nullptr), noErr);
  ASSERT_NE(chan, nullptr);
  Handle h = SoundHandleOf(FormatOne(4, 4));
  ASSERT_EQ(SndPlay(chan, h, true), noErr);
  ASSERT_EQ(SndPlay(nullptr, h, true), noErr);
  const auto& played = platform::sim::PlayedSounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].channel, chan);
  EXPECT_TRUE(played[0].async);
  EXPECT_EQ(played[1].channel, nullptr);
  EXPECT_FALSE(played[1].async) << "without a channel a play is synchronous";
  EXPECT_EQ(chan->played, 1);

  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 1);
  EXPECT_EQ(SndDisposeChannel(chan, true), noErr);
  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 0);
  // chan dangles from here on; the calls only compare its address with the open channels and do
  // not dereference it.
  EXPECT_EQ(SndDisposeChannel(chan, true), badChannel);
  EXPECT_EQ(SndPlay(chan, h, true), badChannel);
  EXPECT_EQ(SndDisposeChannel(nullptr, true), badChannel);
  DisposeHandle(h);
}

TEST_F(SoundTest, AFailedChannelLeavesNone) {
  platform::sim::FailNextSoundChannel(memFullErr);
  // A non-nil start value shows that SndNewChannel clears the result even when it fails.
  SndChannelPtr chan = reinterpret_cast<SndChannelPtr>(1);
  EXPECT_EQ(SndNewChannel(&chan, kDefaultSynth, 0, nullptr), memFullErr);
  EXPECT_EQ(chan, nullptr);
  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 0);
  // The injected failure is used up by one call. This channel stays open until TearDown resets the
  // model.
  EXPECT_EQ(SndNewChannel(&chan, kDefaultSynth, 0, nullptr), noErr);
}

}  // namespace
