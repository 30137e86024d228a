/*
 * Passes number and text formatting on to the routines installed in HostHooks(). Only RealToText
 * has a fallback of its own; the display formats leave the text alone when their routine or the
 * format is missing or empty. ApplyDisplayFormat without a value recovers the number from the text
 * and continues in the overload that takes one.
 */
#include "framework/system/LanguageBridge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VSystem.h"

void RealToText(const double* value, Str255 out, bool dot) {
  if (const RealTextProc installed = HostHooks().realToText) {
    installed(value, out, dot);
    return;
  }
  out[0] = 0;
  const double v = *value;
  if (std::isnan(v)) return;
  char buf[64];
  if (std::isinf(v)) {
    std::snprintf(buf, sizeof buf, "%s", v < 0 ? "-INF" : "INF");
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
  }
  const VSystem* system = Framework().system;
  const UniChar separator = dot || !system ? u'.' : system->GetDecimalSeparator();
  size_t n = std::strlen(buf);
  // With a comma as separator "1.5" becomes "1,5"; only the separator's low byte is used.
  for (size_t i = 0; i < n; ++i) {
    if (buf[i] == '.') buf[i] = char(separator & 0xFF);
  }
  if (n > 81) n = 81;
  std::memcpy(out + 1, buf, n);
  out[0] = UInt8(n);
}

void ApplyDisplayFormat(Str255 text, ConstStringPtr format) {
  // The number is read back from its text, with the system's separator.
  char digits[256];
  // Text holds at most 255 characters, so the terminator still fits in 256 bytes.
  size_t n = 0;
  const VSystem* system = Framework().system;
  const char separator = system ? char(system->GetDecimalSeparator() & 0xFF) : '.';
  for (int i = 1; i <= text[0]; ++i)
    digits[n++] = text[i] == UInt8(separator) ? '.' : char(text[i]);
  digits[n] = 0;
  ApplyDisplayFormat(text, format, std::strtod(digits, nullptr));
}

void ApplyDisplayFormat(Str255 text, ConstStringPtr format, double value) {
  const DisplayFormatProc numeric = HostHooks().numericFormat;
  if (!numeric || !format || format[0] == 0) return;
  // Capping the text at 80 leaves room for the number: 1 + 80 + 8 = 89 bytes of the Str255.
  if (text[0] > 80) text[0] = 80;
  // Copied bytewise because the spot may be unaligned: after "1.5" the number fills bytes 4-11.
  std::memcpy(text + 1 + text[0], &value, sizeof value);
  numeric(text, format);
}

void ApplyTextDisplayFormat(Str255 text, ConstStringPtr format) {
  const DisplayFormatProc alpha = HostHooks().alphaFormat;
  if (alpha && format && format[0] != 0) alpha(text, format);
}
