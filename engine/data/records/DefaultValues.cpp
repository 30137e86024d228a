/*
 * Finds the first "#", works out a value from the letter after it and puts that value in place of
 * the two characters. Date and time come from the platform clock, the number from
 * TakeRecordSequenceNumber; an unknown letter returns before a number is taken.
 */
#include "engine/data/records/DefaultValues.h"

#include <cctype>
#include <cstdio>

#include "engine/data/records/CurrentRecord.h"
#include "engine/structure/FieldDescriptor.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"

SInt16 ExpandDefaultValueTokens(std::string* text, SInt16 table) {
  const std::size_t at = text->find('#');
  if (at == std::string::npos || at + 1 >= text->size()) return kFieldText;
  const char letter = char(std::toupper(static_cast<unsigned char>((*text)[at + 1])));
  std::string value;
  SInt16 type = kFieldText;
  if (letter == 'D') {
    UInt32 now = 0;
    GetDateTime(&now);
    Str255 date;
    DateString(now, shortDate, date, nullptr);
    value.assign(reinterpret_cast<const char*>(date + 1), date[0]);
    type = kFieldDate;
  } else if (letter == 'H') {
    UInt32 now = 0;
    GetDateTime(&now);
    DateTimeRec d;
    SecondsToDate(now, &d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", d.hour, d.minute, d.second);
    value = buffer;
    type = kFieldTime;
  } else if (letter == 'N') {
    value = std::to_string(TakeRecordSequenceNumber(table));
  } else {
    return kFieldText;
  }
  // Exactly the "#" and its letter go: "No. #N" with number 41 has at 4 and becomes "No. 41".
  text->replace(at, 2, value);
  return type;
}
