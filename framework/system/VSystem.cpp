#include "framework/system/VSystem.h"

#include <algorithm>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VTSMTEDoc.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/Resources.h"

namespace {

constexpr SInt16 kBooleanTextList = 9003;
// In the framework's own resources the same id holds the AM and PM words.
constexpr SInt16 kAMPMTextList = 9003;
constexpr size_t kAMPMTextMax = 15;

void SetPString(unsigned char* out, const char* text, size_t room) {
  const size_t n = std::min(std::strlen(text), room);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

// The system's 'itl0' record; null when the system has none.
Intl0Rec* Intl0() {
  Handle h = GetIntlResource(0);
  return h && *h ? reinterpret_cast<Intl0Rec*>(*h) : nullptr;
}

// A separator byte of 'itl0' as a character, through the default
// conversion when the framework runs.
UniChar FromMacByte(char c) {
  return Framework().intlMgr ? Framework().intlMgr->ConvertChar(UInt8(c)) : UniChar(UInt8(c));
}

// A marker of 'itl0': up to four characters, zero-padded.
void SetMarker(unsigned char* out, const char (&marker)[4]) {
  char text[5] = {0};
  std::memcpy(text, marker, 4);
  SetPString(out, text, 8);
}

}  // namespace

VSystem::VSystem() : fLastClickTime(TickCount()) { LoadIntlFormats(); }

void VSystem::LoadIntlFormats() {
  if (const Intl0Rec* itl0 = Intl0()) {
    SetMarker(fAMMarker, itl0->mornStr);
    SetMarker(fPMMarker, itl0->eveStr);
    f12HourCycle = itl0->timeCycle != 0;
    fHourZero = itl0->timeCycle != 1;
  } else {
    SetPString(fAMMarker, "AM", 8);
    SetPString(fPMMarker, "PM", 8);
    f12HourCycle = true;
    fHourZero = true;
  }
}

// Without 'itl0' the separators are '.', ',', '/' and ':' and the date order
// month-day-year. (':' for times: a ';' there would write "10;30".)
UniChar VSystem::GetDecimalSeparator() const {
  const Intl0Rec* r = Intl0();
  return r ? FromMacByte(r->decimalPt) : u'.';
}
UniChar VSystem::GetThousandsSeparator() const {
  const Intl0Rec* r = Intl0();
  return r ? FromMacByte(r->thousSep) : u',';
}
UniChar VSystem::GetDateSeparator() const {
  const Intl0Rec* r = Intl0();
  return r ? FromMacByte(r->dateSep) : u'/';
}
UniChar VSystem::GetTimeSeparator() const {
  const Intl0Rec* r = Intl0();
  return r ? FromMacByte(r->timeSep) : u':';
}
SInt32 VSystem::GetDateOrder() const {
  const Intl0Rec* r = Intl0();
  return r ? SInt32(r->dateOrder) : SInt32(kMonthDayYear);
}

void VSystem::SetDecimalSeparator(UniChar c) {
  if (Intl0Rec* r = Intl0()) r->decimalPt = char(c);
}
void VSystem::SetDateSeparator(UniChar c) {
  if (Intl0Rec* r = Intl0()) r->dateSep = char(c);
}
void VSystem::SetTimeSeparator(UniChar c) {
  if (Intl0Rec* r = Intl0()) r->timeSep = char(c);
}
void VSystem::SetDateOrder(SInt32 order) {
  if (Intl0Rec* r = Intl0()) r->dateOrder = UInt8(order);
}

void VSystem::GetMarkerSuffix(StringPtr out, bool pm) const {
  const unsigned char* marker = pm ? fPMMarker : fAMMarker;
  out[0] = 0;
  if (marker[0] == 0) return;
  if (marker[1] != ' ') out[++out[0]] = ' ';
  std::memcpy(out + 1 + out[0], marker + 1, marker[0]);
  out[0] = UInt8(out[0] + marker[0]);
}

void VSystem::GetAMPMText(StringPtr out, bool pm) {
  if (fAMText[0] == 0) {
    Str255 morning = {0}, evening = {0};
    if (Framework().ownResFile) {
      Framework().ownResFile->GetString(morning, kAMPMTextList, 1);
      Framework().ownResFile->GetString(evening, kAMPMTextList, 2);
    }
    // Without the framework's resources the words of dialect 1033 serve.
    if (morning[0] == 0) SetPString(morning, "AM", 255);
    if (evening[0] == 0) SetPString(evening, "PM", 255);
    fAMText[0] = UInt8(std::min<size_t>(morning[0], kAMPMTextMax));
    std::memcpy(fAMText + 1, morning + 1, fAMText[0]);
    fPMText[0] = UInt8(std::min<size_t>(evening[0], kAMPMTextMax));
    std::memcpy(fPMText + 1, evening + 1, fPMText[0]);
  }
  const unsigned char* text = pm ? fPMText : fAMText;
  std::memcpy(out, text, size_t(text[0]) + 1);
}

VSystem::~VSystem() { delete fTextInputDoc; }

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
