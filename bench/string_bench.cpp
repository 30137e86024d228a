// The string family against its nearest peers in the same run: appending to a
// VText (exact block growth, one resize per character) against std::u16string,
// the tolerant collation against ICU's collator at secondary strength (case
// ignored), and the tolerant search against a case-folding std::search.
#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <string>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/UnicodeUtilities.h"

namespace {

// The framework stays up for the whole program.
struct Framework {
  // No host callback is passed, unlike the spelling benchmark, which must answer requests.
  Framework() { InitFramework(nullptr, 0); }
  ~Framework() { TermFramework(); }
};
// At namespace scope, so the framework starts before main and ends after it; no benchmark has to
// start it.
Framework gFramework;

std::u16string Sample(size_t n) {
  std::u16string s;
  // Positions divisible by 7 get an accented letter, the others follow the alphabet by index:
  // Sample(8) is é b c d e f g é.
  for (size_t i = 0; i < n; ++i) s.push_back(char16_t(i % 7 == 0 ? u'\u00E9' : u'a' + i % 26));
  return s;
}

void BM_VTextAppendUniChar(benchmark::State& state) {
  const SInt32 n = SInt32(state.range(0));
  for (auto _ : state) {
    // A fresh text in each pass, so growth from empty is measured every time.
    VText t;
    for (SInt32 i = 0; i < n; ++i) t.AppendUniChar(UniChar('a' + i % 26));
    benchmark::DoNotOptimize(t.GetLength());
  }
}
BENCHMARK(BM_VTextAppendUniChar)->Arg(64)->Arg(4096);

void BM_U16StringPushBack(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  for (auto _ : state) {
    std::u16string s;
    for (size_t i = 0; i < n; ++i) s.push_back(char16_t('a' + i % 26));
    benchmark::DoNotOptimize(s.size());
  }
}
BENCHMARK(BM_U16StringPushBack)->Arg(64)->Arg(4096);

void BM_CompareStringsTolerant(benchmark::State& state) {
  std::u16string a = Sample(size_t(state.range(0))), b = a;
  // The strings differ only in their last character (p against Z at length 16), so a comparison
  // has to get through the equal part first. back() needs a length of at least 1.
  b.back() = u'Z';
  VText ta, tb;
  ta.FromUniText(reinterpret_cast<const UniChar*>(a.data()), 0, SInt32(a.size()), nullptr);
  tb.FromUniText(reinterpret_cast<const UniChar*>(b.data()), 0, SInt32(b.size()), nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(ta.CompareStrings(tb, false));
}
BENCHMARK(BM_CompareStringsTolerant)->Arg(16)->Arg(1024);

void BM_IcuCollatorSecondary(benchmark::State& state) {
  std::u16string a = Sample(size_t(state.range(0))), b = a;
  b.back() = u'Z';
  UErrorCode err = U_ZERO_ERROR;
  // Opened once outside the loop, so only the comparisons are timed.
  UCollator* coll = ucol_open("en_US", &err);
  // Secondary strength still tells accents apart but ignores case.
  ucol_setStrength(coll, UCOL_SECONDARY);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ucol_strcoll(coll, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                     reinterpret_cast<const UChar*>(b.data()), int32_t(b.size())));
  ucol_close(coll);
}
BENCHMARK(BM_IcuCollatorSecondary)->Arg(16)->Arg(1024);

void BM_FindTolerant(benchmark::State& state) {
  std::u16string hay = Sample(size_t(state.range(0)));
  // The sole match lies at the very end, and in the other case than the pattern, so an exact
  // search would miss it. At length 256 it begins at offset 256 of 262 characters.
  hay += u"NEEDLE";
  VText text;
  text.FromUniText(reinterpret_cast<const UniChar*>(hay.data()), 0, SInt32(hay.size()), nullptr);
  VStr<15> needle("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.Find(needle, 1, false));
}
BENCHMARK(BM_FindTolerant)->Arg(256)->Arg(4096);

void BM_CaseFoldingSearch(benchmark::State& state) {
  std::u16string hay = Sample(size_t(state.range(0)));
  hay += u"NEEDLE";
  const std::u16string needle = u"needle";
  for (auto _ : state) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                          [](char16_t x, char16_t y) {
                            // Both characters are folded at each comparison, diacritics first and
                            // then case, so N and n meet. Nothing is folded ahead of time, and
                            // that cost is part of the measurement.
                            return UnicodeUpperCase(UnicodeStripDiacritics(x)) ==
                                   UnicodeUpperCase(UnicodeStripDiacritics(y));
                          });
    benchmark::DoNotOptimize(it);
  }
}
BENCHMARK(BM_CaseFoldingSearch)->Arg(256)->Arg(4096);

}  // namespace
