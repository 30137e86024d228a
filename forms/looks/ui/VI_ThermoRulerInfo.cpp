/*
 * Turns an indicator's description into pixel figures in stages, each reading members the earlier
 * ones stored. The numbers come from an attached block or are parsed from the title, then the bar
 * is shrunk for its labels, the value is mapped to a thumb centre, and the step is converted to a
 * pixel distance. Bad input ends in a usable default, such as the minimum or an invalid scale, and
 * not in an error.
 */
#include "forms/looks/ui/VI_ThermoRulerInfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/looks/ui/VIObj.h"
#include "platform/draw/TextMetrics.h"
#include "shell/LanguageSymbols.h"

namespace forms {

namespace {

// Reals closer than this are equal (the program's comparison tolerance).
constexpr double kRealTolerance = 1e-6;

// Falls back to ";" for an empty symbol as well as a null one: an empty separator would match
// without advancing, leaving all five fields empty and the whole title as the format.
std::string Separator() {
  ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolParameterSeparator);
  std::string separator;
  if (symbol != nullptr) separator.assign(reinterpret_cast<const char*>(symbol + 1), symbol[0]);
  return separator.empty() ? std::string(";") : separator;
}

// Stores a Pascal string, so the cut at 79 also keeps the length within its single byte.
void SetFormat(StringPtr out, const char* text, size_t length) {
  const size_t n = length < size_t(VI_ThermoRulerInfo::kFormatLimit)
                       ? length
                       : size_t(VI_ThermoRulerInfo::kFormatLimit);
  out[0] = UInt8(n);
  if (n > 0) std::memcpy(out + 1, text, n);
}

}  // namespace

void VI_ThermoRulerInfo::Init(const VIObj& object) {
  if (object.indicator != nullptr) {
    const IndicatorParamBlock* block = object.indicator;
    minimum = block->minimum;
    maximum = block->maximum;
    step = block->step;
    divisions = block->divisions;
    options = block->options;
    // A Str31 holds 31 characters, so a larger length byte must not make the copy read past it.
    SetFormat(format, reinterpret_cast<const char*>(block->format + 1),
              block->format[0] < 31 ? block->format[0] : 31);
  } else {
    const std::string title =
        object.title != nullptr
            ? std::string(reinterpret_cast<const char*>(object.title + 1), object.title[0])
            : std::string();
    const std::string separator = Separator();
    std::string fields[5];
    size_t at = 0;
    int field = 0;
    // The test is <= so that a separator at the very end still yields an empty field. Fields not
    // reached stay empty and read as 0.
    for (; field < 5 && at <= title.size(); ++field) {
      const size_t next = title.find(separator, at);
      if (next == std::string::npos) {
        fields[field] = title.substr(at);
        at = title.size() + 1;
        break;
      }
      fields[field] = title.substr(at, next - at);
      at = next + separator.size();
    }
    minimum = std::atof(fields[0].c_str());
    maximum = std::atof(fields[1].c_str());
    step = std::atof(fields[2].c_str());
    divisions = std::atof(fields[3].c_str());
    // strtol saturates on overflow, so a huge number also fails the range test and gives 0,
    // meaning no ticks and no labels.
    const long word = std::strtol(fields[4].c_str(), nullptr, 10);
    options = SInt16(word >= -32768 && word <= 32767 ? word : 0);
    format[0] = 0;
    // Only five separators bring field to 5; a title that ends sooner breaks out and has no
    // format. In "1;2;;;;a;b" the fifth separator leaves at on the "a", so the format is "a;b".
    if (field == 5 && at <= title.size()) SetFormat(format, title.data() + at, title.size() - at);
  }
  currentValue =
      (object.flags & kVIEnterable) ? object.realValue : minimum + (maximum - minimum) * 0.5;
  // Written as a negation so that a NaN, for which every comparison is false, becomes the minimum.
  if (!(currentValue >= minimum)) currentValue = minimum;
  if (currentValue > maximum) currentValue = maximum;
  showTicks = (options & kShowTicks) ? 1 : 0;
  showLabels = (options & kShowLabels) ? 1 : 0;
  leadingSide = (options & kLeadingSide) ? 1 : 0;
}

void VI_ThermoRulerInfo::SetRect(const VIObj& object) {
  outerRect = barRect = object.rect;
  if (!showTicks && !showLabels) return;
  FontInfo info;
  GetFontInfo(&info);
  const SInt32 lineHeight = info.ascent + info.descent + info.leading;
  static const unsigned char kWidest[] = {5, '9', '9', '9', '9', '9'};
  // Measures the format's own text, not a formatted value; "99999" stands in when there is no
  // format.
  const SInt32 w = StringWidth(format[0] > 0 ? format : kWidest);
  const bool wide = (outerRect.right - outerRect.left) > (outerRect.bottom - outerRect.top);
  if (wide) {
    if (leadingSide)
      barRect.top = SInt16(barRect.top + lineHeight + 5);
    else
      barRect.bottom = SInt16(barRect.bottom - (lineHeight + 5));
    // With a label width of 30, each end gives up 15 + 5 = 20 pixels.
    barRect.left = SInt16(barRect.left + w / 2 + 5);
    barRect.right = SInt16(barRect.right - (w / 2 + 5));
  } else {
    if (leadingSide)
      barRect.left = SInt16(barRect.left + w + 5);
    else
      barRect.right = SInt16(barRect.right - (w + 5));
    barRect.top = SInt16(barRect.top + lineHeight / 2);
    barRect.bottom = SInt16(barRect.bottom - lineHeight / 2);
  }
}

// Depends on vertical, so it is right only once ComputeThumbPosition has set that.
SInt32 VI_ThermoRulerInfo::TrackLength() const {
  return vertical ? (barRect.bottom - barRect.top) - thumbHeight
                  : (barRect.right - barRect.left) - thumbWidth;
}

// With 0 to 100 on a bar of 200 and a thumb of 4, the track is 196; a value of 25 gives 49, and
// half the thumb makes the centre 51.
void VI_ThermoRulerInfo::ComputeThumbPosition() {
  vertical = (outerRect.bottom - outerRect.top) > (outerRect.right - outerRect.left) ? 1 : 0;
  const SInt32 length = TrackLength();
  SInt32 p = 0;
  if (maximum - minimum != 0) {
    const double exact = double(length) * (currentValue - minimum) / (maximum - minimum);
    // Checked before the cast, because converting a double outside the integer's range is
    // undefined.
    p = std::isfinite(exact) && std::fabs(exact) < 32767.0 ? SInt32(SInt16(exact)) : 0;
  }
  if (p > length) p = length;
  thumbPosition = SInt16(p + (vertical ? thumbHeight : thumbWidth) / 2);
}

void VI_ThermoRulerInfo::ComputeScale() {
  scaleValid = 0;
  stepPixels = 0;
  if (!showTicks && !showLabels) return;
  // A track of 0 makes this infinite or NaN, without a trap; stepPixels then fails the tests
  // below.
  const double unitsPerPixel = (maximum - minimum) / double(TrackLength());
  if (std::fabs(step) < kRealTolerance) return;
  stepCount = (maximum - minimum) / step;
  stepPixels = step / unitsPerPixel;
  // For 0 to 100 over 100 pixels, a step of 10 gives 10 steps of 10 pixels and is valid; a step of
  // 4 gives 25 steps only 4 pixels apart and is not.
  scaleValid = (stepCount < 1 || stepPixels < 5 || stepCount > 30000 || stepPixels > 30000 ||
                !std::isfinite(stepPixels))
                   ? 0
                   : 1;
}

}  // namespace forms
