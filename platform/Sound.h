// The sound calls the language plays named sounds with. A server has no
// speaker: channels are made and disposed as on a desktop, and every play is
// checked and recorded (what would have sounded, on which channel, how) so
// that the server behaves alike and tests can see what a method asked for.
// Nothing is ever audible.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

enum : OSErr {
  badChannel = -205,  // no channel, or one already disposed
  badFormat = -206,   // sound data whose counts or offsets pass its bytes
};

// The synthesizer a channel is made with when the caller names none.
enum : SInt16 { kDefaultSynth = 0 };

struct SndChannel {
  SInt16 synth = kDefaultSynth;
  SInt32 played = 0;  // sounds queued on it so far
};
using SndChannelPtr = SndChannel*;

// Makes a channel (*chan receives it). init and userRoutine are accepted
// and ignored: nothing plays.
[[nodiscard]] OSErr SndNewChannel(SndChannelPtr* chan, SInt16 synth, SInt32 init,
                                  void* userRoutine);
// Plays the 'snd ' data of sndHandle: synchronously without a channel, else
// on the channel, asynchronously when async is set. badFormat for data whose
// counts or offsets pass its bytes (nothing is recorded then).
[[nodiscard]] OSErr SndPlay(SndChannelPtr chan, Handle sndHandle, Boolean async);
// Disposes a channel made by SndNewChannel; quietNow drops what it still
// had to play. badChannel for nil or a channel not made here.
[[nodiscard]] OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow);

namespace platform::sim {

// One sound the program would have played.
struct PlayedSound {
  SndChannelPtr channel = nullptr;  // nil for a synchronous play
  bool async = false;
  SInt32 sampleBytes = 0;  // the sampled data's size, 0 for commands only
};

const std::vector<PlayedSound>& PlayedSounds();
// The channels made and not yet disposed.
SInt32 OpenSoundChannelCount();
// The next SndNewChannel fails with the error (0: none fails).
void FailNextSoundChannel(OSErr err);
// Forgets the record and disposes channels left open.
void ResetSound();

}  // namespace platform::sim
