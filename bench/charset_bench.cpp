// The Mac Roman and Windows text conversions (MAC ROMAN TO WINDOWS and
// WINDOWS TO MAC ROMAN) against glibc's iconv between MACINTOSH and CP1252
// in the same run, on 32,000-byte texts (the longest a text command takes)
// made only of characters both sets hold, without carriage returns or the
// ellipsis, so both sides produce the same bytes. Ours convert into a
// separate buffer and in place; iconv converts into a separate buffer with
// a descriptor opened once. Speeds are in bytes of input per second.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "language/commands/CharacterSetCommands.h"

namespace {

using Bytes = std::vector<UInt8>;
constexpr size_t kTextBytes = 32000;

// One byte through iconv; false when the other set lacks it.
bool Shared(UInt8 mac) {
  iconv_t cd = iconv_open("CP1252", "MACINTOSH");
  char in = char(mac);
  char out[8];
  char* inp = &in;
  char* outp = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 7;
  iconv_close(cd);
  return ok;
}

// Mostly plain letters and spaces, one byte in four from 128 up: a text in a
// Western language with its accents.
Bytes MacText() {
  Bytes high;
  for (int b = 128; b < 256; ++b)
    if (b != 201 && Shared(UInt8(b))) high.push_back(UInt8(b));
  const char plain[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.,";
  std::mt19937 random(463);
  Bytes text(kTextBytes);
  for (UInt8& b : text)
    b = random() % 4 == 0 ? high[random() % high.size()]
                          : UInt8(plain[random() % (sizeof plain - 1)]);
  return text;
}

Bytes ToWindows(const Bytes& mac) {
  Bytes out(mac.size() * 3);
  out.resize(
      size_t(language::commands::MacToWindowsText(mac.data(), out.data(), SInt32(mac.size()))));
  return out;
}

void Ours(benchmark::State& state, bool toWindows, bool inPlace) {
  const Bytes mac = MacText();
  const Bytes source = toWindows ? mac : ToWindows(mac);
  Bytes buffer(source.size() * 3);
  for (auto _ : state) {
    const UInt8* from = source.data();
    if (inPlace) {
      std::memcpy(buffer.data(), source.data(), source.size());
      from = buffer.data();
    }
    const SInt32 n =
        toWindows
            ? language::commands::MacToWindowsText(from, buffer.data(), SInt32(source.size()))
            : language::commands::WindowsToMacText(from, buffer.data(), SInt32(source.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(source.size()));
}

void Iconv(benchmark::State& state, bool toWindows) {
  const Bytes mac = MacText();
  const Bytes source = toWindows ? mac : ToWindows(mac);
  iconv_t cd = toWindows ? iconv_open("CP1252", "MACINTOSH") : iconv_open("MACINTOSH", "CP1252");
  if (cd == iconv_t(-1)) {
    state.SkipWithError("iconv has no MACINTOSH or CP1252");
    return;
  }
  Bytes buffer(source.size() * 3);
  for (auto _ : state) {
    char* in = reinterpret_cast<char*>(const_cast<UInt8*>(source.data()));
    char* out = reinterpret_cast<char*>(buffer.data());
    size_t inLeft = source.size();
    size_t outLeft = buffer.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1)) {
      state.SkipWithError("iconv refused the text");
      break;
    }
    benchmark::DoNotOptimize(outLeft);
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetBytesProcessed(SInt64(state.iterations()) * SInt64(source.size()));
}

void BM_MacToWindows_Ours(benchmark::State& state) { Ours(state, true, false); }
void BM_MacToWindows_OursInPlace(benchmark::State& state) { Ours(state, true, true); }
void BM_MacToWindows_Iconv(benchmark::State& state) { Iconv(state, true); }
void BM_WindowsToMac_Ours(benchmark::State& state) { Ours(state, false, false); }
void BM_WindowsToMac_OursInPlace(benchmark::State& state) { Ours(state, false, true); }
void BM_WindowsToMac_Iconv(benchmark::State& state) { Iconv(state, false); }

BENCHMARK(BM_MacToWindows_Ours);
BENCHMARK(BM_MacToWindows_OursInPlace);
BENCHMARK(BM_MacToWindows_Iconv);
BENCHMARK(BM_WindowsToMac_Ours);
BENCHMARK(BM_WindowsToMac_OursInPlace);
BENCHMARK(BM_WindowsToMac_Iconv);

}  // namespace
