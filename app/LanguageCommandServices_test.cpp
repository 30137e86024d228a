#include "app/LanguageCommandServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DatabaseFiles.h"
#include "app/OpeningSteps.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/commands/SoundCommands.h"
#include "language/commands/serial/SerialDriver.h"
#include "platform/Sound.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

// Once the language is installed, the compression selector runs the real
// codecs: repeated text shrinks with either and comes back whole.
TEST(LanguageCommandServices, InstallsTheCodecsTheCompressionSelectorRuns) {
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
  InstallLanguageCommands();
  HostHooks().hostCallback = plugins::HostEntryPoint;
  VEngine engine;
  std::string text;
  while (text.size() < 20000) text += "Order " + std::to_string(text.size() % 97) + " shipped. ";
  for (UInt8 codec : {1, 2}) {
    SCOPED_TRACE(int(codec));
    std::vector<UInt8> packed(2 * text.size() + 34), back(text.size());
    const SInt32 n = engine.CompressData(text.data(), SInt32(text.size()), packed.data(), codec);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, SInt32(text.size() / 2));
    EXPECT_EQ(engine.ExpandData(packed.data(), n, back.data(), SInt32(back.size()), codec),
              SInt32(text.size()));
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
  }
  HostHooks().hostCallback = nullptr;
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
}

// The serial facility is up between the start-up step and the quit step.
TEST(LanguageCommandServices, StartsAndStopsTheSerialFacilityWithTheProgram) {
  InstallLanguageCommands();
  EXPECT_FALSE(language::serial::SerialSupportStarted());
  shell::RunStartupStep(shell::StartupStep::kStartSerialSupport);
  EXPECT_TRUE(language::serial::SerialSupportStarted());
  shell::RunQuitStep(shell::QuitStep::kStopSerialSupport, true);
  EXPECT_FALSE(language::serial::SerialSupportStarted());
  shell::SetStartupStep(shell::StartupStep::kStartSerialSupport, nullptr);
  shell::SetQuitStep(shell::QuitStep::kStopSerialSupport, nullptr);
}

// The quit sequence disposes the sound channels methods left in the slots.
TEST(LanguageCommandServices, QuittingDisposesTheSoundChannels) {
  InstallLanguageCommands();
  auto& slots = language::commands::SoundChannels();
  ASSERT_EQ(SndNewChannel(&slots[2], kDefaultSynth, 0, nullptr), noErr);
  ASSERT_EQ(SndNewChannel(&slots[7], kDefaultSynth, 0, nullptr), noErr);
  shell::RunQuitStep(shell::QuitStep::kDisposeSoundChannels, true);
  EXPECT_EQ(platform::sim::OpenSoundChannelCount(), 0);
  for (SndChannelPtr channel : slots) EXPECT_EQ(channel, nullptr);
  shell::SetQuitStep(shell::QuitStep::kDisposeSoundChannels, nullptr);
  language::commands::ResetForTests();
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
}

// The language's resource file stack comes with the opening and goes with
// the quit, and the commands know the structure's resource file.
TEST(LanguageCommandServices, ResourceFileStackLivesFromTheOpeningStepToTheQuitStep) {
  namespace commands = language::commands;
  commands::ResetResourceFileStackForTests();
  InstallLanguageCommands();
  EXPECT_EQ(commands::ResourceFileStack(), nullptr);
  EXPECT_EQ(RunOpeningStep(OpeningStep::kInitResourceFileStack), noErr);
  EXPECT_NE(commands::ResourceFileStack(), nullptr);
  const SInt16 saved = OpenFiles().structureResFile;
  OpenFiles().structureResFile = 42;
  ASSERT_NE(commands::CurrentResourceFileHooks().structureResFile, nullptr);
  EXPECT_EQ(commands::CurrentResourceFileHooks().structureResFile(), 42);
  EXPECT_TRUE(commands::IsProtectedResourceFile(42));
  OpenFiles().structureResFile = saved;
  shell::RunQuitStep(shell::QuitStep::kCloseLanguageResFiles, true);
  EXPECT_EQ(commands::ResourceFileStack(), nullptr);
  SetOpeningStep(OpeningStep::kInitResourceFileStack, nullptr);
  shell::SetQuitStep(shell::QuitStep::kCloseLanguageResFiles, nullptr);
  commands::ResetResourceFileStackForTests();
}

}  // namespace
}  // namespace app
