// Spell checking: FindNextMisspelling over a text of 100,000 correct
// English words with no dialog (the checker's chunks, the bundle's word
// finding and Mac Roman conversion, Hunspell's lookups), against the peer:
// Hunspell's spell called on the same words, the library alone. The
// target: the check within 1.3 times the peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <hunspell/hunspell.hxx>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VFolder.h"
#include "framework/ui/controls/spelling/VNLSAPISpellChecker.h"
#include "framework/ui/controls/spelling/VNLSAPISpellState.h"
#include "platform/Files.h"
#include "platform/Resources.h"

namespace {

// Every rate below is per this many words: both benchmarks report iterations times kWords as
// items, so items per second reads as words checked per second on either side.
constexpr int kWords = 100000;
const char* const kVocabulary[] = {
    "the",   "quick",  "brown",  "fox",     "jumps",   "over",   "lazy",    "dog",
    "table", "record", "field",  "server",  "client",  "method", "form",    "window",
    "order", "number", "people", "country", "garden",  "summer", "winter",  "morning",
    "house", "water",  "letter", "between", "because", "little", "another", "question",
};

// Appends to *words without clearing it, so pass an empty vector. The list holds the bare words in
// text order; separators go only into the returned text.
std::string MakeText(std::vector<std::string>* words) {
  std::string text;
  for (int i = 0; i < kWords; ++i) {
    // With 32 vocabulary entries and a step of 7, which shares no factor with 32, each block of 32
    // words uses every entry once. The i / 32 term shifts each block: word 0 is entry 0, word 1 is
    // entry 7, and word 32 is 225 % 32, entry 1.
    const std::string w = kVocabulary[(i * 7 + i / 32) % std::size(kVocabulary)];
    words->push_back(w);
    text += w;
    text += (i % 12 == 11) ? ". " : " ";
  }
  return text;
}

// The owner: the text in chunks of at most 32,000 bytes, each ending after
// a sentence, as the text frame hands them out.
class BenchOwner : public VNLSAPISpellCheckerCom {
 public:
  // Keeps a reference, not a copy, so the string must outlive the owner.
  explicit BenchOwner(const std::string& text) : text_(text) {}
  bool ReplaceRange(const VString&, SInt32, SInt32) override { return false; }
  void SelectRange(SInt32, SInt32) override {}
  void GetCheckRange(SInt32* start, SInt32* end) override {
    *start = 0;
    *end = SInt32(text_.size());
  }
  void GetTextRange(SInt32 start, SInt32 end, VString& out) override {
    SInt32 n = std::min<SInt32>(end - start, 32000);
    if (n < end - start) {
      // A match may begin at start + n - 2 at the latest, so both of its characters lie inside the
      // 32,000 bytes. With start 0 and the last such match at 31,950, n becomes 31,952 and the
      // next chunk can open on a new sentence. A match before start is rejected and the plain cut
      // at 32,000 stays.
      const size_t dot = text_.rfind(". ", size_t(start + n - 2));
      if (dot != std::string::npos && SInt32(dot) >= start) n = SInt32(dot) + 2 - start;
    }
    out.FromBlock(text_.data() + start, 0, n, kCharSetMacRoman, nullptr);
  }

 private:
  const std::string& text_;
};

std::string gExtensions;  // colon path
std::string gStructure;

void BenchHost(SInt32 selector, HostParamBlock* block) {
  block->error = 0;
  // A selector and its negative get the same answer.
  switch (selector < 0 ? -selector : selector) {
    case 551: block->handleOrPtr = new VFolder(gExtensions); break;
    case 411:
      block->text[0] = UInt8(gStructure.size());
      std::memcpy(block->text + 1, gStructure.data(), gStructure.size());
      break;
    case 565:
      // The slot longs[2] is passed in as the first argument and again by address as the last, so
      // it can carry a request value in and an answer out.
      block->handleOrPtr = AnswerSpellStateRequest(block->longs[2], &block->longs[0],
                                                   &block->longs[1], &block->longs[2]);
      break;
    case 93: break;
    default: block->error = -1;
  }
}

bool StartSpelling() {
  // Set only when every step has succeeded; after a failure the next call goes through the whole
  // sequence again.
  static bool started = false;
  if (started) return true;
  if (InitFramework(&BenchHost, 0) != noErr) return false;
  if (platform::OpenResFileAtPath(Q7_RESOURCE_FILE, fsRdPerm) <= 0) return false;
  // BenchHost answers from gExtensions and gStructure, so both are filled before the language is
  // set. This one is the folder that encloses the spelling folder.
  gExtensions =
      platform::ColonPathFromPosix(std::filesystem::path(Q7_SPELL_FOLDER).parent_path().string());
  const std::string scratch = std::filesystem::temp_directory_path() / "q7spellbench";
  std::filesystem::create_directories(scratch);
  gStructure = platform::ColonPathFromPosix(scratch) + ":Bench.Q7S";
  started = SetSpellLanguage(0x10000);
  return started;
}

void BM_FindNextMisspelling(benchmark::State& state) {
  std::vector<std::string> words;
  const std::string text = MakeText(&words);
  if (!StartSpelling()) {
    state.SkipWithError("the spelling bundle did not load");
    return;
  }
  for (auto _ : state) {
    // Owner, checker and session are made anew in each pass, so their setup is part of the
    // measured time.
    auto* owner = new BenchOwner(text);
    VNLSAPISpellChecker checker(owner);
    // Drops the benchmark's own reference. The checker goes on using the owner, so this order
    // relies on the checker holding a reference itself.
    owner->Release();
    if (!checker.BeginSession()) {
      state.SkipWithError("no spelling session");
      return;
    }
    int stops = 0;
    while (checker.FindNextMisspelling()) {
      ++stops;
      checker.SkipWord();
    }
    checker.EndSession(true);
    if (stops != 0) state.SkipWithError("the text has misspellings");
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_FindNextMisspelling)->Unit(benchmark::kMillisecond);

void BM_HunspellSpell(benchmark::State& state) {
  std::vector<std::string> words;
  (void)MakeText(&words);
  const std::string pair = std::string(Q7_SPELL_FOLDER) + "/Hunspell/en_US";
  // Built before the loop, so loading the dictionary is not timed.
  Hunspell hunspell((pair + ".aff").c_str(), (pair + ".dic").c_str());
  for (auto _ : state) {
    int wrong = 0;
    for (const std::string& w : words) wrong += hunspell.spell(w) ? 0 : 1;
    if (wrong != 0) state.SkipWithError("the text has misspellings");
  }
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_HunspellSpell)->Unit(benchmark::kMillisecond);

}  // namespace
