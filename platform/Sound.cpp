#include "platform/Sound.h"

#include <algorithm>
#include <memory>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// The sound commands that carry sampled data; with the data-offset bit their
// second parameter is the offset of a sound header within the resource.
constexpr UInt16 kDataOffsetFlag = 0x8000;
constexpr UInt16 kSoundCmd = 80;
constexpr UInt16 kBufferCmd = 81;
constexpr SInt64 kCommandSize = 8;
constexpr SInt64 kModifierSize = 6;

// Sample encodings of a sound header and their header sizes.
constexpr UInt8 kStandardHeader = 0x00;
constexpr UInt8 kExtendedHeader = 0xFF;
constexpr UInt8 kCompressedHeader = 0xFE;
constexpr SInt64 kStandardHeaderSize = 22;
constexpr SInt64 kLongHeaderSize = 64;

struct SoundState {
  std::vector<std::unique_ptr<SndChannel>> channels;
  std::vector<platform::sim::PlayedSound> played;
  OSErr failNextChannel = noErr;
};

SoundState& SoundModel() {
  static SoundState state;
  return state;
}

// The size of the samples of the header at `at`, or -1 when the header or
// its samples pass the end of the data.
SInt64 SampleBytes(const UInt8* data, SInt64 size, SInt64 at) {
  if (at < 0 || at + kStandardHeaderSize > size) return -1;
  const UInt8* header = data + at;
  const UInt8 encode = header[20];
  SInt64 bytes = 0;
  SInt64 headerSize = kStandardHeaderSize;
  if (encode == kStandardHeader) {
    bytes = platform::ReadBE32(header + 4);
  } else if (encode == kExtendedHeader || encode == kCompressedHeader) {
    headerSize = kLongHeaderSize;
    if (at + headerSize > size) return -1;
    if (encode == kExtendedHeader) {
      const SInt64 channels = platform::ReadBE32(header + 4);
      const SInt64 frames = platform::ReadBE32(header + 22);
      const SInt64 sampleBits = platform::ReadBE16(header + 48);
      bytes = channels * frames * ((sampleBits + 7) / 8);
    } else {
      // Compressed frames hold a packet size the codec knows; only the
      // header is checked here, the codec stops at the end of the data.
      bytes = size - at - headerSize;
    }
  } else {
    return -1;
  }
  // Samples kept elsewhere (a non-nil sample pointer) cannot be read safely
  // from a resource: only samples that follow their header are played.
  if (platform::ReadBE32(header) != 0) return -1;
  if (bytes > size - at - headerSize) return -1;
  return bytes;
}

// The sampled bytes the 'snd ' data would play, or -1 when its counts or
// offsets pass its bytes.
SInt64 CheckSoundData(const UInt8* data, SInt64 size) {
  if (size < 4) return -1;
  const SInt16 format = SInt16(platform::ReadBE16(data));
  SInt64 at = 0;
  if (format == 1) {
    const SInt64 modifiers = SInt16(platform::ReadBE16(data + 2));
    if (modifiers < 0) return -1;
    at = 4 + modifiers * kModifierSize;
  } else if (format == 2) {
    at = 4;
  } else {
    return -1;
  }
  if (at + 2 > size) return -1;
  const SInt64 commands = SInt16(platform::ReadBE16(data + at));
  at += 2;
  if (commands < 0 || at + commands * kCommandSize > size) return -1;
  SInt64 total = 0;
  for (SInt64 i = 0; i < commands; ++i, at += kCommandSize) {
    const UInt16 cmd = platform::ReadBE16(data + at);
    const UInt16 kind = cmd & UInt16(~kDataOffsetFlag);
    if ((cmd & kDataOffsetFlag) == 0 || (kind != kSoundCmd && kind != kBufferCmd)) continue;
    const SInt64 bytes = SampleBytes(data, size, SInt64(platform::ReadBE32(data + at + 4)));
    if (bytes < 0) return -1;
    total += bytes;
  }
  return total;
}

bool IsOurChannel(SndChannelPtr chan) {
  const auto& channels = SoundModel().channels;
  return chan != nullptr && std::any_of(channels.begin(), channels.end(),
                                        [&](const auto& c) { return c.get() == chan; });
}

}  // namespace

OSErr SndNewChannel(SndChannelPtr* chan, SInt16 synth, SInt32, void*) {
  if (chan == nullptr) return paramErr;
  *chan = nullptr;
  if (const OSErr err = SoundModel().failNextChannel) {
    SoundModel().failNextChannel = noErr;
    return err;
  }
  auto channel = std::make_unique<SndChannel>();
  channel->synth = synth;
  *chan = channel.get();
  SoundModel().channels.push_back(std::move(channel));
  return noErr;
}

OSErr SndPlay(SndChannelPtr chan, Handle sndHandle, Boolean async) {
  if (sndHandle == nullptr || *sndHandle == nullptr) return paramErr;
  if (chan != nullptr && !IsOurChannel(chan)) return badChannel;
  const SInt64 bytes =
      CheckSoundData(reinterpret_cast<const UInt8*>(*sndHandle), GetHandleSize(sndHandle));
  if (bytes < 0) return badFormat;
  if (chan != nullptr) ++chan->played;
  SoundModel().played.push_back(
      platform::sim::PlayedSound{chan, chan != nullptr && async != 0, SInt32(bytes)});
  return noErr;
}

OSErr SndDisposeChannel(SndChannelPtr chan, Boolean) {
  auto& channels = SoundModel().channels;
  const auto found = std::find_if(channels.begin(), channels.end(),
                                  [&](const auto& c) { return c.get() == chan; });
  if (chan == nullptr || found == channels.end()) return badChannel;
  channels.erase(found);
  return noErr;
}

namespace platform::sim {

const std::vector<PlayedSound>& PlayedSounds() { return SoundModel().played; }

SInt32 OpenSoundChannelCount() { return SInt32(SoundModel().channels.size()); }

void FailNextSoundChannel(OSErr err) { SoundModel().failNextChannel = err; }

void ResetSound() { SoundModel() = SoundState{}; }

}  // namespace platform::sim
