// The selectors of GetSetDatabaseParameter. Each one reads the value in
// force first, so that a set answers what was there before; the few that
// answer something else on a set say so where they do it.
#include "engine/structure/DatabaseParameters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/VPrefsXMLData.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// The values in force in this process. Several also have a stored preference, and the selectors
// differ in whether a set changes both at once or the stored one alone.
DatabaseParameterState gParameters;
// Connections to the rest of the server. Any of them may be unset: each use tests its hook first
// and otherwise answers 0 or skips that step.
DatabaseParameterHooks gParameterHooks;

constexpr SInt32 kMaxThreshold = 100000;
constexpr SInt32 kMinRequestSize = 100000;
constexpr SInt32 kDefaultWebPort = 80;
constexpr SInt32 kDefaultSslPort = 1443;
// Counted in bytes from the start of the record; the port takes bytes 68 and 69, high byte first.
constexpr SInt32 kWebPortOffset = 68;  // int16 in 'PRQ7' 0
constexpr size_t kMaxDiagnosticChars = 255;

SInt32 ClampParameter(SInt32 v, SInt32 low, SInt32 high) {
  return std::min(std::max(v, low), high);
}

void StoreParameter(ResType type, SInt16 id, SInt32 value) {
  IgnoreError(WritePrefLong(type, id, value),
              "a parameter's write reports nothing to its caller; the preference layer keeps it");
}

// A four-byte address preference: the bytes of the number, least
// significant first.
SInt32 ReadAddress(SInt16 id) {
  // Building the number by shifts makes the stored form independent of the machine: 0x01020304 is
  // kept as the bytes 04 03 02 01. A record that cannot be read answers 0.
  UInt8 bytes[4] = {};
  if (ReadPrefResource('webl', id, bytes, 4, true) != noErr) return 0;
  return SInt32(UInt32(bytes[0]) | UInt32(bytes[1]) << 8 | UInt32(bytes[2]) << 16 |
                UInt32(bytes[3]) << 24);
}
void StoreAddress(SInt16 id, SInt32 value) {
  // Shifted as unsigned, so an address with its top bit set, a negative SInt32, gives the same
  // four bytes.
  const UInt32 v = UInt32(value);
  const UInt8 bytes[4] = {UInt8(v), UInt8(v >> 8), UInt8(v >> 16), UInt8(v >> 24)};
  IgnoreError(WritePrefResource('webl', id, bytes, 4, true),
              "a parameter's write reports nothing to its caller; the preference layer keeps it");
}

// The open structure's 'PRQ7' 0 in memory, when it is long enough for the
// web port; null otherwise.
Handle StructurePrefsForWebPort() {
  CPseudoResFile* base = GetBaseFile();
  if (!base) return nullptr;
  Handle h = base->GetResource('PRQ7', 0, true);
  // At least 70 bytes are needed, 68 before the port and 2 for it, so a shorter record is neither
  // read nor written past its end.
  return h && GetHandleSize(h) >= kWebPortOffset + 2 ? h : nullptr;
}

// Selectors 1, 2, 3 and 5 work on the table's live fields, through pointers supplied by the hook.
// A table the hook refuses, or a field it leaves null, answers 0 and a set does nothing.
SInt32 TableSelector(SInt16 table, SInt32 selector, UInt8 set, SInt32 value) {
  TableParameterFields fields;
  if (!gParameterHooks.tableFields || !gParameterHooks.tableFields(table, &fields)) return 0;
  if (selector == 2) {
    if (!fields.thresholdFlag) return 0;
    const SInt32 before = *fields.thresholdFlag;
    if (set) *fields.thresholdFlag = value != 0 ? 1 : 0;
    return before;
  }
  // Selector 5 is the last branch: the caller passes no others than 1, 2, 3 and 5, and 2 has been
  // dealt with above.
  SInt32* threshold = selector == 1   ? fields.sortThreshold
                      : selector == 3 ? fields.indexThreshold
                                      : fields.queryThreshold;
  if (!threshold) return 0;
  const SInt32 before = *threshold;
  // Out-of-range thresholds are brought to the nearest bound: -5 becomes 0 and 250000 becomes
  // 100000.
  if (set) *threshold = ClampParameter(value, 0, kMaxThreshold);
  return before;
}

// The value packs ticks in bits 0 to 6, the maximum in bits 8 to 14 and the base in bits 16 to 22,
// the last two in units of 256. 0x0A1405 means 5 ticks, a maximum of 20 * 256 = 5120 and a base of
// 10 * 256 = 2560. PackSchedulerSettings builds the same form for the answer.
SInt32 SchedulerSelector(SInt16 id, UInt8 set, SInt32 value) {
  const DatabaseParameterHooks& h = gParameterHooks;
  SInt32 ticks = 0, base = 0, maximum = 0, before = 0;
  if (h.readSchedulerSettings && h.readSchedulerSettings(id, &ticks, &base, &maximum) == noErr)
    before = PackSchedulerSettings(ticks, base, maximum);
  if (!set) return before;
  if (value >= -3 && value <= -1) {
    // -1, -2, -3 name the presets 2, 1, 0.
    if (!h.getSchedulerPreset) return before;
    h.getSchedulerPreset(SInt16(value + 3), &ticks, &base, &maximum);
  } else {
    // Each part is masked to seven bits and then limited, the ticks to 20 and the other two to 100
    // units.
    ticks = std::min(value & 0x7F, 20);
    maximum = std::min((value >> 8) & 0x7F, 100) * 256;
    base = std::min((value >> 16) & 0x7F, 100) * 256;
    // A base above the maximum is not kept. The maximum the server is running with takes its place
    // or, without that hook, the maximum just given.
    if (base > maximum) base = h.runningMaximumTimeout ? h.runningMaximumTimeout() : maximum;
  }
  if (h.writeSchedulerSettings)
    IgnoreError(h.writeSchedulerSettings(id, ticks, base, maximum),
                "a parameter's write reports nothing to its caller; the resource error keeps it");
  // Only 'schd' 2 is the kind this server runs with.
  if (id == 2 && h.applySchedulerSettings) h.applySchedulerSettings(ticks, base, maximum);
  return before;
}

SInt32 TimeoutSelector(UInt8 set, SInt32 value) {
  if (value < 0) {
    // A negative value is a one-off: the receive timeout of this process's
    // next client/server read, which the request dispatcher resets.
    ProcessParameterFields fields;
    if (set && gParameterHooks.processFields && gParameterHooks.processFields(&fields) &&
        fields.nextReadTimeout)
      *fields.nextReadTimeout = value == SInt32(0x80000000) ? 0x7FFFFFFF : -value;
    return 0;
  }
  const SInt32 before = ReadPrefLong('tim!', 0, 2);
  if (set) {
    StoreParameter('tim!', 0, value);
    if (gParameterHooks.setNetComponentsTimeout)
      gParameterHooks.setNetComponentsTimeout(value * 60);
  }
  return before;
}

SInt32 FormToHtmlSelector(UInt8 set, SInt32 value) {
  ProcessParameterFields fields;
  if (!gParameterHooks.processFields || !gParameterHooks.processFields(&fields) ||
      !fields.formToHtmlMode)
    return 0;
  const SInt32 before = *fields.formToHtmlMode;
  // A mode outside 0 to 3 becomes 2 and is not moved to the nearest bound: both -1 and 7 give 2.
  if (set) *fields.formToHtmlMode = value < 0 || value > 3 ? 2 : value;
  return before;
}

SInt32 WebPortSelector(UInt8 set, SInt32 value) {
  Handle prefs = StructurePrefsForWebPort();
  if (!prefs) return 0;
  const SInt32 before = SInt16(platform::ReadBE16(*prefs + kWebPortOffset));
  // In memory only: the record goes to disk with its next save.
  if (set)
    platform::WriteBE16(*prefs + kWebPortOffset, UInt16(value == 0 ? kDefaultWebPort : value));
  return before;
}

SInt32 RequestLogSelector(UInt8 set, SInt32 value) {
  const DatabaseParameterHooks& h = gParameterHooks;
  const SInt32 before = h.requestLogNumber ? h.requestLogNumber() : 0;
  // A negative number changes nothing. Zero closes the log; a positive number closes the current
  // one before it opens the new one.
  if (set && value >= 0) {
    if (h.closeRequestLog) h.closeRequestLog();
    if (value > 0 && h.openRequestLogNumber) h.openRequestLogNumber(value);
  }
  return before;
}

SInt32 NoDelaySelector(UInt8 set, SInt32 value) {
  const DatabaseParameterHooks& h = gParameterHooks;
  SInt32 before = 0;
  // When the present setting cannot be read, the answer is 0 and a set is not attempted either.
  if (!h.getConnectionNoDelay || !h.getConnectionNoDelay(&before)) return 0;
  if (set && h.setConnectionNoDelay) h.setConnectionNoDelay(value);
  return before;
}

SInt32 DebugLogSelector(UInt8 set, SInt32 value) {
  const DatabaseParameterHooks& h = gParameterHooks;
  // A read answers 1 or 0 for open or closed. A set answers 0 whatever the state was before.
  if (!set) return h.debugLogIsOpen && h.debugLogIsOpen() ? 1 : 0;
  if (value != 0) {
    if (h.openDebugLog) h.openDebugLog(value);
  } else if (h.closeDebugLog) {
    h.closeDebugLog();
  }
  return 0;
}

// The pairing key: read into the caller's text, or replaced when the text
// given differs from the stored one byte for byte.
SInt32 PairingKeySelector(UInt8 set, StringPtr text) {
  if (!text) return 0;
  Str255 stored = {0};
  IgnoreError(ReadPrefString('WEDD', -1, stored), "a missing key reads as the empty text");
  if (!set) {
    // Copies the length byte and the characters, up to 256 bytes; the caller's text must have room
    // for them.
    std::memcpy(text, stored, size_t(stored[0]) + 1);
    return 0;
  }
  // The comparison starts at the length byte, so keys of different length differ at once. An
  // unchanged key ends here and neither the structure nor the data file is written.
  if (std::memcmp(text, stored, size_t(text[0]) + 1) == 0) return 0;
  const std::string key(reinterpret_cast<const char*>(text + 1), text[0]);
  IgnoreError(WritePairingKey(key),
              "a parameter's write reports nothing to its caller; the preference layer keeps it");
  IgnoreError(SetDataPairingKey(key), "without an open data file the structure's key is enough");
  return 0;
}

// The text's characters as they are: never a format.
void DiagnosticOutput(ConstStringPtr text) {
  if (!text) return;
  char buffer[kMaxDiagnosticChars + 1] = {};
  const size_t n = std::min<size_t>(text[0], kMaxDiagnosticChars);
  std::memcpy(buffer, text + 1, n);
  // Written by count, so percent signs and zero characters in the text go out like any others.
  std::fwrite(buffer, 1, n, stderr);
  std::fflush(stderr);
}

// Selectors 6 and 7: the stored value is also the one in force.
SInt32 WebProcessesSelector(SInt16 id, SInt32 defaultValue, SInt32* inForce, UInt8 set,
                            SInt32 value) {
  // Even a plain read brings the value in force back in line with the stored one. A set answers
  // the old stored value and keeps the new one within 0 to 32767.
  const SInt32 before = ReadPrefLong('wprs', id, defaultValue);
  *inForce = before;
  if (set) {
    *inForce = ClampParameter(value, 0, 32767);
    StoreParameter('wprs', id, *inForce);
  }
  return before;
}

// Selectors of one stored value with nothing else to it.
SInt32 StoredSelector(ResType type, SInt16 id, SInt32 defaultValue, UInt8 set, SInt32 value) {
  // The value is stored as given, without limits; the default is answered as long as nothing is
  // stored.
  const SInt32 before = ReadPrefLong(type, id, defaultValue);
  if (set) StoreParameter(type, id, value);
  return before;
}

}  // namespace

DatabaseParameterState& DatabaseParameters() { return gParameters; }
DatabaseParameterHooks& ParameterHooks() { return gParameterHooks; }

// The base is also held at or below the maximum, so the answer is always a consistent pair. 5
// ticks, base 2560 and maximum 5120 give 5 | 20 << 8 | 10 << 16, which is 0x0A1405.
SInt32 PackSchedulerSettings(SInt32 ticks, SInt32 base, SInt32 maximum) {
  const SInt32 waits = std::min(ticks & 0x7F, 20);
  const SInt32 most = std::min((maximum >> 8) & 0x7F, 100);
  const SInt32 least = std::min(std::min((base >> 8) & 0x7F, 100), most);
  return waits | most << 8 | least << 16;
}

// `table` matters to selectors 1, 2, 3, 5 and 31, and `text` to the pairing key and the diagnostic
// output; the others ignore them. `unsupported` may be null. It is cleared first and set for an
// unknown selector, which tells that 0 from a real one.
SInt32 GetSetDatabaseParameter(SInt16 table, SInt32 selector, UInt8 set, SInt32 value,
                               UInt8* unsupported, StringPtr text) {
  if (unsupported) *unsupported = 0;
  DatabaseParameterState& p = gParameters;
  const DatabaseParameterHooks& h = gParameterHooks;
  switch (selector) {
    case 1:
    case 2:
    case 3:
    case 5: return TableSelector(table, selector, set, value);
    case 4:
    case 26: {
      UInt8& option = selector == 4 ? CacheSettings().purgeOption : CacheSettings().flushOption;
      const SInt32 before = option;
      if (set) option = value != 0 ? 1 : 0;
      return before;
    }
    case 6: return WebProcessesSelector(-1, 0, &p.minWebProcesses, set, value);
    case 7: return WebProcessesSelector(-2, 10, &p.maxWebProcesses, set, value);
    case 8: return FormToHtmlSelector(set, value);
    // Can only be read: a set is ignored and answers the current size as well.
    case 9: return h.cacheBytes ? SInt32(h.cacheBytes()) : 0;
    case 10:
    case 11:
    // Selectors 10, 11 and 12 stand for 'schd' 1, 2 and 3, so 11 is the one that also changes the
    // running server.
    case 12: return SchedulerSelector(SInt16(selector - 9), set, value);
    case 13:
    case 14: return TimeoutSelector(set, value);
    case 15: return WebPortSelector(set, value);
    case 16: {
      // Answers the address in force, not the stored one; selector 23 changes the address in force
      // too.
      const SInt32 before = p.webListenAddress;
      if (set) {
        p.webListenAddress = value;
        StoreAddress(-1, value);
      }
      return before;
    }
    case 17: {
      const SInt32 before = p.webCharacterSet;
      if (set) {
        StoreParameter('cset', -1, value);
        p.webCharacterSet = value;
      }
      return before;
    }
    case 18: {
      // The value in force changes when the web settings are next read.
      const SInt32 before = p.maxConcurrentWebProcesses;
      if (set) StoreParameter('wprs', -3, ClampParameter(value, 10, 32000));
      return before;
    }
    case 19: return StoredSelector('wprs', -101, 0, set, value);
    case 20: return StoredSelector('wprs', -102, 10, set, value);
    case 21: {
      if (!set) return ReadPrefLong('rmax', -101, 0x7FFFFFFF);
      // A set answers the value as stored, after the lower limit: 50 is stored and answered as
      // 100000.
      const SInt32 stored = std::max(value, kMinRequestSize);
      StoreParameter('rmax', -101, stored);
      return stored;
    }
    case 22:
      if (!set) return ReadPrefLong('wcpt', -101, kDefaultWebPort);
      // The new port is stored but not put in force here; a set answers the new value, not the old
      // one.
      StoreParameter('wcpt', -101, value);
      return value;
    case 23: {
      // Answers the stored 'webl' -101, though a set also replaces the address in force that
      // selector 16 reports.
      const SInt32 before = ReadAddress(-101);
      if (set) {
        p.webListenAddress = value;
        StoreAddress(-101, value);
      }
      return before;
    }
    case 24:
      if (!set) return ReadPrefLong('cset', -101, 0);
      StoreParameter('cset', -101, value);
      // The character set in force is shared with selector 17, so it follows whichever of the two
      // was set last.
      p.webCharacterSet = value;
      return p.webCharacterSet;
    case 25:
      if (!set) return ReadPrefLong('wprs', -103, 0);
      StoreParameter('wprs', -103, ClampParameter(value, 10, 32000));
      // A set answers the limit in force, which storing this value has not changed.
      return p.maxConcurrentWebProcesses;
    case 27: {
      // A read reloads the value in force from the preference. A set does not, and answers what
      // was in force before it.
      if (!set) return p.maxRequestSize = ReadPrefLong('rmax', -1, 0x7FFFFFFF);
      const SInt32 before = p.maxRequestSize;
      p.maxRequestSize = std::max(value, kMinRequestSize);
      StoreParameter('rmax', -1, p.maxRequestSize);
      return before;
    }
    case 28: return RequestLogSelector(set, value);
    case 29: {
      if (!set) return p.webLogOn = ReadPrefLong('wlog', -1, 0);
      const SInt32 before = p.webLogOn;
      // Only 1 turns the log on; any other value, 2 included, turns it off and is stored as 0.
      p.webLogOn = value == 1 ? 1 : 0;
      StoreParameter('wlog', -1, p.webLogOn);
      return before;
    }
    case 30:
      if (!set) return ReadPrefLong('wlog', -101, 0);
      StoreParameter('wlog', -101, value == 1 ? 1 : 0);
      return 0;
    case 31:
      if (!set) return GetNextSequenceNumber(table);
      IgnoreError(SetNextSequenceNumber(table, value), "the caller guarantees a valid table");
      // The number is part of the table's header, which has to be marked as changed for the new
      // number to be saved.
      MarkDataTableHeaderDirty(table);
      return 0;
    case 32:
      if (!set) return p.realDecimalPlaces;
      // Kept in memory only and cut to 16 bits; no preference is written.
      p.realDecimalPlaces = SInt16(value);
      return 0;
    case 33: return NoDelaySelector(set, value);
    case 34: return DebugLogSelector(set, value);
    case 35: {
      if (!set) return p.clientServerPort = SInt16(ReadPrefLong('SEpo', -1, 19813));
      const SInt32 before = p.clientServerPort;
      // The same 'SEpo' -1 that the run settings read at the opening, with the same default of
      // 19813.
      StoreParameter('SEpo', -1, value);
      p.clientServerPort = SInt16(value);
      return before;
    }
    case 36: return PairingKeySelector(set, text);
    case 37:
      if (!set) return ReadPrefLong('RTOL', -1, 0);
      StoreParameter('RTOL', -1, value);
      // The stored value is the one in force: only a right-to-left system
      // would turn 1 into 2, and a server has none.
      p.textDirection = value;
      return 0;
    case 38: {
      // The hooks are used only as a pair. With either one missing, the interval is kept in the
      // state here, so a read and a set always refer to the same value.
      if (h.getIdleInterval && h.setIdleInterval) {
        const SInt32 before = h.getIdleInterval();
        if (set) h.setIdleInterval(value);
        return before;
      }
      const SInt32 before = SInt32(p.networkPollInterval);
      if (set) p.networkPollInterval = SInt64(value);
      return before;
    }
    case 39: return StoredSelector('sslP', -1, kDefaultSslPort, set, value);
    case 40: return StoredSelector('sslP', -101, kDefaultSslPort, set, value);
    // Prints on a read as well as on a set, since neither `set` nor `value` is looked at.
    case kParamDiagnosticOutput: DiagnosticOutput(text); return 0;
    default:
      if (unsupported) *unsupported = 1;
      return 0;
  }
}
