// Source format of the language pack (see LanguagePack.h for what it
// becomes). All files are plain ASCII; a byte above 127 is written \xNN in a
// quoted text, which also takes \" \\ \t \n and \r. "#" starts a comment
// outside quotes.
//
// commands.txt: one line per command number 0-971, in any order:
//   number  name  signature  result  theme  flags...
// name is a quoted text or "-" (no name); signature "-" or a parenthesised
// list; result one of the result words; theme a number of themes.txt or "-";
// flags any of tip, inline, none.
//
// themes.txt: one line per theme, numbered from 1 in order: number "name".
#include "tools/pack/LanguagePack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "language/core/SafeTipCommands.h"

namespace pack {

namespace {

constexpr ResType MakeType(const char (&s)[5]) {
  return ResType(UInt32(UInt8(s[0])) << 24 | UInt32(UInt8(s[1])) << 16 | UInt32(UInt8(s[2])) << 8 |
                 UInt32(UInt8(s[3])));
}
constexpr ResType kStringListType = MakeType("STR#");
constexpr ResType kSyntaxType = MakeType("SYNT");
constexpr ResType kThemeBytesType = MakeType("FON#");

constexpr SInt16 kCommandNamesList = 8;
constexpr SInt16 kThemeNamesList = 4;
constexpr SInt16 kThemeBytesId = 4;

const char* const kKindWords[] = {
    "num",      "real",      "str",  "text",  "date",     "bool",    "time",  "ptr",
    "any",      "val",       "var",  "field", "varfield", "tableof", "table", "param",
    "fieldref", "varfield$", "var$", "star",  "gt",       "lt",      "ge",    "le",
    "ne",       "and",       "or",   "eq",    "pm",       "dir",     "code"};

const char* const kResultWords[] = {"-",    "num",  "real", "long", "text", "date",
                                    "time", "bool", "ptr",  "pict", "blob", "any"};

// Numbers whose name begins with "@": printable in the debug log, never
// tokenized, in no theme. The no-effect commands and those nothing defines.
const int kAtNamedCommands[] = {211, 311, 318, 495, 648, 649, 656,
                                696, 714, 782, 805, 806, 871, 908};

// The system variables a command may not be named like.
const char* const kSystemVariables[] = {"OK", "ERROR", "DOCUMENT", "FLDdelimit", "RECdelimit"};

// The array commands shown as array type names.
const int kArrayCommands[] = {218, 219, 220, 221, 222, 223, 224, 279, 280};

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// ---------------------------------------------------------------------------
// Reading lines

// A cursor over one line of a source file, reporting faults at its column.
class LineReader {
 public:
  LineReader(const std::string& file, int line, std::string_view text,
             std::vector<Diagnostic>* diagnostics)
      : file_(file), line_(line), text_(text), diagnostics_(diagnostics) {}

  bool Fail(const std::string& message) { return FailAt(pos_, message); }
  bool FailAt(size_t offset, const std::string& message) {
    diagnostics_->push_back({file_, line_, int(offset) + 1, message});
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ >= text_.size() || text_[pos_] == '#';
  }
  size_t Position() const { return pos_; }
  char PeekChar() {
    SkipSpace();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // A run of characters up to the next space.
  std::string Word() {
    SkipSpace();
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != '#')
      ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  bool Number(int* value, int low, int high) {
    SkipSpace();
    size_t start = pos_;
    long v = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      v = v * 10 + (text_[pos_] - '0');
      if (v > 1000000) break;
      ++pos_;
    }
    if (pos_ == start) return Fail("expected a number");
    if (v < low || v > high)
      return FailAt(start, "number out of range (" + std::to_string(low) + " to " +
                               std::to_string(high) + ")");
    *value = int(v);
    return true;
  }

  // A quoted text; the bytes it stands for.
  bool Quoted(std::string* out) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a quoted text");
    const size_t start = pos_++;
    out->clear();
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_];
      if (c != '\\') {
        if (static_cast<unsigned char>(c) > 127 || static_cast<unsigned char>(c) < 32)
          return Fail("write bytes outside printable ASCII as \\xNN");
        out->push_back(c);
        ++pos_;
        continue;
      }
      if (pos_ + 1 >= text_.size()) break;
      char e = text_[pos_ + 1];
      switch (e) {
        case '"':
        case '\\': out->push_back(e); break;
        case 't': out->push_back('\t'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 'x': {
          if (pos_ + 3 >= text_.size() ||
              !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 2])) ||
              !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 3])))
            return Fail("\\x needs two hex digits");
          out->push_back(char(std::stoi(std::string(text_.substr(pos_ + 2, 2)), nullptr, 16)));
          pos_ += 2;
          break;
        }
        default: return Fail(std::string("unknown escape \\") + e);
      }
      pos_ += 2;
    }
    if (pos_ >= text_.size()) return FailAt(start, "quoted text not closed on its line");
    ++pos_;
    return true;
  }

  // A parenthesised run up to its matching ")", taken whole.
  bool Parenthesised(std::string* out) {
    SkipSpace();
    size_t start = pos_;
    int depth = 0;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) {
        *out = std::string(text_.substr(start, pos_ - start));
        return true;
      }
    }
    return FailAt(start, "signature not closed on its line");
  }

 private:
  const std::string& file_;
  int line_;
  std::string_view text_;
  std::vector<Diagnostic>* diagnostics_;
  size_t pos_ = 0;
};

// Calls fn(lineNumber, lineText) for each line that holds more than a
// comment.
template <typename Fn>
void ForEachLine(const std::string& text, Fn fn) {
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] != '#') fn(number, line);
    at = end + 1;
  }
}

// ---------------------------------------------------------------------------
// Signatures

struct SigToken {
  enum Kind { kWord, kPunct, kEnd } kind = kEnd;
  std::string text;
  size_t offset = 0;
};

bool TokenizeSignature(std::string_view s, std::vector<SigToken>* out, std::string* error,
                       size_t* errorOffset) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$'))
        ++i;
      out->push_back({SigToken::kWord, std::string(s.substr(start, i - start)), start});
    } else if (s.substr(i, 3) == "...") {
      out->push_back({SigToken::kPunct, "...", i});
      i += 3;
    } else if (std::string_view("()[]{};|+").find(c) != std::string_view::npos) {
      out->push_back({SigToken::kPunct, std::string(1, c), i});
      ++i;
    } else {
      *error = std::string("unexpected character '") + c + "'";
      *errorOffset = i;
      return false;
    }
  }
  out->push_back({SigToken::kEnd, "", s.size()});
  return true;
}

// One argument position of a signature.
struct Position {
  enum Form { kSingle, kAlternatives, kRepeat, kLoop, kGroup, kObject } form = kSingle;
  bool optional = false;
  std::vector<int> kinds;
};

class SignatureParser {
 public:
  SignatureParser(std::vector<SigToken> tokens) : tokens_(std::move(tokens)) {}

  bool Parse(std::vector<Position>* positions) {
    if (!Punct("(")) return Fail("expected '(' or '-'");
    int depth = 0;
    std::vector<bool> bracketHolds;  // per open "[": whether a position is inside
    bool needSeparator = false;
    bool afterSeparator = false;
    bool trailingSeen = false;
    for (;;) {
      const SigToken& t = tokens_[at_];
      if (t.kind == SigToken::kEnd) return Fail("signature not closed");
      if (t.text == ")") {
        if (depth != 0) return Fail("'[' not closed");
        if (positions->empty()) return Fail("an empty list is written -");
        if (afterSeparator) return Fail("expected an argument after ';'");
        ++at_;
        break;
      }
      if (t.text == "[") {
        ++depth;
        bracketHolds.push_back(false);
        ++at_;
        continue;
      }
      if (t.text == "]") {
        if (depth == 0) return Fail("']' without '['");
        if (!bracketHolds.back()) return Fail("nothing between '[' and ']'");
        if (afterSeparator) return Fail("expected an argument after ';'");
        bracketHolds.pop_back();
        --depth;
        ++at_;
        continue;
      }
      if (t.text == ";") {
        if (!needSeparator) return Fail("';' without an argument before it");
        needSeparator = false;
        afterSeparator = true;
        ++at_;
        continue;
      }
      if (needSeparator) return Fail("expected ';' between arguments");
      if (trailingSeen) return Fail("a repeated argument or loop must come last");
      Position p;
      const size_t positionAt = at_;
      if (!ParsePosition(&p)) return false;
      p.optional = depth > 0;
      if (p.form == Position::kGroup && p.optional) {
        at_ = positionAt;
        return Fail("a group taken one or more times cannot be optional");
      }
      trailingSeen =
          p.form == Position::kRepeat || p.form == Position::kLoop || p.form == Position::kGroup;
      for (size_t i = 0; i < bracketHolds.size(); ++i) bracketHolds[i] = true;
      positions->push_back(std::move(p));
      needSeparator = true;
      afterSeparator = false;
    }
    if (tokens_[at_].kind != SigToken::kEnd) return Fail("text after the closing ')'");
    return true;
  }

  const std::string& error() const { return error_; }
  size_t errorOffset() const { return errorOffset_; }

 private:
  bool Fail(const std::string& message) {
    if (error_.empty()) {
      error_ = message;
      errorOffset_ = tokens_[at_].offset;
    }
    return false;
  }
  bool Punct(const char* p) {
    if (tokens_[at_].kind == SigToken::kPunct && tokens_[at_].text == p) {
      ++at_;
      return true;
    }
    return false;
  }
  bool IsPunct(const char* p) const {
    return tokens_[at_].kind == SigToken::kPunct && tokens_[at_].text == p;
  }

  // A kind word and its optional label.
  bool Atom(int* kind) {
    const SigToken& t = tokens_[at_];
    if (t.kind != SigToken::kWord) return Fail("expected a kind word");
    *kind = KindOfWord(t.text);
    if (*kind == 0) return Fail("unknown kind word '" + t.text + "'");
    ++at_;
    if (tokens_[at_].kind == SigToken::kWord) ++at_;  // the documentation label
    return true;
  }

  bool ParsePosition(Position* p) {
    if (Punct("{")) {
      int kind = 0;
      if (!Atom(&kind)) return false;
      p->kinds.push_back(kind);
      std::string joiner;
      while (IsPunct("|") || IsPunct(";")) {
        if (joiner.empty()) joiner = tokens_[at_].text;
        if (tokens_[at_].text != joiner) return Fail("a loop mixes '|' and ';'");
        ++at_;
        if (!Atom(&kind)) return false;
        p->kinds.push_back(kind);
      }
      if (!Punct("}")) return Fail("expected '}'");
      if (IsPunct("...")) {
        if (joiner == ";") return Fail("a group of several arguments loops with '+'");
        ++at_;
        p->form = Position::kLoop;
      } else if (IsPunct("+")) {
        if (joiner != ";") return Fail("a group taken with '+' needs two arguments or more");
        ++at_;
        p->form = Position::kGroup;
      } else {
        return Fail("expected '...' or '+' after '}'");
      }
      for (int k : p->kinds)
        if (k == 31) return Fail("code cannot be looped");
      return true;
    }
    if (tokens_[at_].kind == SigToken::kWord && tokens_[at_].text == "obj") {
      ++at_;
      if (tokens_[at_].kind == SigToken::kWord) ++at_;
      p->form = Position::kObject;
      return true;
    }
    int kind = 0;
    if (!Atom(&kind)) return false;
    p->kinds.push_back(kind);
    while (IsPunct("|")) {
      if (kind == 31) return Fail("code must be the last alternative");
      ++at_;
      if (!Atom(&kind)) return false;
      p->kinds.push_back(kind);
    }
    if (p->kinds.size() > 1) p->form = Position::kAlternatives;
    if (Punct("...")) {
      if (p->kinds.size() > 1) return Fail("alternatives repeat as {a | b}...");
      p->form = Position::kRepeat;
    }
    if (p->form == Position::kRepeat && p->kinds[0] == 31) return Fail("code cannot repeat");
    return true;
  }

  std::vector<SigToken> tokens_;
  size_t at_ = 0;
  std::string error_;
  size_t errorOffset_ = 0;
};

UInt8 SeparatorFor(int kind) { return kind >= 1 && kind <= 30 ? 1 : 0; }

SyntaxEntry Required(int kind, int next) {
  return {UInt8(kind), -1, 0, 0, SeparatorFor(kind), SInt16(next), -1};
}
SyntaxEntry Optional(int kind, int next) {
  return {UInt8(kind), -1, 1, 2, SeparatorFor(kind), -1, SInt16(next)};
}
SyntaxEntry Alternative(int kind, int next) {
  return {UInt8(kind), -1, 1, 3, SeparatorFor(kind), -1, SInt16(next)};
}

int EntryCount(const Position& p) {
  switch (p.form) {
    case Position::kSingle:
    case Position::kAlternatives:
    case Position::kRepeat: return int(p.kinds.size());
    case Position::kLoop: return int(p.kinds.size()) + 1;
    case Position::kGroup: return int(p.kinds.size()) + 1;
    case Position::kObject: return 3;
  }
  return 0;
}

}  // namespace

std::string FormatDiagnostic(const Diagnostic& d) {
  std::string out = d.file;
  if (d.line > 0) {
    out += ":" + std::to_string(d.line);
    if (d.column > 0) out += ":" + std::to_string(d.column);
  }
  return out + ": " + d.message;
}

std::string_view KindWord(int kind) {
  return kind >= 1 && kind <= 31 ? std::string_view(kKindWords[kind - 1]) : std::string_view();
}

int KindOfWord(std::string_view word) {
  for (int k = 1; k <= 31; ++k)
    if (word == kKindWords[k - 1]) return k;
  return 0;
}

bool ExpandSignature(std::string_view signature, std::vector<SyntaxEntry>* entries,
                     std::string* error, size_t* errorOffset) {
  entries->clear();
  size_t first = signature.find_first_not_of(" \t");
  if (first != std::string_view::npos && signature.substr(first) == "-") return true;
  std::vector<SigToken> tokens;
  if (!TokenizeSignature(signature, &tokens, error, errorOffset)) return false;
  SignatureParser parser(std::move(tokens));
  std::vector<Position> positions;
  if (!parser.Parse(&positions)) {
    *error = parser.error();
    *errorOffset = parser.errorOffset();
    return false;
  }
  const bool allOptional =
      std::all_of(positions.begin(), positions.end(), [](const Position& p) { return p.optional; });
  if (allOptional) entries->push_back({0, 2, 0, 0, 0, -1, -1});
  std::vector<int> starts;
  int at = int(entries->size()) + 1;
  for (const Position& p : positions) {
    starts.push_back(at);
    at += EntryCount(p);
  }
  for (size_t i = 0; i < positions.size(); ++i) {
    const Position& p = positions[i];
    const int start = starts[i];
    const int next = i + 1 < positions.size() ? starts[i + 1] : -1;
    const std::vector<int>& k = p.kinds;
    switch (p.form) {
      case Position::kSingle:
      case Position::kAlternatives:
        for (size_t j = 0; j + 1 < k.size(); ++j) entries->push_back(Alternative(k[j], next));
        entries->push_back(p.optional ? Optional(k.back(), next) : Required(k.back(), next));
        break;
      case Position::kRepeat:
        entries->push_back({UInt8(k[0]), -1, 1, 1, SeparatorFor(k[0]), -1, -1});
        break;
      case Position::kLoop:
        for (int kind : k) entries->push_back(Alternative(kind, start));
        entries->push_back(Optional(k.back(), -1));
        break;
      case Position::kGroup: {
        entries->push_back(Alternative(k[0], start + 2));
        entries->push_back(Optional(k[0], -1));
        for (size_t j = 1; j < k.size(); ++j) {
          const int target = j + 1 < k.size() ? start + 1 + int(j) + 1 : start;
          entries->push_back(Required(k[j], target));
        }
        break;
      }
      case Position::kObject:
        entries->push_back(Alternative(20, start + 2));
        entries->push_back(p.optional ? Optional(13, next) : Required(13, next));
        entries->push_back(Required(10, next));
        break;
    }
  }
  std::string check;
  if (!CheckSyntaxEntries(*entries, &check)) {
    *error = "expands into a faulty syntax: " + check;
    *errorOffset = 0;
    return false;
  }
  return true;
}

bool CheckSyntaxEntries(const std::vector<SyntaxEntry>& entries, std::string* error) {
  const int n = int(entries.size());
  if (n > 2000) {
    *error = "too many entries";
    return false;
  }
  auto targetOk = [n](int t) { return t == -1 || (t >= 1 && t <= n + 1); };
  for (int e = 1; e <= n; ++e) {
    const SyntaxEntry& s = entries[size_t(e - 1)];
    const std::string at = "entry " + std::to_string(e) + ": ";
    if (s.kind > 31) {
      *error = at + "kind " + std::to_string(s.kind) + " is not 0 to 31";
      return false;
    }
    if (s.mode > 3) {
      *error = at + "mode " + std::to_string(s.mode) + " is not 0 to 3";
      return false;
    }
    if (s.alternative > 1) {
      *error = at + "the alternative flag is not 0 or 1";
      return false;
    }
    if (!targetOk(s.mismatch) || !targetOk(s.nextA) || !targetOk(s.nextB)) {
      *error = at + "an entry it goes to is outside -1 and 1 to N + 1";
      return false;
    }
    // Where a mismatch leads: it must lie ahead (or end the walk), so a walk
    // only returns to an earlier entry after an argument was taken.
    int onMismatch = -1;
    if (s.mismatch != -1) {
      onMismatch = s.mismatch;
    } else if (s.alternative) {
      onMismatch = s.mode == 3 ? e + 1 : s.mode == 2 ? s.nextB : s.nextA;
    } else {
      onMismatch = s.mode == 3 ? e + 1 : s.mode == 1 ? s.nextB : s.mode == 2 ? s.nextA : -1;
    }
    if (onMismatch != -1 && onMismatch <= e) {
      *error = at + "a mismatch goes back to entry " + std::to_string(onMismatch);
      return false;
    }
    if (e == 1 && s.kind == 0 && s.mismatch != 2 && n > 1) {
      *error = at + "a first entry of kind 0 must go to entry 2";
      return false;
    }
  }
  return true;
}

std::string EncodeSyntaxDescription(const std::vector<SyntaxEntry>& entries) {
  std::string out;
  auto word = [&out](int v) {
    out.push_back(char(UInt16(v) >> 8));
    out.push_back(char(UInt16(v) & 0xFF));
  };
  word(int(entries.size()));
  word(0);
  for (const SyntaxEntry& s : entries) {
    out.push_back(char(s.kind));
    out.push_back(0);
    word(s.mismatch);
    out.push_back(char(s.alternative));
    out.push_back(char(s.mode));
    out.push_back(char(s.separator));
    out.push_back(0);
    word(s.nextA);
    word(s.nextB);
  }
  return out;
}

bool SignatureOfEntries(const std::vector<SyntaxEntry>& entries, std::string* signature) {
  (void)entries;
  (void)signature;
  return false;
}

bool ParseCommandsFile(const std::string& file, const std::string& text,
                       std::vector<CommandLine>* commands, std::vector<Diagnostic>* diagnostics) {
  const size_t before = diagnostics->size();
  commands->assign(kLastCommand + 1, CommandLine{});
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    LineReader r(file, lineNumber, line, diagnostics);
    CommandLine c;
    c.line = lineNumber;
    if (!r.Number(&c.number, 0, kLastCommand)) return;
    r.SkipSpace();
    c.nameColumn = int(r.Position()) + 1;
    if (r.PeekChar() == '-') {
      r.Word();
    } else {
      if (!r.Quoted(&c.name)) return;
      c.hasName = true;
    }
    r.SkipSpace();
    c.signatureColumn = int(r.Position()) + 1;
    if (r.PeekChar() == '(') {
      if (!r.Parenthesised(&c.signature)) return;
    } else {
      const size_t at = r.Position();
      c.signature = r.Word();
      if (c.signature != "-") {
        r.FailAt(at, "expected a signature: '-' or a list in parentheses");
        return;
      }
    }
    const size_t resultAt = (r.SkipSpace(), r.Position());
    c.result = r.Word();
    if (std::find(std::begin(kResultWords), std::end(kResultWords), c.result) ==
        std::end(kResultWords)) {
      r.FailAt(resultAt, "unknown result word '" + c.result + "'");
      return;
    }
    if (r.AtEnd()) {
      r.Fail("expected a theme number or '-'");
      return;
    }
    if (r.PeekChar() == '-') {
      r.Word();
    } else if (!r.Number(&c.theme, 1, 255)) {
      return;
    }
    r.SkipSpace();
    c.flagsColumn = int(r.Position()) + 1;
    while (!r.AtEnd()) {
      const size_t at = r.Position();
      std::string words = r.Word();
      std::stringstream split(words);
      std::string flag;
      while (std::getline(split, flag, ',')) {
        if (flag == "tip") {
          c.tip = true;
        } else if (flag == "inline") {
          c.inlineCommand = true;
        } else if (flag == "none") {
          c.noRoutine = true;
        } else if (!flag.empty()) {
          r.FailAt(at, "unknown flag '" + flag + "'");
          return;
        }
      }
    }
    CommandLine& slot = (*commands)[size_t(c.number)];
    if (slot.number >= 0) {
      r.FailAt(0, "command " + std::to_string(c.number) + " is given again (first on line " +
                      std::to_string(slot.line) + ")");
      return;
    }
    slot = std::move(c);
  });
  for (int n = 0; n <= kLastCommand; ++n)
    if ((*commands)[size_t(n)].number < 0)
      diagnostics->push_back({file, 0, 0, "no line for command " + std::to_string(n)});
  return diagnostics->size() == before;
}

bool ParseThemesFile(const std::string& file, const std::string& text,
                     std::vector<std::string>* themes, std::vector<Diagnostic>* diagnostics) {
  const size_t before = diagnostics->size();
  themes->clear();
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    LineReader r(file, lineNumber, line, diagnostics);
    int number = 0;
    if (!r.Number(&number, 1, 255)) return;
    if (number != int(themes->size()) + 1) {
      r.FailAt(0, "expected theme " + std::to_string(themes->size() + 1));
      return;
    }
    std::string name;
    if (!r.Quoted(&name)) return;
    if (name.empty() || name.size() > 255) {
      r.FailAt(0, "a theme name has 1 to 255 characters");
      return;
    }
    if (!r.AtEnd()) {
      r.Fail("text after the theme name");
      return;
    }
    themes->push_back(std::move(name));
  });
  return diagnostics->size() == before;
}

namespace {

// Spelling of a command name: letters, digits (never first) and single
// spaces; an "@" may lead (names the tokenizer never finds).
std::string NameSpellingFault(const std::string& name) {
  std::string_view s(name);
  if (!s.empty() && s[0] == '@') s.remove_prefix(1);
  if (s.empty()) return "a name needs a letter";
  if (name.size() > kMaxNameLength) return "a name has at most 31 characters";
  if (std::isdigit(static_cast<unsigned char>(s[0]))) return "a name cannot begin with a digit";
  if (s.front() == ' ' || s.back() == ' ') return "a name cannot begin or end with a space";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ') {
      if (s[i + 1] == ' ') return "a name takes single spaces";
    } else if (!std::isalnum(static_cast<unsigned char>(c))) {
      return std::string("'") + c + "' cannot be part of a name";
    }
  }
  return {};
}

void PutWord(std::string* out, UInt16 v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v & 0xFF));
}
void PutLong(std::string* out, UInt32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 0xFF));
}

std::string StringList(const std::vector<std::string>& items) {
  std::string out;
  PutWord(&out, UInt16(items.size()));
  for (const std::string& s : items) {
    out.push_back(char(std::min<size_t>(s.size(), 255)));
    out.append(s, 0, 255);
  }
  return out;
}

struct CompileState {
  std::vector<CommandLine> commands;
  std::vector<std::string> themes;
  std::vector<Diagnostic>* diagnostics;
  std::set<std::string> reservedWords;  // folded: keywords, constants, system variables
};

void CheckCommands(const std::string& file, CompileState* st) {
  std::vector<Diagnostic>& d = *st->diagnostics;
  std::map<std::string, int> seen;
  std::vector<int> themeCounts(st->themes.size() + 1, 0);
  for (const CommandLine& c : st->commands) {
    if (c.number < 0) continue;
    auto fail = [&](int column, const std::string& message) {
      d.push_back({file, c.line, column, "command " + std::to_string(c.number) + ": " + message});
    };
    const bool atNamed = std::find(std::begin(kAtNamedCommands), std::end(kAtNamedCommands),
                                   c.number) != std::end(kAtNamedCommands);
    if (c.number == 0 && c.hasName) fail(c.nameColumn, "number 0 has no name");
    if (c.hasName) {
      const std::string fault = NameSpellingFault(c.name);
      if (!fault.empty()) fail(c.nameColumn, fault);
      if (atNamed != (c.name[0] == '@'))
        fail(c.nameColumn, atNamed ? "a command without effect is named \"@...\""
                                   : "only commands without effect are named \"@...\"");
      const std::string folded = FoldCase(c.name);
      auto [it, fresh] = seen.emplace(folded, c.number);
      if (!fresh)
        fail(c.nameColumn, "the name is command " + std::to_string(it->second) + "'s already");
      if (st->reservedWords.count(folded))
        fail(c.nameColumn, "the name is a keyword, constant or system variable");
    } else if (atNamed) {
      fail(c.nameColumn, "a command without effect is named \"@...\"");
    }
    if (c.noRoutine == c.hasName)
      fail(c.nameColumn, c.noRoutine ? "a command without routine (none) has no name"
                                     : "a command without a name has the flag none");
    if (c.tip != language::IsSafeTipCommand(SInt16(c.number)))
      fail(c.flagsColumn, c.tip ? "tip is only for the commands a tip may evaluate"
                                : "a command a tip may evaluate has the flag tip");
    if (c.theme > int(st->themes.size())) {
      fail(0, "theme " + std::to_string(c.theme) + " is not in the themes file");
    } else if (c.theme != 0) {
      if (!c.hasName || c.name[0] == '@')
        fail(0, "a command without a name or named \"@...\" is in no theme");
      if (++themeCounts[size_t(c.theme)] == kMaxCommandsPerTheme + 1)
        fail(0, "theme " + std::to_string(c.theme) + " has more than 50 commands");
    }
    if (!c.hasName && c.signature != "-")
      fail(c.signatureColumn, "a command without a routine has the signature -");
  }
  for (int n : kArrayCommands) {
    const CommandLine& c = st->commands[size_t(n)];
    if (c.number >= 0 &&
        (!c.hasName || c.name.size() < 6 || c.name.compare(c.name.size() - 6, 6, " ARRAY") != 0))
      d.push_back({file, c.line, c.nameColumn,
                   "command " + std::to_string(n) + " is named as its array type (\"... ARRAY\")"});
  }
}

}  // namespace

bool CompilePack(const PackFiles& files, std::vector<Resource>* resources,
                 std::vector<Diagnostic>* diagnostics) {
  const size_t before = diagnostics->size();
  CompileState st;
  st.diagnostics = diagnostics;
  for (const char* v : kSystemVariables) st.reservedWords.insert(FoldCase(v));

  auto themesFile = files.find("themes.txt");
  if (themesFile == files.end())
    diagnostics->push_back({"themes.txt", 0, 0, "missing"});
  else
    ParseThemesFile(themesFile->first, themesFile->second, &st.themes, diagnostics);

  auto commandsFile = files.find("commands.txt");
  if (commandsFile == files.end()) {
    diagnostics->push_back({"commands.txt", 0, 0, "missing"});
    return false;
  }
  const std::string& cfile = commandsFile->first;
  ParseCommandsFile(cfile, commandsFile->second, &st.commands, diagnostics);
  CheckCommands(cfile, &st);

  // Command names, one item per command 1-971.
  std::vector<std::string> names;
  for (int n = 1; n <= kLastCommand; ++n) names.push_back(st.commands[size_t(n)].name);
  resources->push_back({kStringListType, kCommandNamesList, "Command names", StringList(names)});

  // The syntax: an offset per command, then the descriptions in order.
  std::string syntax(kSyntaxOffsetTableSize, '\0');
  for (int n = 0; n <= kLastCommand; ++n) {
    const CommandLine& c = st.commands[size_t(n)];
    std::vector<SyntaxEntry> entries;
    std::string error;
    size_t offset = 0;
    if (c.number >= 0 && !ExpandSignature(c.signature, &entries, &error, &offset))
      diagnostics->push_back({cfile, c.line, c.signatureColumn + int(offset), error});
    std::string place;
    PutLong(&place, UInt32(syntax.size()));
    syntax.replace(size_t(n) * 4, 4, place);
    syntax += EncodeSyntaxDescription(entries);
  }
  resources->push_back({kSyntaxType, 0, "Command syntax", syntax});

  std::string themeBytes;
  for (int n = 1; n <= kLastCommand; ++n) themeBytes.push_back(char(st.commands[size_t(n)].theme));
  resources->push_back({kThemeBytesType, kThemeBytesId, "Command themes", themeBytes});
  resources->push_back({kStringListType, kThemeNamesList, "Themes", StringList(st.themes)});
  return diagnostics->size() == before;
}

bool DecompilePack(const std::vector<Resource>& resources, PackFiles* files, std::string* error) {
  (void)resources;
  (void)files;
  *error = "not yet";
  return false;
}

bool CanonicalPack(const PackFiles& files, PackFiles* canonical,
                   std::vector<Diagnostic>* diagnostics) {
  (void)files;
  (void)canonical;
  diagnostics->push_back({"", 0, 0, "not yet"});
  return false;
}

bool ReadPackFolder(const std::string& folder, PackFiles* files, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = folder + ": not a folder";
    return false;
  }
  for (const char* sub : {"", "constants", "messages"}) {
    const fs::path dir = fs::path(folder) / sub;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      if (!in) {
        *error = entry.path().string() + ": cannot read";
        return false;
      }
      const std::string rel = *sub ? std::string(sub) + "/" + entry.path().filename().string()
                                   : entry.path().filename().string();
      (*files)[rel] = text.str();
    }
  }
  return true;
}

bool WritePackFolder(const std::string& folder, const PackFiles& files, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& [rel, text] : files) {
    const fs::path path = fs::path(folder) / rel;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
      *error = path.string() + ": cannot write";
      return false;
    }
  }
  return true;
}

}  // namespace pack
