#include "framework/system/VSystem.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/Resources.h"

namespace {

constexpr SInt16 kBooleanTextList = 9003;

void SetPString(unsigned char* out, const char* text, size_t room) {
  const size_t n = std::min(std::strlen(text), room);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

Intl0Rec& Intl0() { return **reinterpret_cast<Intl0Hndl>(GetIntlResource(0)); }

// A marker of 'itl0': up to four characters, zero-padded.
void SetMarker(unsigned char* out, const char (&marker)[4]) {
  char text[5] = {0};
  std::memcpy(text, marker, 4);
  SetPString(out, text, 8);
}

}  // namespace

VSystem::VSystem() {
  SetMarker(fAMMarker, Intl0().mornStr);
  SetMarker(fPMMarker, Intl0().eveStr);
}

UniChar VSystem::GetDecimalSeparator() const { return UInt8(Intl0().decimalPt); }
UniChar VSystem::GetDateSeparator() const { return UInt8(Intl0().dateSep); }
UniChar VSystem::GetTimeSeparator() const { return UInt8(Intl0().timeSep); }
SInt32 VSystem::GetDateOrder() const { return Intl0().dateOrder; }

void VSystem::SetDecimalSeparator(UniChar c) { Intl0().decimalPt = char(c); }
void VSystem::SetDateSeparator(UniChar c) { Intl0().dateSep = char(c); }
void VSystem::SetTimeSeparator(UniChar c) { Intl0().timeSep = char(c); }
void VSystem::SetDateOrder(SInt32 order) { Intl0().dateOrder = UInt8(order); }

VSystem::~VSystem() = default;

void VSystem::GetToday(SystemDateTime* out) const {
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  DateTimeRec d{};
  SecondsToDate(seconds, &d);
  out->year = d.year;
  out->month = d.month;
  out->day = d.day;
  out->dayOfWeek = SInt16(d.dayOfWeek - 1);
  out->hour = d.hour;
  out->minute = d.minute;
  out->second = d.second;
  out->reserved = 0;
}

void VSystem::GetBooleanText(Str255 out, bool which) {
  if (!fBooleanTextsLoaded) {
    GetIndString(fFalseText, kBooleanTextList, 1);
    GetIndString(fTrueText, kBooleanTextList, 2);
    // Without the program's resources the words of dialect 1033 serve, so
    // that an empty text never reads as true.
    if (fFalseText[0] == 0) SetPString(fFalseText, "False", 255);
    if (fTrueText[0] == 0) SetPString(fTrueText, "True", 255);
    fBooleanTextsLoaded = true;
  }
  const unsigned char* text = which ? fTrueText : fFalseText;
  std::memcpy(out, text, size_t(text[0]) + 1);
}

void VSystem::SetMarkers(const char* am, const char* pm) {
  SetPString(fAMMarker, am ? am : "", 8);
  SetPString(fPMMarker, pm ? pm : "", 8);
}
