#include "language/commands/SoundCommands.h"

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace language::commands {

std::array<SndChannelPtr, kSoundChannelSlots>& SoundChannels() {
  static std::array<SndChannelPtr, kSoundChannelSlots> channels{};
  return channels;
}

void DisposeSoundChannels() {
  for (SndChannelPtr& channel : SoundChannels()) {
    if (channel == nullptr) continue;
    if (SndDisposeChannel(channel, true) == noErr) channel = nullptr;
  }
}

SoundCommandHooks& SoundHooks() {
  static SoundCommandHooks hooks;
  return hooks;
}

namespace {

// Parameter 2 when given and naming a slot; -1 otherwise.
SInt32 ChannelSlot(const CommandArgs* args) {
  if (args->count < 2) return -1;
  const SInt32 slot = ParamLong(args, 2);
  return slot >= 0 && slot < kSoundChannelSlots ? slot : -1;
}

// Plays the sound, on the slot's channel (made when the slot is empty) or,
// without a slot or a channel, synchronously. True when it played.
bool PlaySoundResource(Handle sound, SInt32 slot) {
  HNoPurge(sound);
  SndChannelPtr channel = nullptr;
  if (slot >= 0) {
    SndChannelPtr& kept = SoundChannels()[size_t(slot)];
    // A channel is made with the default synthesizer: the slot number
    // names no synthesizer.
    if (kept == nullptr && SndNewChannel(&kept, kDefaultSynth, 0, nullptr) != noErr) kept = nullptr;
    channel = kept;
  }
  const OSErr err = SndPlay(channel, sound, channel != nullptr);
  LastFileError() = err;
  if (channel == nullptr) {
    HUnlock(sound);
    HPurge(sound);
  }
  return err == noErr;
}

}  // namespace

// PLAY SOUND.
void Command290(CommandArgs* args, const CommandConstants&) {
  const SInt16 remembered = CurResFile();
  if (SoundHooks().useCurrentResourceFile) SoundHooks().useCurrentResourceFile();
  ProcessOKValue() = 0;
  Str255 name;
  ParamText(args, 1, name, 255);
  const SInt32 slot = ChannelSlot(args);
  Handle sound = GetNamedResource(kSoundResourceType, name);
  if (sound != nullptr && *sound != nullptr) {
    if (PlaySoundResource(sound, slot)) ProcessOKValue() = 1;
  } else if (name[0] == 0 && slot >= 0) {
    SndChannelPtr& kept = SoundChannels()[size_t(slot)];
    if (kept != nullptr) {
      const OSErr err = SndDisposeChannel(kept, true);
      LastFileError() = err;
      if (err == noErr) kept = nullptr;
    }
    ProcessOKValue() = 1;
  }
  SetOKVariable();
  UseResFile(remembered);
}

void RegisterSoundCommands() { RegisterCommandRoutine(290, Command290); }

}  // namespace language::commands
