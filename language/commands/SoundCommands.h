// PLAY SOUND (290): a named 'snd ' resource of the current resource chain,
// played synchronously or on one of ten channels kept for the whole
// program, and the disposal of a channel. The platform's sound calls record
// what would play; a server makes no sound.
#pragma once

#include <array>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"
#include "platform/Sound.h"

namespace language::commands {

inline constexpr SInt16 kSoundChannelSlots = 10;
inline constexpr ResType kSoundResourceType = 'snd ';

// The program's channel slots, none at start; a slot keeps its channel
// until 290 disposes it or the program quits.
std::array<SndChannelPtr, kSoundChannelSlots>& SoundChannels();

// Disposes every channel left in the slots (the quit sequence).
void DisposeSoundChannels();

// What the sound command asks of other families: making the commands' resource file current.
// app/LanguageCommandServices.cpp installs it. Empty: the current file stays.
struct SoundCommandHooks {
  // Makes the resource file the language's commands read current (the
  // innermost file methods opened, else the structure's). None: the current
  // file stays.
  void (*useCurrentResourceFile)() = nullptr;
};
SoundCommandHooks& SoundHooks();

void Command290(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
