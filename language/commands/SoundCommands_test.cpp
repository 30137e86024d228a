// PLAY SOUND over the sound model: synchronous plays, the ten channel
// slots, disposal, missing and damaged sounds, and the current resource
// file put back.
#include "language/commands/SoundCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Sound.h"
#include "platform/SoundTestSupport.h"
#include "platform/TestTempFolder.h"

namespace language::commands::sound_test {

using platform::sim::PlayedSounds;

// Each case runs with two resource files open: the pack's, noted in pack_, and the sounds' own
// file in a scratch folder. The sounds' file holds one playable sound and one cut short, so a case
// can pick success or failure by name alone.
class SoundCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    test::PackCommandFixture::SetUp();
    // Read before the sounds' file is created and opened, because opening a resource file changes
    // which one is current.
    pack_ = CurResFile();
    folder_ = platform::test::MakeTempFolder("sound");
    const std::string path = folder_ + "/sounds.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    sounds_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(sounds_, 0);
    AddSound("Beep", platform::test::FormatOne(4, 4));
    // Two bytes short of a good sound: the resource is still found by its name, and it is the play
    // call that refuses it.
    std::vector<UInt8> damaged = platform::test::FormatOne(4, 4);
    damaged.resize(damaged.size() - 2);
    AddSound("Damaged", damaged);
    // Empties the record of plays, so that the cases can compare PlayedSounds with exact counts.
    platform::sim::ResetSound();
  }
  void TearDown() override {
    test::PackCommandFixture::TearDown();
    platform::sim::ResetSound();
    platform::test::RemoveTempFolder(folder_);
  }
  // AddResource puts the handle into the current resource file, which owns it from then on, so
  // nothing disposes it here.
  static void AddSound(const char* name, const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<UInt8*>(*h));
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    AddResource(h, kSoundResourceType, UniqueID(kSoundResourceType), p);
    ASSERT_EQ(ResError(), noErr);
  }

  std::string folder_;
  SInt16 pack_ = 0;
  SInt16 sounds_ = 0;
};

// Slots run from 0 to 9. The values 10 and -1 name no slot and fall back to the synchronous play;
// "beep" shows that names match in either case.
TEST_F(SoundCommandsTest, SoundsPlaySynchronouslyUnlessASlotIsGiven) {
  const struct {
    const char* line;
    bool onChannel;
  } cases[] = {
      {"PLAY SOUND(\"Beep\")", false},    {"PLAY SOUND(\"beep\")", false},
      {"PLAY SOUND(\"Beep\";10)", false}, {"PLAY SOUND(\"Beep\";-1)", false},
      {"PLAY SOUND(\"Beep\";0)", true},   {"PLAY SOUND(\"Beep\";9)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A channel kept from the line before would be reused, and an earlier play would spoil the
    // count of one.
    DisposeSoundChannels();
    platform::sim::ResetSound();
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(test::OK(), 1);
    ASSERT_EQ(PlayedSounds().size(), 1u);
    EXPECT_EQ(PlayedSounds()[0].channel != nullptr, c.onChannel);
    EXPECT_EQ(PlayedSounds()[0].async, c.onChannel);
    EXPECT_EQ(PlayedSounds()[0].sampleBytes, 4);
  }
}

TEST_F(SoundCommandsTest, ASlotKeepsItsChannelUntilDisposed) {
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\";3)"), 0);
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\";3)"), 0);
  // Both plays used one channel: its own count reaches 2 while the number of open channels stays
  // 1.
  SndChannelPtr channel = SoundChannels()[3];
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->synth, kDefaultSynth) << "the slot number names no synthesizer";
  EXPECT_EQ(channel->played, 2);
  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 1);

  // No sound has the empty name, so the command takes its disposal branch and empties the slot.
  ASSERT_EQ(Run("PLAY SOUND(\"\";3)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(SoundChannels()[3], nullptr);
  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 0);

  // An empty slot stays empty and still answers OK 1.
  ASSERT_EQ(Run("PLAY SOUND(\"\";3)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(SoundChannels()[3], nullptr);
  // Without a slot, or outside the ten, nothing is disposed.
  for (const char* line : {"PLAY SOUND(\"\")", "PLAY SOUND(\"\";10)"}) {
    // The command sets OK to 0 at its start, and without a valid slot no branch raises it to 1.
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(test::OK(), 0) << line;
  }
}

TEST_F(SoundCommandsTest, AChannelThatCannotBeMadePlaysSynchronously) {
  platform::sim::FailNextSoundChannel(memFullErr);
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\";2)"), 0);
  EXPECT_EQ(test::OK(), 1);
  // A failed creation must leave the slot nil, so that a later play tries again to make a channel.
  EXPECT_EQ(SoundChannels()[2], nullptr);
  ASSERT_EQ(PlayedSounds().size(), 1u);
  EXPECT_EQ(PlayedSounds()[0].channel, nullptr);
}

TEST_F(SoundCommandsTest, MissingOrDamagedSoundsPlayNothing) {
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\";4)"), 0);
  LastFileError() = noErr;
  // The name is not empty, so the failed lookup does not count as a request to dispose slot 4.
  ASSERT_EQ(Run("PLAY SOUND(\"Nothing\";4)"), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_NE(SoundChannels()[4], nullptr) << "a missing sound leaves the channels alone";

  // The sound calls' error is left in the file error, as the routine ends.
  test::CaseSlots slot;
  // Calls the routine without the statement runner, so that the file error can be read as the
  // routine left it.
  std::vector<CommandSlot> slots{slot(language::test::MakeText("Damaged"))};
  LastFileError() = noErr;
  ASSERT_EQ(test::CallRegisteredRoutine(290, slots, nullptr, &frame_), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(LastFileError(), badFormat);
  // The one play is Beep on slot 4; the damaged sound added none.
  EXPECT_EQ(PlayedSounds().size(), 1u);
}

TEST_F(SoundCommandsTest, TheCurrentResourceFileIsPutBack) {
  // The language's resource file is the sounds' file; the method's current
  // file is the pack's.
  static SInt16 languageFile = 0;
  // Static, because the hook is a plain function pointer and a lambda that captured a local could
  // not be stored in it.
  languageFile = sounds_;
  SoundHooks().useCurrentResourceFile = [] { UseResFile(languageFile); };
  UseResFile(pack_);
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\")"), 0);
  EXPECT_EQ(test::OK(), 1) << "the sound is found in the language's file";
  EXPECT_EQ(CurResFile(), pack_);
}

TEST_F(SoundCommandsTest, QuittingDisposesTheChannelsLeft) {
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\";1)"), 0);
  ASSERT_EQ(Run("PLAY SOUND(\"Beep\";8)"), 0);
  ASSERT_EQ(platform::sim::OpenSoundChannelCount(), 2);
  DisposeSoundChannels();
  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 0);
  for (SndChannelPtr channel : SoundChannels()) EXPECT_EQ(channel, nullptr);
}

}  // namespace language::commands::sound_test
