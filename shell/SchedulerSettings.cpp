/*
 * Moves the event wait's gap and timeouts between a stored preference block, a table of presets
 * and the live scheduler state. Loading reads the block, falls back to a preset when that fails
 * and tries to store it, then applies the values. Timeouts are in 1/256 tick in memory but whole
 * ticks in the block.
 */
#include "shell/SchedulerSettings.h"

#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

namespace shell {
namespace {

struct Preset {
  SInt32 ticks, base, maximum;
};
constexpr Preset kPresets[3] = {{0, 256, 4096}, {0, 0, 2048}, {5, 0, 256}};

SInt16& ResourceError() { return platform::gProcessGlobals.resourceError; }

Handle GetPreference(SInt16 id) {
  auto& get = CurrentShellServices().getPseudoResource;
  if (!get) {
    // Gives callers that return ResourceError a reason for the null handle.
    ResourceError() = resNotFound;  // no structure open
    return nullptr;
  }
  return get(kSchedulerPrefType, id);
}

SInt16 Clamp16(SInt32 v) { return SInt16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

OSErr ReadSchedulerSettings(SInt16 id, SInt32* ticks, SInt32* base, SInt32* maximum) {
  if (id == -1) id = 2;
  Handle h = GetPreference(id);
  if (!h || GetHandleSize(h) < 6) {
    GetSchedulerPreset(1, ticks, base, maximum);
    // A block that is present but too short may come with no error set, so resNotFound is returned
    // then. The outputs already hold preset 1.
    const OSErr err = ResourceError();
    return err != noErr ? err : OSErr(resNotFound);
  }
  // The block holds gap, maximum, base, in that order. A stored maximum of 8 becomes 2048; a gap
  // of 75 is cut to 60.
  const SInt32 gap = SInt16(platform::ReadBE16(*h));
  *ticks = gap < 0 ? 0 : gap > 60 ? 60 : gap;
  *maximum = SInt32(SInt16(platform::ReadBE16(*h + 2))) * 256;
  *base = SInt32(SInt16(platform::ReadBE16(*h + 4))) * 256;
  return noErr;
}

OSErr WriteSchedulerSettings(SInt16 id, SInt32 ticks, SInt32 base, SInt32 maximum) {
  if (id == -1) id = 2;
  const ShellServices& s = CurrentShellServices();
  Handle existing = GetPreference(id);
  Size size = kSchedulerPrefBytes;
  if (existing && GetHandleSize(existing) > size) size = GetHandleSize(existing);
  Handle block = AllocHandle(size);
  if (!block) return LastFileError();
  std::memset(*block, 0, size_t(size));
  // Keeps any bytes of an existing block that lie beyond the three fields written below.
  if (existing) std::memcpy(*block, *existing, size_t(GetHandleSize(existing)));
  platform::WriteBE16(*block, UInt16(Clamp16(ticks)));
  // The shift drops part ticks: 300 is stored as 1 and reads back as 256.
  platform::WriteBE16(*block + 2, UInt16(Clamp16(maximum >> 8)));
  platform::WriteBE16(*block + 4, UInt16(Clamp16(base >> 8)));
  // Clears an error left by the lookup above, so that a first write is not reported as failed.
  ResourceError() = noErr;
  if (!s.addPseudoResource) {
    FreeHandle(block);
    return ResourceError() = resNotFound;
  }
  s.addPseudoResource(block, kSchedulerPrefType, id);
  if (ResourceError() == noErr && s.saveStructurePreferences) {
    const OSErr saved = s.saveStructurePreferences();
    if (saved != noErr) ResourceError() = saved;
  }
  return ResourceError();
}

void GetSchedulerPreset(SInt16 preset, SInt32* ticks, SInt32* base, SInt32* maximum) {
  const Preset& p = kPresets[preset >= 0 && preset <= 2 ? preset : 1];
  *ticks = p.ticks;
  *base = p.base;
  *maximum = p.maximum;
}

SInt16 FindSchedulerPreset(SInt32 ticks, SInt32 base, SInt32 maximum) {
  for (SInt16 i = 0; i < 3; ++i)
    if (kPresets[i].ticks == ticks && kPresets[i].base == base && kPresets[i].maximum == maximum)
      return i;
  // 3 means the values match no preset exactly.
  return 3;
}

void ApplySchedulerSettings(SInt32 ticks, SInt32 base, SInt32 maximum) {
  Scheduler().eventWaitGap = Clamp16(ticks);
  Scheduler().eventTimeoutBase = Clamp16(base);
  // Saturates at 32767, so a maximum of 128 ticks (32768) loses one unit instead of turning
  // negative.
  Scheduler().eventTimeoutMax = Clamp16(maximum);
}

OSErr LoadSchedulerSettings() {
  SInt32 ticks, base, maximum;
  const OSErr err = ReadSchedulerSettings(-1, &ticks, &base, &maximum);
  // The write's result is not used: the caller gets the read error, even though the preset is
  // applied.
  if (err != noErr) WriteSchedulerSettings(-1, ticks, base, maximum);
  ApplySchedulerSettings(ticks, base, maximum);
  return err;
}

}  // namespace shell
