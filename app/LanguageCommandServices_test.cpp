/*
 * Runs the installer and then works the seams it filled, to show that real routines stand behind
 * them. Compression goes from an engine object through the host's entry point to the codecs, and
 * the tool bar and drag go through the inline command seams. The opening, start-up, quit and
 * process-end steps are run singly by hand instead of through a whole server start. Hooks, step
 * tables and window lists are shared by the whole test program, so the cases install first and put
 * back much of what they touched at their end.
 */
#include "app/LanguageCommandServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/DatabaseFiles.h"
#include "app/OpeningSteps.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/commands/SoundCommands.h"
#include "language/commands/serial/SerialDriver.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/InlineCommands.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Sound.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/ClientRegistry.h"
#include "shell/ApplicationSteps.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/WindowList.h"

namespace app {
namespace {

// Once the language is installed, the compression selector runs the real
// codecs: repeated text shrinks with either and comes back whole.
TEST(LanguageCommandServices, InstallsTheCodecsTheCompressionSelectorRuns) {
  // Emptied first, so codecs left by an earlier case can't make this one pass.
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
  InstallLanguageCommands();
  // The engine object reaches its host through this callback. Pointing it at the host's own entry
  // point keeps the whole round trip in this process.
  HostHooks().hostCallback = plugins::HostEntryPoint;
  VEngine engine;
  // The number in each phrase is the length so far modulo 97, so the phrases are alike but not
  // identical: "Order 0 shipped. " has 17 characters, so the next is "Order 17 shipped. ", which
  // brings the length to 35.
  std::string text;
  while (text.size() < 20000) text += "Order " + std::to_string(text.size() % 97) + " shipped. ";
  for (UInt8 codec : {1, 2}) {
    SCOPED_TRACE(int(codec));
    // The packed buffer is at least 40,034 bytes for a text of 20,000 or more, while the buffer
    // for the expanded text has exactly the text's length, which is also the limit given to
    // ExpandData.
    std::vector<UInt8> packed(2 * text.size() + 34), back(text.size());
    const SInt32 n = engine.CompressData(text.data(), SInt32(text.size()), packed.data(), codec);
    // Stops the case here, because n is the input length of the expansion below.
    ASSERT_GT(n, 0);
    EXPECT_LT(n, SInt32(text.size() / 2));
    EXPECT_EQ(engine.ExpandData(packed.data(), n, back.data(), SInt32(back.size()), codec),
              SInt32(text.size()));
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
  }
  HostHooks().hostCallback = nullptr;
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
}

// The window commands are registered, and the dispatcher's tool bar
// commands and window drag reach the window models.
TEST(LanguageCommandServices, TheWindowCommandsReachTheWindowModels) {
  InstallLanguageCommands();
  for (SInt16 number : {160, 213, 437, 442, 446, 537, 890})
    EXPECT_NE(language::RegisteredCommandRoutine(number), nullptr) << number;
  shell::InitWindowList();
  const language::InlineCommandHooks& seams = language::InlineCommandSeams();
  ASSERT_NE(seams.showToolBar, nullptr);
  seams.showToolBar();
  WindowRef bar = shell::AppToolBar().window;
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(IsWindowVisible(bar));
  ASSERT_NE(seams.dragWindowUnderMouse, nullptr);
  Rect before;
  GetWindowBounds(bar, kWindowContentRgn, &before);
  // The simulated drag answers with this offset. A Point takes the vertical part first, so {0, 40}
  // is 40 to the right and none down: a left edge at 10 would end at 50.
  platform::sim::CurrentTrackingAnswers().drags = {Point{0, 40}};
  // The drag routine takes no window, so the mouse has to be over one: 5 down and 5 in from the
  // content's top left corner, with the button held.
  platform::sim::SetMouse(Point{SInt16(before.top + 5), SInt16(before.left + 5)}, true);
  seams.dragWindowUnderMouse();
  Rect after;
  GetWindowBounds(bar, kWindowContentRgn, &after);
  EXPECT_EQ(after.left, before.left + 40);
  ASSERT_NE(seams.closeToolBar, nullptr);
  seams.closeToolBar();
  // Closing has to do both: dispose the window and clear the model's pointer to it, or the model
  // would go on naming a dead window.
  EXPECT_FALSE(IsValidWindowPtr(bar));
  EXPECT_EQ(shell::AppToolBar().window, nullptr);
  // The drag pressed the button; later cases of this program start with it up.
  platform::sim::ResetInputState();
  platform::sim::ResetWindows();
  shell::ResetUiForTests();
  language::commands::ResetForTests();
  language::ResetInlineCommandsForTests();
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
}

// The serial facility is up between the start-up step and the quit step.
TEST(LanguageCommandServices, StartsAndStopsTheSerialFacilityWithTheProgram) {
  // Other cases of this program run whole start-ups in their own servers:
  // begin from a stopped facility whatever they left.
  language::serial::test::ResetSerialDriver();
  InstallLanguageCommands();
  // Installing only stores the routine in the start-up step; nothing starts until that step is
  // run.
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
  // Slots 2 and 7 have empty slots before and between them, so a disposal that stopped at the
  // first empty slot would fail.
  ASSERT_EQ(SndNewChannel(&slots[2], kDefaultSynth, 0, nullptr), noErr);
  ASSERT_EQ(SndNewChannel(&slots[7], kDefaultSynth, 0, nullptr), noErr);
  shell::RunQuitStep(shell::QuitStep::kDisposeSoundChannels, true);
  // Counted apart from the slots, since clearing the pointers alone would leave the channels open.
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
  // The install has only set the opening step, so there is no stack until that step runs.
  EXPECT_EQ(commands::ResourceFileStack(), nullptr);
  EXPECT_EQ(RunOpeningStep(OpeningStep::kInitResourceFileStack), noErr);
  EXPECT_NE(commands::ResourceFileStack(), nullptr);
  const SInt16 saved = OpenFiles().structureResFile;
  // Set after the install on purpose: the hook reads the field at each call, so it must answer 42
  // and not a value taken at install time.
  OpenFiles().structureResFile = 42;
  ASSERT_NE(commands::CurrentResourceFileHooks().structureResFile, nullptr);
  EXPECT_EQ(commands::CurrentResourceFileHooks().structureResFile(), 42);
  EXPECT_TRUE(commands::IsProtectedResourceFile(42));
  // Put back before the quit step, so the closing runs with the real structure file's number and
  // not the made-up 42.
  OpenFiles().structureResFile = saved;
  shell::RunQuitStep(shell::QuitStep::kCloseLanguageResFiles, true);
  EXPECT_EQ(commands::ResourceFileStack(), nullptr);
  SetOpeningStep(OpeningStep::kInitResourceFileStack, nullptr);
  shell::SetQuitStep(shell::QuitStep::kCloseLanguageResFiles, nullptr);
  commands::ResetResourceFileStackForTests();
}

// EXECUTE ON CLIENT's message reaches the queue of every client machine
// registered under the name at 32, stamped with the post's serial number.
TEST(LanguageCommandServices, ClientProceduresReachTheRegisteredClientsQueue) {
  server::ResetClientRegistry();
  InstallLanguageCommands();
  UInt8 registration[server::kRegistrationBytes] = {0};
  // A length byte of 10 and ten characters make the 11 bytes copied. The literal is split because
  // the F of "Front" is a hex digit and would be read as part of the \x0A escape.
  std::memcpy(registration + server::kRegistrationNameOffset,
              "\x0A"
              "Front desk",
              11);
  ASSERT_EQ(server::AddClientRegistration(7, registration), server::RegistrationOutcome::kMade);
  // The procedure's name goes at 0 and the client's name at 32, both with a length byte; the rest
  // stays zero. The installed hook drops messages shorter than kClientMessageMinBytes, so the
  // length matters.
  std::vector<UInt8> message(134, 0);
  std::memcpy(message.data(), "\x05Greet", 6);
  std::memcpy(message.data() + 32,
              "\x0A"
              "Front desk",
              11);
  Handle h = NewHandle(Size(message.size()));
  std::memcpy(*h, message.data(), message.size());
  EXPECT_EQ(language::commands::QueueClientProcedure(h), 1);
  // Freed before the message is taken, so the queue has to hold its own copy of the bytes.
  DisposeHandle(h);
  std::vector<UInt8> taken;
  ASSERT_TRUE(server::TakeClientMessage(7, &taken));
  ASSERT_EQ(taken.size(), message.size());
  // Bytes 128 to 131 are left out of both comparisons, as the post writes its stamp there; the
  // second one covers the last two bytes, 132 and 133.
  EXPECT_EQ(std::vector<UInt8>(taken.begin(), taken.begin() + 128),
            std::vector<UInt8>(message.begin(), message.begin() + 128));
  EXPECT_EQ(std::vector<UInt8>(taken.begin() + 132, taken.end()),
            std::vector<UInt8>(message.begin() + 132, message.end()));
  EXPECT_FALSE(server::TakeClientMessage(7, &taken)) << "one message";
  language::commands::ClientRegistryCalls() = language::commands::ClientRegistryHooks{};
  server::ResetClientRegistry();
}

// The window commands run in the server, and an ending process's windows
// and window stack go with it.
TEST(LanguageCommandServices, AProcessWindowsGoWithTheProcess) {
  InstallLanguageCommands();
  for (SInt16 number : {153, 154, 161, 187, 188, 367, 674, 675})
    EXPECT_NE(language::RegisteredCommandRoutine(number), nullptr) << number;
  shell::InitWindowList();
  // Taken after the window list is made and compared before it is disposed, so the list's own
  // handles don't upset the count.
  const SInt32 handles = platform::sim::LiveHandleCount();
  WindowRef windows[2] = {};
  for (WindowRef& w : windows) {
    const Rect bounds{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), noErr);
    ASSERT_TRUE(shell::RegisterAppWindow(w, 1, 0, nullptr, 0));
    ASSERT_EQ(language::PushProcessWindow(w, 0, true), noErr);
  }
  shell::taskuser ending;
  // Only the second window is the current one. The first can be reached through the stack alone,
  // so its closing shows that the step goes through the whole stack.
  ending.currentWindow = SInt32(WindowToMessage(windows[1]));
  shell::RunProcessEndStep(shell::ProcessEndStep::kDisposeProcessWindows, &ending, 1);
  for (WindowRef w : windows) EXPECT_FALSE(IsValidWindowPtr(w));
  EXPECT_EQ(language::ProcessWindowStackCount(), 0);
  EXPECT_EQ(ending.currentWindow, 0);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "the stack's handle is freed";
  shell::SetProcessEndStep(shell::ProcessEndStep::kDisposeProcessWindows, nullptr);
  shell::DisposeWindowList();
  platform::sim::ResetWindows();
  platform::sim::ResetPorts();
  language::ResetCommandDispatcherForTests();
  language::commands::ResetForTests();
  language::commands::ResetUiCommandsForTests();
  plugins::CurrentCompressionCodecs() = plugins::CompressionCodecs{};
}

}  // namespace
}  // namespace app
