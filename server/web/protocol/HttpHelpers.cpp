#include "server/web/protocol/HttpHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/Base64.hpp>

#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "server/web/protocol/WebRequestSettings.h"

namespace server {

namespace {

constexpr const char* kHttpDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kHttpMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The codec allocates through the manager it is handed; this one uses the C
// heap, so Base64 works before (and without) the XML library's start-up.
class HttpBase64Memory : public xercesc::MemoryManager {
 public:
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }
  void* allocate(XMLSize_t size) override {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void deallocate(void* block) override { std::free(block); }
};

HttpBase64Memory& Base64Memory() {
  static HttpBase64Memory manager;
  return manager;
}

Handle Base64ResultHandle(const void* bytes, SInt32 count) {
  Handle h = AllocHandleQuiet(count);
  if (h != nullptr && count > 0) std::memcpy(*h, bytes, size_t(count));
  return h;
}

}  // namespace

SInt32 GetGmtDelta() {
  platform::Clock& clock = platform::CurrentClock();
  return clock.LocalOffsetSeconds(clock.UnixSeconds());
}

void FormatHttpDate(const DateTimeRec& date, Str255 out) {
  const int weekday = date.dayOfWeek >= 1 && date.dayOfWeek <= 7 ? date.dayOfWeek - 1 : 0;
  const int month = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
  // Written by hand: every reply head carries a date, and the formatted
  // print cost more than the rest of a small reply's head. The text is
  // "%s, %02d %s %d %02d:%02d:%02d GMT".
  char text[64];
  size_t n = 0;
  const auto put = [&](const char* from, size_t count) {
    std::memcpy(text + n, from, count);
    n += count;
  };
  // A number of at least `width` characters, a minus first when below zero
  // (the minus counts in the width, as in a print's "%02d").
  const auto number = [&](int value, int width) {
    char digits[12];
    int count = 0;
    if (value < 0) --width;
    long magnitude = value < 0 ? -long(value) : long(value);
    do {
      digits[count++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count < width) digits[count++] = '0';
    if (value < 0) text[n++] = '-';
    while (count > 0) text[n++] = digits[--count];
  };
  put(kHttpDayNames[weekday], 3);
  put(", ", 2);
  number(date.day, 2);
  text[n++] = ' ';
  put(kHttpMonthNames[month], 3);
  text[n++] = ' ';
  number(date.year, 1);
  text[n++] = ' ';
  number(date.hour, 2);
  text[n++] = ':';
  number(date.minute, 2);
  text[n++] = ':';
  number(date.second, 2);
  put(" GMT", 4);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text, n);
}

void MakeHttpDate(Str255 out, SInt16 mode) {
  out[0] = 0;
  const SInt32 life = CurrentWebRequestSettings().pageLifeTicks;
  if ((mode == 1 || mode == 2) && life == kUnlimitedPageLife) return;
  UInt32 local = 0;
  GetDateTime(&local);
  SInt64 seconds = SInt64(local) - GetGmtDelta();
  if (mode == 1) seconds += life / 60;
  if (mode == 2) seconds += 86400;
  if (mode == -1) seconds -= 86400;
  // A reply writes two or three dates, of now and of when it expires: the
  // last two texts are kept for their seconds.
  struct HeldDate {
    bool made = false;
    UInt32 seconds = 0;
    Str255 text;
  };
  static HeldDate held[2];
  static int next = 0;
  HeldDate* hit = nullptr;
  for (HeldDate& one : held)
    if (one.made && one.seconds == UInt32(seconds)) hit = &one;
  if (hit == nullptr) {
    hit = &held[next];
    next = 1 - next;
    DateTimeRec date{};
    SecondsToDate(UInt32(seconds), &date);
    FormatHttpDate(date, hit->text);
    hit->seconds = UInt32(seconds);
    hit->made = true;
  }
  std::memcpy(out, hit->text, size_t(hit->text[0]) + 1);
}

Handle EncodeBase64Handle(Handle bytes) {
  const SInt32 count = bytes == nullptr ? 0 : SInt32(GetHandleSize(bytes));
  if (count == 0) return AllocHandleQuiet(0);
  XMLSize_t length = 0;
  XMLByte* encoded = nullptr;
  try {
    encoded = xercesc::Base64::encode(reinterpret_cast<const XMLByte*>(*bytes), XMLSize_t(count),
                                      &length, &Base64Memory());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (encoded == nullptr) return nullptr;
  if (length > 0 && encoded[length - 1] == '\n') --length;
  Handle result = Base64ResultHandle(encoded, SInt32(length));
  Base64Memory().deallocate(encoded);
  return result;
}

Handle DecodeBase64Handle(Handle text) {
  const SInt32 count = text == nullptr ? 0 : SInt32(GetHandleSize(text));
  if (count == 0) return AllocHandleQuiet(0);
  // The codec reads a zero-terminated text.
  std::string terminated(*text, size_t(count));
  XMLSize_t length = 0;
  XMLByte* decoded = nullptr;
  try {
    decoded = xercesc::Base64::decode(reinterpret_cast<const XMLByte*>(terminated.c_str()), &length,
                                      &Base64Memory());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (decoded == nullptr) return nullptr;
  Handle result = Base64ResultHandle(decoded, SInt32(length));
  Base64Memory().deallocate(decoded);
  return result;
}

}  // namespace server
