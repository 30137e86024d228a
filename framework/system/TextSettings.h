// The settings the text utilities read (string lists, sort order, dates and
// times, Pascal strings), and the results some of them leave for their
// callers. Start-up and the open database set them; until then they hold the
// defaults below.
#pragma once

#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/SortOrder.h"
#include "platform/MacTypes.h"

struct TextState {
  // The open database's settings.
  DatabaseTextSettings database;
  // Set at start-up when the system script is a double-byte script.
  UInt8 doubleByteScriptActive = 0;
  // The application's main string list ('STR#' 8), set at start-up.
  SInt16 mainStringListID = 8;
  // Command-name character table, used only in a double-byte script: a
  // handle of 16-bit item numbers of 'STR#' 104 sorted by the character code
  // of each item's first character, and their count (0 when there is no
  // table). Its owner disposes of it.
  Handle commandNameCharTable = nullptr;
  SInt16 commandNameCharCount = 0;
  // Set when a database opens: a wildcard neither first nor last in the
  // second text is then an ordinary character.
  UInt8 wildcardOnlyAtEnds = 0;
  DoubleByteCompareSettings doubleByteCompare;
  // Compiled variable names compare by reference while this is set (see
  // CompareVariableNames); kinds 1 and 7 are offset by the base of their table.
  bool compiledNamesActive = false;
  SInt64 compiledNameTableBase[8] = {};
  // Length of the text produced by the last UppercaseStripText or
  // UppercaseTextInPlace (folding may change it in a double-byte script).
  SInt32 transformedTextLength = 0;
  // Set by TextToTime: 1, or 0 when minutes or seconds exceeded 59.
  UInt8 timeParseValid = 1;
};
TextState& TextSettings();
