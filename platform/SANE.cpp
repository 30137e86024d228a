// Decimal conversions over the C library. Digit strings are produced by
// snprintf, whose glibc implementation is exact (the printed digits are the
// binary value's correctly rounded decimal expansion), and read back by
// strtod, which rounds correctly; so num2dec followed by dec2num gives the
// same double whenever 17 or more significant digits are kept.
#include "platform/SANE.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fixed form asking for more fraction digits than this is converted in
// float style: no double has a longer exact decimal fraction.
constexpr int kMaxFixedDigits = 1100;

// Cuts to SIGDIGLEN characters and leaves sgn and exp alone. No terminator is written and bytes
// past the length keep their old content, so readers must go by sig.length.
void SetSig(decimal* d, const std::string& digits) {
  const size_t n = std::min<size_t>(digits.size(), SIGDIGLEN);
  d->sig.length = static_cast<unsigned char>(n);
  std::memcpy(d->sig.text, digits.data(), n);
}

// The record's exponent has 16 bits. Saturating keeps a huge exponent huge, where a plain cast
// could wrap it to a small or opposite one.
SInt16 ClampExp(long e) { return static_cast<SInt16>(std::clamp<long>(e, -32767, 32767)); }

// False for an empty string too, so dec2num and dec2str treat a record without digits as a NaN.
bool AllDigits(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return n > 0;
}

// Rounds the decimal digits to keep digits, to nearest with ties to even;
// answers true when the rounding carried into a new leading digit.
bool RoundTo(std::string& digits, size_t keep) {
  // Shorter input is returned as it is, without padding; callers that need an exact length pad it
  // themselves.
  if (digits.size() <= keep) return false;
  const char first = digits[keep];
  bool more = false;
  for (size_t i = keep + 1; i < digits.size(); ++i)
    if (digits[i] != '0') more = true;
  digits.resize(keep);
  // With keep = 0 there is no last digit and it counts as even, so an exact half rounds down.
  // Keeping two digits, "125" stays "12", while "126" becomes "13".
  const bool odd = keep > 0 && ((digits[keep - 1] - '0') & 1);
  const bool up = first > '5' || (first == '5' && (more || odd));
  if (!up) return false;
  // Carries leftwards through the nines. "996" kept to 2 becomes "99", then "00", and the
  // insertion below makes it "100", one digit longer than asked.
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Expects a finite positive a and n from 1 to SIGDIGLEN, for which the buffer is ample. %e counts
// the digits after the point, hence n - 1.
void FloatForm(double a, int n, decimal* d) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*e", n - 1, a);
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  const long e = (*p == 'e') ? std::strtol(p + 1, nullptr, 10) : 0;
  SetSig(d, digits);
  // The printed exponent belongs to the first digit, the record's to the last. 123.456 at 6 digits
  // prints 1.23456e+02, so the exponent is 2 - 5 = -3.
  d->exp = ClampExp(e - (static_cast<long>(digits.size()) - 1));
}

}  // namespace

void num2dec(const decform* f, double x, decimal* d) {
  // The early returns below rely on this for an exponent of 0.
  std::memset(d, 0, sizeof *d);
  d->sgn = std::signbit(x) ? 1 : 0;
  if (std::isnan(x)) {
    UInt64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    char buf[24];
    // Keeps the NaN's fraction bits as 13 hexadecimal digits. dec2num looks only at the "N", so
    // they do not survive the way back.
    std::snprintf(buf, sizeof buf, "N%013llX",
                  static_cast<unsigned long long>(bits & 0xFFFFFFFFFFFFFull));
    SetSig(d, buf);
    return;
  }
  if (std::isinf(x)) {
    SetSig(d, "I");
    return;
  }
  // Also true for -0.0, whose sign was already stored through signbit.
  if (x == 0) {
    SetSig(d, "0");
    return;
  }
  const double a = std::fabs(x);
  if (f->style == FIXEDDECIMAL && f->digits <= kMaxFixedDigits) {
    const int fd = std::max<int>(0, f->digits);
    // The largest double has 309 digits before the point, so 400 extra bytes leave room for them,
    // the point and the terminator.
    std::string buf(fd + 400, '\0');
    const int len = std::snprintf(buf.data(), buf.size(), "%.*f", fd, a);
    buf.resize(std::max(0, len));
    std::string digits;
    // Drops the point and the leading zeros. 1.5 with two fraction digits prints "1.50" and gives
    // "150" with exponent -2; 0.001 prints "0.00", leaves nothing and becomes "0".
    for (char c : buf)
      if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
    if (digits.empty()) {
      SetSig(d, "0");
      return;
    }
    if (digits.size() <= static_cast<size_t>(SIGDIGLEN)) {
      SetSig(d, digits);
      d->exp = ClampExp(-fd);
      return;
    }
  }
  // A fixed form arrives here when its digits do not fit the record or it asks for too many; it
  // then gets SIGDIGLEN significant digits.
  const int n = f->style == FIXEDDECIMAL ? SIGDIGLEN : std::clamp<int>(f->digits, 1, SIGDIGLEN);
  FloatForm(a, n, d);
}

double dec2num(const decimal* d) {
  const int n = std::min<int>(d->sig.length, SIGDIGLEN);
  const double sign = d->sgn ? -1.0 : 1.0;
  if (n > 0 && d->sig.text[0] == 'I') return sign * HUGE_VAL;
  if (n > 0 && d->sig.text[0] == 'N') return std::copysign(std::nan(""), sign);
  if (!AllDigits(d->sig.text, n)) return std::copysign(std::nan(""), sign);
  char buf[SIGDIGLEN + 16];
  std::memcpy(buf, d->sig.text, n);
  // Digits and exponent form one text such as "123456e-3", so strtod rounds just once, and without
  // a decimal point the locale has no effect.
  std::snprintf(buf + n, sizeof buf - n, "e%d", static_cast<int>(d->exp));
  return sign * std::strtod(buf, nullptr);
}

void dec2str(const decform* f, const decimal* d, char* s) {
  const int n = std::min<int>(d->sig.length, SIGDIGLEN);
  std::string out;
  if (n > 0 && d->sig.text[0] == 'I') {
    std::strcpy(s, d->sgn ? "-INF" : "INF");
    return;
  }
  if (n == 0 || !AllDigits(d->sig.text, n)) {
    std::strcpy(s, d->sgn ? "-NAN" : "NAN");
    return;
  }
  std::string digits(reinterpret_cast<const char*>(d->sig.text), n);
  // Leading zeros carry no value; "0" stays one digit.
  const size_t nz = digits.find_first_not_of('0');
  const bool zero = nz == std::string::npos;
  if (zero)
    digits.assign(1, '0');
  else
    digits.erase(0, nz);
  // A zero's exponent is dropped, or "0" with a large exponent would be padded out to "?" in fixed
  // style.
  long exp = zero ? 0 : d->exp;

  if (f->style == FIXEDDECIMAL) {
    const int fd = std::clamp<int>(f->digits, 0, DECSTROUTLEN);
    // From here digits is the value in units of the last fraction digit. "125" with exponent -1
    // and two fraction digits gains one zero: "1250" for 12.50.
    if (exp >= -fd) {
      digits.append(static_cast<size_t>(exp + fd), '0');
    } else {
      const long drop = -fd - exp;
      // More places go than there are digits, so the value is below a tenth of the last unit and
      // rounds to zero.
      if (drop > static_cast<long>(digits.size())) {
        digits.assign(1, '0');
      } else {
        std::string padded(1, '0');  // room for a carry and for keep = 0
        padded.append(digits);
        // The zero in front absorbs any carry, so the result of RoundTo can be ignored. 0.5 to no
        // fraction digits is "05" kept to 1, a tie that goes to the even "0".
        RoundTo(padded, padded.size() - static_cast<size_t>(drop));
        digits = padded;
      }
    }
    if (digits.size() > static_cast<size_t>(DECSTROUTLEN + 1)) {
      std::strcpy(s, "?");
      return;
    }
    while (digits.size() < static_cast<size_t>(fd) + 1) digits.insert(digits.begin(), '0');
    std::string ip = digits.substr(0, digits.size() - fd);
    const size_t lead = ip.find_first_not_of('0');
    ip = lead == std::string::npos ? "0" : ip.substr(lead);
    const std::string fp = digits.substr(digits.size() - fd);
    // The sign is judged after rounding, so -0.004 with two digits reads "0.00". Float style below
    // keeps the sign of a zero.
    const bool nonzero = ip != "0" || fp.find_first_not_of('0') != std::string::npos;
    if (d->sgn && nonzero) out.push_back('-');
    out += ip;
    if (fd > 0) {
      out.push_back('.');
      out.append(fp);
    }
  } else {
    const int want = std::clamp<int>(f->digits, 1, SIGDIGLEN);
    // The exponent of the first digit: "123456" with exponent -3 gives -3 + 6 - 1 = 2.
    long e10 = exp + static_cast<long>(digits.size()) - 1;
    if (RoundTo(digits, want)) {
      // A carry leaves a 1 followed by zeros, so only a zero is removed. "996" with exponent -2 at
      // two digits becomes "100", then "10", and the exponent rises from 0 to 1.
      digits.pop_back();
      ++e10;
    }
    digits.resize(static_cast<size_t>(want), '0');
    if (zero) e10 = 0;
    out.push_back(d->sgn ? '-' : ' ');
    out.push_back(digits[0]);
    if (want > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    out.push_back(e10 < 0 ? '-' : '+');
    out += std::to_string(e10 < 0 ? -e10 : e10);
  }
  if (out.size() > static_cast<size_t>(DECSTROUTLEN)) out = "?";
  std::strcpy(s, out.c_str());
}

namespace {

// word must be lower case; | 0x20 folds the text's capitals. On a mismatch *matched is where the
// comparison stopped: for "IN" that is the end of the text, so the word may still be completed,
// for "INX" it is the X.
bool MatchWord(const char* p, const char* word, size_t* matched) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (!p[i]) break;
    if ((p[i] | 0x20) != word[i]) break;
  }
  *matched = i;
  return word[i] == 0;
}

}  // namespace

void str2dec(const char* s, SInt16* ix, decimal* d, SInt16* vp) {
  std::memset(d, 0, sizeof *d);
  SetSig(d, "N0011");  // no number: the NaN of a failed text conversion
  const char* start = s + std::max<SInt16>(*ix, 0);
  const char* p = start;
  while (*p == ' ' || *p == '\t') ++p;
  char sgn = 0;
  if (*p == '+' || *p == '-') {
    sgn = *p == '-';
    ++p;
  }
  d->sgn = sgn;
  // The one place that moves *ix. Paths that find no number set *vp alone and leave the index
  // where the caller had it.
  auto finish = [&](const char* end, bool validPrefix) {
    *ix = static_cast<SInt16>(end - s);
    *vp = validPrefix ? 1 : 0;
  };

  size_t matched = 0;
  if ((*p | 0x20) == 'i') {
    if (MatchWord(p, "inf", &matched)) {
      SetSig(d, "I");
      finish(p + 3, p[3] == 0);
    } else {
      *vp = p[matched] == 0;  // "IN" may still become "INF"
    }
    return;
  }
  if ((*p | 0x20) == 'n') {
    if (MatchWord(p, "nan", &matched)) {
      const char* q = p + 3;
      std::string code = "N4000";
      bool valid = *q == 0;
      if (*q == '(') {
        const char* r = q + 1;
        std::string num;
        while (*r >= '0' && *r <= '9') num.push_back(*r++);
        if (*r == ')') {
          char buf[16];
          // The code is written as hexadecimal and cut to 16 bits: "NAN(17)" gives "N0011".
          std::snprintf(buf, sizeof buf, "N%04lX", std::strtoul(num.c_str(), nullptr, 10) & 0xFFFF);
          code = buf;
          q = r + 1;
          valid = *q == 0;
        } else {
          // q stays behind the word, so the index does not move into the open parenthesis.
          valid = *r == 0;  // an unfinished "(ddd"
        }
      }
      SetSig(d, code);
      finish(q, valid);
    } else {
      *vp = p[matched] == 0;
    }
    return;
  }

  std::string digits;  // significant digits, leading zeros dropped
  long exp = 0;
  bool anyDigit = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    anyDigit = true;
    if (digits.empty() && *p == '0') continue;
    digits.push_back(*p);
  }
  if (*p == '.') {
    ++p;
    for (; *p >= '0' && *p <= '9'; ++p) {
      anyDigit = true;
      // Counts skipped zeros as well: ".05" gives the digit "5" with exponent -2.
      --exp;
      if (digits.empty() && *p == '0') continue;
      digits.push_back(*p);
    }
  }
  if (!anyDigit) {
    *vp = *p == 0;
    return;
  }
  // The prefix ends before the "e" until a digit follows it, so "12e+" leaves the index at 2.
  const char* end = p;
  bool validPrefix = *p == 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    long e = 0;
    bool expDigit = false;
    for (; *q >= '0' && *q <= '9'; ++q) {
      expDigit = true;
      // The cap prevents overflow on endless exponent digits and still lies well outside what
      // ClampExp lets through.
      e = std::min<long>(e * 10 + (*q - '0'), 100000);
    }
    if (expDigit) {
      exp += negative ? -e : e;
      end = q;
      validPrefix = *q == 0;
    } else {
      validPrefix = *q == 0;  // "1e" and "1e-" may still become numbers
    }
  }

  if (digits.empty()) {
    SetSig(d, "0");
    d->exp = 0;
  } else {
    // Moves trailing zeros into the exponent: "1250" with -2 becomes "125" with -1. It has to come
    // before the cut below, where a nonzero last digit guarantees that the dropped tail is not all
    // zeros.
    const size_t last = digits.find_last_not_of('0');
    exp += static_cast<long>(digits.size() - 1 - last);
    digits.resize(last + 1);
    if (digits.size() > static_cast<size_t>(SIGDIGLEN)) {
      // Keep the leading digits exactly and make the last one sticky, so the
      // dropped tail still decides roundings at the kept positions.
      exp += static_cast<long>(digits.size()) - SIGDIGLEN;
      digits.resize(SIGDIGLEN);
      if (digits.back() == '0') digits.back() = '1';
    }
    SetSig(d, digits);
    d->exp = ClampExp(exp);
  }
  finish(end, validPrefix);
}
