// The two program-wide preference records that the rest of the program
// reads: the application's (filled at start-up) and the open database's
// (filled when a database opens). Each lives in a handle made zero-filled
// when first needed.
//
// The values come from the structure's preferences and the application's
// resources, which the structure reads (PreferenceRecordSources); without a
// source each value takes its default.
#pragma once

#include "platform/MacTypes.h"

struct ApplicationPreferenceRecord {
  SInt16 zeroDigits[2];  // 'ZRNT' 1
};

struct DatabasePreferenceRecord {
  SInt16 dateRange;         // 'SHDT' 1
  SInt16 sortOrder;         // 'DICS'
  UInt8 printProgress;      // 'PRPG'
  SInt16 shortcutKeys[6];   // 'KEYS': three pairs of key word and modifiers word
  UInt8 showCustomisation;  // 'SHCW'
};

// app/PreferenceServices.cpp installs them. Empty: each value takes its
// default.
struct PreferenceRecordSources {
  // 'ZRNT' 1 (two words: 48 and 0 by default) and 'SHDT' 1 (0 by default),
  // each from the database when it has them, else the application.
  void (*readZRNTAndSHDT)(SInt16* first, SInt16* second, SInt16* dateRange) = nullptr;
  SInt16 (*readDICS)() = nullptr;
  // Fills the six words; answers an error when the preference is missing.
  OSErr (*readKEYS)(SInt16 keys[6]) = nullptr;
  UInt8 (*readPrefByte)(ResType type, SInt16 id, UInt8 defaultValue) = nullptr;
};
PreferenceRecordSources& CurrentPreferenceRecordSources();

// The records' handles (nil until made) and their contents.
Handle ApplicationPreferenceHandle();
Handle DatabasePreferenceHandle();
ApplicationPreferenceRecord* ApplicationPreferences();  // nil until made
DatabasePreferenceRecord* DatabasePreferences();        // nil until made

// Makes the records that are missing; the application record gets 'ZRNT' 1
// and the database record 'SHDT' 1. False when memory is short.
bool InitPreferenceRecords();
// Makes the database record when missing and fills it from the open
// database: 'DICS' (0), 'PRPG' (0), 'KEYS' (the three default shortcuts),
// 'SHCW' (1).
bool LoadDatabasePreferenceRecord();
// Disposes both records (quit, tests).
void DisposePreferenceRecords();
