// The byte-level text reading that the delimited, fixed-length, DIF and SYLK
// readers share.
//
// Every byte read goes through the process's import map first; the
// delimiters are then matched on the mapped byte. A line feed is never kept
// nor counted, so a document whose lines end with CR LF reads like one whose
// lines end with CR, and a value ended by a CR swallows the LF after it.
// Bytes are fetched a block at a time, and every operation leaves the stream
// just after the last byte it took, so the stream's position is always the
// reader's: a reader can note it and go back to it.
//
// Delimiter matching keeps a count of the delimiter's bytes matched so far;
// a byte that does not continue the match resets it to 0 and is not tried
// again as a first byte, so the delimiter "XY" is not found in "XXY". The
// delimiter's bytes are kept while they are matched and taken off the value
// when the match completes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "framework/system/IntlDialects.h"
#include "framework/system/NumberText.h"
#include "framework/system/SortOrder.h"
#include "framework/system/VStream.h"
#include "importexport/IE.h"
#include "importexport/IE_Settings.h"
#include "platform/Script.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace {

// Bytes that DetectLineEnds looks through for the first CR.
constexpr SInt32 kLineEndSearchLimit = 65536;
constexpr UInt8 kCR = 13;
constexpr UInt8 kLF = 10;

const UInt8* TextReadingInputMap() {
  static UInt8 identity[256];
  if (const shell::taskuser* process = shell::CurrentProcessRecord()) return process->inputMap;
  if (identity[255] == 0)
    for (int i = 0; i < 256; ++i) identity[i] = UInt8(i);
  return identity;
}

SInt32 TokenDelimiterLength(const UInt8* delimiter) {
  if (delimiter == nullptr) return 0;
  SInt32 n = 0;
  while (n < 3 && delimiter[n] != 0) ++n;
  return n;
}

// The bytes of a delimiter that a value keeps while matching it: all but
// its line feeds.
SInt32 KeptBytes(const UInt8* delimiter, SInt32 length) {
  return SInt32(length - std::count(delimiter, delimiter + length, kLF));
}

// One delimiter's match state.
struct DelimiterMatcher {
  const UInt8* bytes = nullptr;
  SInt32 length = 0;
  SInt32 matched = 0;

  explicit DelimiterMatcher(const UInt8* delimiter)
      : bytes(delimiter), length(TokenDelimiterLength(delimiter)) {}
  // True when this byte completes the delimiter.
  bool Step(UInt8 b) {
    if (length == 0) return false;
    matched = b == bytes[matched] ? matched + 1 : 0;
    return matched == length;
  }
};

bool IsAsciiDigit(UInt8 c) { return c >= '0' && c <= '9'; }

// The input as one scan sees it: bytes are fetched a block at a time and,
// when the scan is over, the stream is left just after the last byte taken,
// so that between two scans the stream's position is the reader's. The end
// of the data is the stream's size (or its first error).
class InputWindow {
 public:
  explicit InputWindow(VStream* stream) : stream_(stream) {
    if (stream_ == nullptr) return;
    base_ = stream_->GetPos();
    const SInt32 size = stream_->GetSize();
    end_ = base_ < 0 ? 0 : std::max<SInt64>(0, SInt64(size) - base_);
  }
  ~InputWindow() {
    if (stream_ != nullptr && base_ >= 0) stream_->SetPos(SInt32(base_ + taken_));
  }
  InputWindow(const InputWindow&) = delete;
  InputWindow& operator=(const InputWindow&) = delete;

  bool Next(UInt8* out) {
    if (at_ == got_ && !Fill()) return false;
    *out = block_[at_++];
    ++taken_;
    return true;
  }
  bool Peek(UInt8* out) {
    if (at_ == got_ && !Fill()) return false;
    *out = block_[at_];
    return true;
  }
  SInt64 Taken() const { return taken_; }

 private:
  bool Fill() {
    const SInt64 left = end_ - fetched_;
    if (left <= 0) return false;
    // Most values are short: the first block is small, so a scan does not
    // fetch far more than it takes.
    const SInt64 want = fetched_ == 0 ? kFirstBlock : SInt64(sizeof block_);
    SInt32 n = SInt32(std::min<SInt64>(left, want));
    stream_->GetData(block_, &n);
    if (n <= 0) {
      end_ = fetched_;
      return false;
    }
    fetched_ += n;
    got_ = n;
    at_ = 0;
    return true;
  }

  VStream* stream_ = nullptr;
  SInt64 base_ = -1;
  SInt64 end_ = 0;      // bytes from base_ to the end of the data
  SInt64 fetched_ = 0;  // bytes from base_ read from the stream
  SInt64 taken_ = 0;    // bytes from base_ given to the scan
  SInt32 got_ = 0, at_ = 0;
  static constexpr SInt64 kFirstBlock = 64;
  UInt8 block_[1024];
};

// After a value ended on a CR, a LF right behind it belongs to the CR.
void TakeLineFeedAfterCR(InputWindow& in, const UInt8* map) {
  UInt8 b = 0;
  if (in.Peek(&b) && map[b] == kLF) in.Next(&b);
}

}  // namespace

SInt32 IE::WindowsLatinToMacRoman(UInt8* bytes, SInt32 n, SInt32 capacity) {
  if (n <= 0 || GetSystemScript() == smJapanese) return n;
  // Both sets agree below 128: most values need no conversion at all.
  if (std::all_of(bytes, bytes + n, [](UInt8 b) { return b < 0x80; })) return n;
  UInt8 shortCopy[256];
  std::vector<UInt8> longCopy;
  const UInt8* from = shortCopy;
  if (n <= SInt32(sizeof shortCopy)) {
    std::memcpy(shortCopy, bytes, size_t(n));
  } else {
    longCopy.assign(bytes, bytes + n);
    from = longCopy.data();
  }
  UInt8* to = bytes;
  AnsiToMacBytes(&from, &to, bytes + capacity, n);
  return SInt32(to - bytes);
}

SInt16 IE::BeginRead() {
  const UInt8 detected = DetectLineEnds() ? 2 : 1;
  if (settings != nullptr && settings->platform != detected) {
    settings->platform = detected;
    settings->ResetDelimiters();
  }
  if (inputStream != nullptr) dataStart = inputStream->GetPos();
  return 0;
}

bool IE::ConvertsFromWindowsLatin() const { return settings != nullptr && settings->platform == 2; }

bool IE::ReadToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                   const UInt8* delimiterA, const UInt8* delimiterB) {
  const bool more = ScanToken(buffer, outLength, outEnding, max, delimiterA, delimiterB, false);
  if (settings != nullptr && settings->platform == 2)
    *outLength = WindowsLatinToMacRoman(buffer, *outLength, max);
  return more;
}

bool IE::ReadFixedToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                        const UInt8* delimiterA, const UInt8* delimiterB) {
  return ScanToken(buffer, outLength, outEnding, max, delimiterA, delimiterB, true);
}

bool IE::MeasureToken(SInt32* outStart, SInt32* outLength, SInt16* outEnding, SInt32 max,
                      const UInt8* delimiterA, const UInt8* delimiterB) {
  *outStart = inputStream != nullptr ? inputStream->GetPos() : 0;
  return ScanToken(nullptr, outLength, outEnding, max, delimiterA, delimiterB, false);
}

// The one scanner behind ReadToken, ReadFixedToken and MeasureToken: keeps
// the value's bytes in buffer (at most max) unless buffer is null. With
// padRule the third byte equal to the alpha pad character ends the value,
// the run of pad bytes after it included.
bool IE::ScanToken(UInt8* buffer, SInt32* outLength, SInt16* outEnding, SInt32 max,
                   const UInt8* delimiterA, const UInt8* delimiterB, bool padRule) {
  *outLength = 0;
  *outEnding = kIEEndedOnMax;
  if (max <= 0) return true;
  const UInt8* map = TextReadingInputMap();
  DelimiterMatcher a(delimiterA), b(delimiterB);
  const UInt8 pad = settings != nullptr ? settings->alphaPad[0] : UInt8(' ');
  InputWindow in(inputStream);
  SInt32 kept = 0, pads = 0;
  UInt8 last = 0;
  for (;;) {
    UInt8 raw = 0;
    if (!in.Next(&raw)) {
      *outLength = kept;
      return false;
    }
    const UInt8 c = map[raw];
    last = c;
    if (c != kLF) {
      if (buffer != nullptr) buffer[kept] = c;
      ++kept;
    }
    if (a.Step(c)) {
      *outLength = kept - KeptBytes(a.bytes, a.length);
      *outEnding = kIEEndedOnA;
      break;
    }
    if (b.Step(c)) {
      *outLength = kept - KeptBytes(b.bytes, b.length);
      *outEnding = kIEEndedOnB;
      break;
    }
    if (padRule && c == pad && ++pads == 3) {
      // The run of pad bytes that follows belongs to the value.
      UInt8 next = 0;
      while (kept < max && in.Peek(&next) && map[next] == pad) {
        in.Next(&next);
        if (buffer != nullptr) buffer[kept] = pad;
        ++kept;
      }
      *outLength = kept;
      *outEnding = kIEEndedOnA;
      return true;
    }
    if (kept >= max) {
      *outLength = kept;
      return true;
    }
  }
  if (last == kCR) TakeLineFeedAfterCR(in, map);
  return true;
}

bool IE::ReadLongValue(UInt8* buffer, SInt32 n) {
  const UInt8* map = TextReadingInputMap();
  InputWindow in(inputStream);
  SInt32 kept = 0;
  while (kept < n) {
    UInt8 raw = 0;
    if (!in.Next(&raw)) return false;
    const UInt8 c = map[raw];
    if (c != kLF) buffer[kept++] = c;
  }
  return true;
}

SInt32 IE::ConvertLongValue(UInt8* buffer, SInt32 n) {
  if (settings == nullptr || settings->platform != 2) return n;
  return WindowsLatinToMacRoman(buffer, n, n);
}

bool IE::ReadLine(UInt8* buffer, SInt32* outLength, SInt32 max) {
  const UInt8* map = TextReadingInputMap();
  SInt32 kept = 0;
  bool more = true;
  {
    InputWindow in(inputStream);
    while (kept < max) {
      UInt8 raw = 0;
      if (!in.Next(&raw)) {
        more = false;
        break;
      }
      const UInt8 c = map[raw];
      if (c == kCR) {
        TakeLineFeedAfterCR(in, map);
        break;
      }
      if (c != kLF) buffer[kept++] = c;
    }
  }
  if (ConvertsFromWindowsLatin()) kept = WindowsLatinToMacRoman(buffer, kept, max);
  *outLength = kept;
  return more;
}

bool IE::SkipLine(SInt32* outLength, SInt32 max) {
  const UInt8* map = TextReadingInputMap();
  const UInt8 first = settings != nullptr ? settings->recordDelimiter[0] : kCR;
  InputWindow in(inputStream);
  SInt32 counted = 0;
  while (counted < max) {
    UInt8 raw = 0;
    if (!in.Next(&raw)) {
      *outLength = counted;
      return false;
    }
    const UInt8 c = map[raw];
    if (c == kCR || (first != 0 && c == first)) {
      TakeLineFeedAfterCR(in, map);
      break;
    }
    if (c != kLF) ++counted;
  }
  *outLength = counted;
  return true;
}

bool IE::DetectLineEnds() {
  if (inputStream == nullptr) return false;
  const UInt8* map = TextReadingInputMap();
  const SInt32 start = inputStream->GetPos();
  bool crlf = false;
  {
    InputWindow in(inputStream);
    for (SInt32 i = 0; i < kLineEndSearchLimit; ++i) {
      UInt8 raw = 0;
      if (!in.Next(&raw)) break;
      if (map[raw] != kCR) continue;
      UInt8 next = 0;
      crlf = in.Next(&next) && map[next] == kLF;
      break;
    }
  }
  inputStream->SetPos(start);
  return crlf;
}

UInt8 IE::GuessValueType(ConstStr255Param text) const {
  const SInt32 n = text[0];
  const UInt8* c = text + 1;
  const UInt8 pad = settings != nullptr ? settings->numberPad[0] : UInt8(' ');

  // Real: digits at the end, at most one '.' or ',' among the trailing
  // digits, and only number characters anywhere.
  if (n > 0 && IsAsciiDigit(c[n - 1])) {
    SInt32 i = n - 2;
    while (i >= 0 && IsAsciiDigit(c[i])) --i;
    const bool separatorOk = i < 0 || c[i] == '.' || c[i] == ',';
    const bool numberCharacters = std::all_of(c, c + n, [pad](UInt8 x) {
      return IsAsciiDigit(x) || x == ' ' || x == ',' || x == '-' || x == '.' || x == pad;
    });
    if (separatorOk && numberCharacters) return 1;
  }

  Str255 word;
  BooleanToText(true, word);
  if (ComparePStrings(text, word) == kCompareEqual) return 6;
  BooleanToText(false, word);
  if (ComparePStrings(text, word) == kCompareEqual) return 6;

  SInt32 seconds = 0;
  TextToTime(text, &seconds);
  if (seconds != 0) {
    for (SInt16 format = 0; format <= 5; ++format) {
      Str255 shown;
      TimeToText(seconds, shown, format);
      if (ComparePStrings(text, shown) == kCompareEqual) return 11;
    }
  }

  DateRecord date;
  TextToDate(text, &date);
  if (date.day != 0 && date.month != 0 && date.year != 0 && IsValidDateRecord(date)) return 4;
  return 0;
}
