#include "importexport/formats/SpreadsheetLines.h"

#include <cstring>

#include "importexport/IE.h"
#include "platform/TextUtils.h"

bool ReadSpreadsheetLine(IE* engine, Str255 line) {
  SInt32 length = 0;
  line[0] = 0;
  const bool more = engine->ReadLine(line + 1, &length, 255);
  line[0] = UInt8(length < 0 ? 0 : length > 255 ? 255 : length);
  return more || line[0] != 0;
}

bool SpreadsheetLineIs(ConstStr255Param line, const char* word) {
  const SInt16 n = SInt16(std::strlen(word));
  return CompareText(line + 1, word, line[0], n, nullptr) == 0;
}

bool SpreadsheetLineStartsWith(ConstStr255Param line, const char* word) {
  const SInt16 n = SInt16(std::strlen(word));
  return line[0] >= n && CompareText(line + 1, word, n, n, nullptr) == 0;
}
