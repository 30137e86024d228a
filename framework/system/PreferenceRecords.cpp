/*
 * Owns the two preference records and fills them from the installed sources or from defaults.
 * InitPreferenceRecords makes both at start-up, and LoadDatabasePreferenceRecord refills the
 * database's one later. Both reuse a record that exists, so its handle stays the same until
 * DisposePreferenceRecords.
 */
#include "framework/system/PreferenceRecords.h"

#include "platform/Memory.h"

namespace {

Handle gApplicationRecord = nullptr;
Handle gDatabaseRecord = nullptr;

// The shortcut keys when the database has none.
constexpr SInt16 kDefaultKeys[6] = {0x2C2F, 0x0300, 0x4C03, 0, 0x351B, 0};

// Makes the record only when the slot is empty; existing contents are kept.
bool Make(Handle* record, Size size) {
  if (!*record) *record = NewHandleClear(size);
  return *record != nullptr;
}

}  // namespace

PreferenceRecordSources& CurrentPreferenceRecordSources() {
  static PreferenceRecordSources sources;
  return sources;
}

Handle ApplicationPreferenceHandle() { return gApplicationRecord; }
Handle DatabasePreferenceHandle() { return gDatabaseRecord; }

ApplicationPreferenceRecord* ApplicationPreferences() {
  return gApplicationRecord ? reinterpret_cast<ApplicationPreferenceRecord*>(*gApplicationRecord)
                            : nullptr;
}

DatabasePreferenceRecord* DatabasePreferences() {
  return gDatabaseRecord ? reinterpret_cast<DatabasePreferenceRecord*>(*gDatabaseRecord) : nullptr;
}

bool InitPreferenceRecords() {
  if (!Make(&gApplicationRecord, sizeof(ApplicationPreferenceRecord)) ||
      !Make(&gDatabaseRecord, sizeof(DatabasePreferenceRecord)))
    return false;
  // Preset so that a missing reader leaves the defaults in place.
  SInt16 first = 48, second = 0, dateRange = 0;
  if (const auto& read = CurrentPreferenceRecordSources().readZRNTAndSHDT)
    read(&first, &second, &dateRange);
  ApplicationPreferences()->zeroDigits[0] = first;
  ApplicationPreferences()->zeroDigits[1] = second;
  DatabasePreferences()->dateRange = dateRange;
  return true;
}

bool LoadDatabasePreferenceRecord() {
  if (!Make(&gDatabaseRecord, sizeof(DatabasePreferenceRecord))) return false;
  const PreferenceRecordSources& s = CurrentPreferenceRecordSources();
  DatabasePreferenceRecord& r = *DatabasePreferences();
  r.sortOrder = s.readDICS ? s.readDICS() : 0;
  // Turned into 0 or 1: a stored 7 counts as 1.
  r.printProgress = s.readPrefByte ? UInt8(s.readPrefByte(MakeOSType("PRPG"), -1, 0) != 0) : 0;
  SInt16 keys[6];
  for (int i = 0; i < 6; ++i) keys[i] = kDefaultKeys[i];
  // A failing reader may have written some of the words, so the whole set of defaults is put back.
  if (s.readKEYS && s.readKEYS(keys) != noErr)
    for (int i = 0; i < 6; ++i) keys[i] = kDefaultKeys[i];
  for (int i = 0; i < 6; ++i) r.shortcutKeys[i] = keys[i];
  r.showCustomisation = s.readPrefByte ? UInt8(s.readPrefByte(MakeOSType("SHCW"), -1, 1) != 0) : 1;
  return true;
}

void DisposePreferenceRecords() {
  DisposeHandle(gApplicationRecord);
  DisposeHandle(gDatabaseRecord);
  // Emptied so that the accessors answer nil and the next Init makes new records.
  gApplicationRecord = nullptr;
  gDatabaseRecord = nullptr;
}
