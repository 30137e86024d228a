// The text commands' editing on texts of the language's longest length
// (32,000 characters) against SQLite's text functions in the same run:
// POSITION (15) against instr(), REPLACE TEXT (233) against replace(),
// SUBSTRING (12) against substr() and INSERT TEXT (231) against substr() ||
// ? || substr(). Ours search by the database's sort order (case and accents
// folded); SQLite's compare bytes, so the patterns are chosen to meet the
// same occurrences on both sides. SQLite runs in memory, one prepared
// statement per case with the texts bound, and answers a new text as ours
// do.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "language/commands/TextCommands.h"

namespace {

using language::commands::InsertIntoText;
using language::commands::PositionInText;
using language::commands::ReplaceInText;
using language::commands::SubstringOfText;

constexpr size_t kTextLength = 32000;
constexpr const char* kNeedle = "Needle";  // every 500 characters
constexpr const char* kLast = "TheEnd";    // only at the end

// Letters from a fixed generator with the needle every 500 characters and
// the last word at the end: 32,000 characters.
const std::string& Sample() {
  static const std::string text = [] {
    std::string s;
    UInt32 seed = 12345;
    while (s.size() < kTextLength - 6) {
      if (s.size() % 500 == 499) s += kNeedle;
      seed = seed * 1103515245u + 12345u;
      s.push_back(char('a' + (seed >> 16) % 26));
    }
    s.resize(kTextLength - 6);
    return s + kLast;
  }();
  return text;
}

sqlite3* Database() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: cannot open an in-memory database\n");
      std::exit(1);
    }
    return d;
  }();
  return db;
}

// One statement, prepared once; each run binds the texts and steps it.
class Statement {
 public:
  explicit Statement(const char* sql) {
    if (sqlite3_prepare_v2(Database(), sql, -1, &st_, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite prepare: %s in %s\n", sqlite3_errmsg(Database()), sql);
      std::exit(1);
    }
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Text(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_STATIC);
  }
  void Int(int i, int n) { sqlite3_bind_int(st_, i, n); }
  // Steps the statement; the result's size (a text's bytes, an integer's value).
  long Step() {
    long answer = -1;
    if (sqlite3_step(st_) == SQLITE_ROW)
      answer = sqlite3_column_type(st_, 0) == SQLITE_INTEGER ? long(sqlite3_column_int64(st_, 0))
                                                             : long(sqlite3_column_bytes(st_, 0));
    sqlite3_reset(st_);
    return answer;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// The size of a result kept from the optimizer. (Assigning inside
// DoNotOptimize lets GCC's "+r,m" constraint lose the value at -O3.)
size_t Kept(const std::string& result) {
  benchmark::DoNotOptimize(result.data());
  return result.size();
}

void Expect(bool ok, benchmark::State& state, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// --- 15 against instr(): the last word, found at the end.

void BM_Position15(benchmark::State& state) {
  const std::string& text = Sample();
  const std::string find = "theend";  // by the sort order: TheEnd
  SInt32 at = 0;
  for (auto _ : state) {
    at = PositionInText(find, text);
    benchmark::DoNotOptimize(at);
  }
  Expect(at == SInt32(kTextLength) - 5, state, "POSITION missed the end");
}
BENCHMARK(BM_Position15);

void BM_SqliteInstr(benchmark::State& state) {
  const std::string& text = Sample();
  const std::string find = kLast;
  Statement st("SELECT instr(?1, ?2)");
  long at = 0;
  for (auto _ : state) {
    st.Text(1, text);
    st.Text(2, find);
    at = st.Step();
    benchmark::DoNotOptimize(at);
  }
  Expect(at == long(kTextLength) - 5, state, "instr missed the end");
}
BENCHMARK(BM_SqliteInstr);

// --- 233 against replace(): every needle (63 of them) replaced.

void BM_Replace233(benchmark::State& state) {
  const std::string& text = Sample();
  size_t size = 0;
  for (auto _ : state) size = Kept(ReplaceInText(text, "needle", "pin"));
  Expect(size < kTextLength, state, "REPLACE TEXT replaced nothing");
}
BENCHMARK(BM_Replace233);

void BM_SqliteReplace(benchmark::State& state) {
  const std::string& text = Sample();
  const std::string find = kNeedle, replacement = "pin";
  Statement st("SELECT replace(?1, ?2, ?3)");
  long size = 0;
  for (auto _ : state) {
    st.Text(1, text);
    st.Text(2, find);
    st.Text(3, replacement);
    size = st.Step();
    benchmark::DoNotOptimize(size);
  }
  Expect(size > 0 && size < long(kTextLength), state, "replace replaced nothing");
}
BENCHMARK(BM_SqliteReplace);

// --- 12 against substr(): 20,000 characters from the 1,000th.

void BM_Substring12(benchmark::State& state) {
  const std::string& text = Sample();
  size_t size = 0;
  for (auto _ : state) size = Kept(SubstringOfText(text, 1000, 20000));
  Expect(size == 20000, state, "SUBSTRING");
}
BENCHMARK(BM_Substring12);

void BM_SqliteSubstr(benchmark::State& state) {
  const std::string& text = Sample();
  Statement st("SELECT substr(?1, 1000, 20000)");
  long size = 0;
  for (auto _ : state) {
    st.Text(1, text);
    size = st.Step();
    benchmark::DoNotOptimize(size);
  }
  Expect(size == 20000, state, "substr");
}
BENCHMARK(BM_SqliteSubstr);

// --- 231 against substr() || ? || substr(): 999 characters into the middle
// of 31,000 (the result stays under the limit, where 231 refuses).

void BM_Insert231(benchmark::State& state) {
  const std::string text = Sample().substr(0, 31000);
  const std::string insert(999, 'x');
  size_t size = 0;
  for (auto _ : state) size = Kept(InsertIntoText(text, insert, 15000));
  Expect(size == 31999, state, "INSERT TEXT");
}
BENCHMARK(BM_Insert231);

void BM_SqliteInsert(benchmark::State& state) {
  const std::string text = Sample().substr(0, 31000);
  const std::string insert(999, 'x');
  Statement st("SELECT substr(?1, 1, ?3 - 1) || ?2 || substr(?1, ?3)");
  long size = 0;
  for (auto _ : state) {
    st.Text(1, text);
    st.Text(2, insert);
    st.Int(3, 15000);
    size = st.Step();
    benchmark::DoNotOptimize(size);
  }
  Expect(size == 31999, state, "substr || ? || substr");
}
BENCHMARK(BM_SqliteInsert);

}  // namespace
