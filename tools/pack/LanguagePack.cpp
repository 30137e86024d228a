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

// Packs four characters into a type with the first one in the highest byte: "STR#" gives
// 0x53545223. The parameter is an array of exactly 5 chars, the four and the closing zero, so a
// literal of another length does not compile.
constexpr ResType MakeType(const char (&s)[5]) {
  return ResType(UInt32(UInt8(s[0])) << 24 | UInt32(UInt8(s[1])) << 16 | UInt32(UInt8(s[2])) << 8 |
                 UInt32(UInt8(s[3])));
}
constexpr ResType kStringListType = MakeType("STR#");
constexpr ResType kSyntaxType = MakeType("SYNT");
constexpr ResType kThemeBytesType = MakeType("FON#");

// These two lists are built from commands.txt and themes.txt, so their numbers appear in neither
// kListFiles nor kMessageLists. The theme bytes share the number 4 with the theme names but are
// told apart by their type.
constexpr SInt16 kCommandNamesList = 8;
constexpr SInt16 kThemeNamesList = 4;
constexpr SInt16 kThemeBytesId = 4;

// The position in this table plus 1 is the kind number stored in a syntax entry: "num" is 1, "val"
// 10, "varfield" 13, "star" 20 and "code" 31. The numbers 10, 13, 20 and 31 are written out in the
// code below, so inserting or moving a word changes the meaning of that code and of every encoded
// syntax.
const char* const kKindWords[] = {
    "num",      "real",      "str",  "text",  "date",     "bool",    "time",  "ptr",
    "any",      "val",       "var",  "field", "varfield", "tableof", "table", "param",
    "fieldref", "varfield$", "var$", "star",  "gt",       "lt",      "ge",    "le",
    "ne",       "and",       "or",   "eq",    "pm",       "dir",     "code"};

const char* const kResultWords[] = {"-",    "num",  "real", "long", "text", "date",
                                    "time", "bool", "ptr",  "pict", "blob", "any"};

// Numbers whose name begins with "@": printable in the debug log, never
// tokenized, in no theme. The no-effect commands and those nothing defines.
// 782 does nothing when it runs too, but it is written in methods: the SOAP
// server reads a method's prototype from its SOAP DECLARATION lines.
const int kAtNamedCommands[] = {211, 311, 318, 495, 648, 649, 656, 696, 714, 805, 806, 871, 908};

// The system variables a command may not be named like.
const char* const kSystemVariables[] = {"OK", "ERROR", "DOCUMENT", "FLDdelimit", "RECdelimit"};

// The array commands shown as array type names.
const int kArrayCommands[] = {218, 219, 220, 221, 222, 223, 224, 279, 280};
// Runs parallel to kArrayCommands: entry i is the name that command kArrayCommands[i] must have,
// so 218 is STRING ARRAY and 280 POINTER ARRAY. CheckCommands takes the count from the command
// table alone, so both must be extended together.
const char* const kArrayNames[] = {"STRING ARRAY",  "REAL ARRAY",    "INTEGER ARRAY",
                                   "LONGINT ARRAY", "TEXT ARRAY",    "BOOLEAN ARRAY",
                                   "DATE ARRAY",    "PICTURE ARRAY", "POINTER ARRAY"};

// Names are compared in this folded form wherever two of them could clash. The cast to unsigned
// char is needed because toupper is undefined for the negative values that a plain char can hold
// for bytes above 127.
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
  // The reader keeps a reference to the file name and a view of the line, not copies, so it must
  // not outlive either. The parsers below make a new one inside each call for a line.
  LineReader(const std::string& file, int line, std::string_view text,
             std::vector<Diagnostic>* diagnostics)
      : file_(file), line_(line), text_(text), diagnostics_(diagnostics) {}

  // Both forms return false, so a caller can report and give up in one statement. Offsets count
  // from 0 and columns from 1: a fault at the first character is reported in column 1.
  bool Fail(const std::string& message) { return FailAt(pos_, message); }
  bool FailAt(size_t offset, const std::string& message) {
    diagnostics_->push_back({file_, line_, int(offset) + 1, message});
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // Moves past blanks before it looks, so a comment after the last field counts as the end of the
  // line. A "#" inside quotes is not met here, because Quoted has already consumed it.
  bool AtEnd() {
    SkipSpace();
    return pos_ >= text_.size() || text_[pos_] == '#';
  }
  size_t Position() const { return pos_; }
  // Gives a zero character at the end of the line, which equals none of the characters the callers
  // test for, so they need no length check of their own.
  char PeekChar() {
    SkipSpace();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // A run of characters up to the next space.
  std::string Word() {
    SkipSpace();
    size_t start = pos_;
    // A "#" ends the word as well as a blank does: "tip#note" gives "tip" and leaves the rest as a
    // comment. At the end of the line the word is empty, and the caller has to reject that itself
    // if it needs one.
    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != '#')
      ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // Reads plain digits without a sign and writes the value only when it lies between low and high.
  // The character after the digits is not looked at, so the next field may follow without a blank.
  bool Number(int* value, int low, int high) {
    SkipSpace();
    size_t start = pos_;
    long v = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      v = v * 10 + (text_[pos_] - '0');
      // Stops a long run of digits before it can overflow. With 1234567890 the value passes the
      // limit at 1234567 and the loop ends there; the range check then rejects it, since every
      // caller's upper bound lies well below a million.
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
    // The place of the opening quote is kept so that a text left open is reported where it begins
    // and not at the end of the line.
    const size_t start = pos_++;
    out->clear();
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_];
      if (c != '\\') {
        // A control character is refused as well as a high byte, so a tab inside a text has to be
        // written \t and cannot be mistaken for the blanks between fields.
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
          // Both digits must still be on the line before they are looked at; the test on the
          // length comes first, so the two reads after it stay inside the text.
          if (pos_ + 3 >= text_.size() ||
              !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 2])) ||
              !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 3])))
            return Fail("\\x needs two hex digits");
          out->push_back(char(std::stoi(std::string(text_.substr(pos_ + 2, 2)), nullptr, 16)));
          // Skips the two digits only. The step after the switch skips the backslash and the
          // letter, as for the other escapes, so \x41 moves on by four characters and adds the
          // single byte 0x41.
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
      // The cursor moves on with the read, so when the matching ")" is found it already stands
      // behind it and the copied text includes both parentheses. Only the nesting is checked here;
      // what lies between is left to the signature parser, which can report it more exactly.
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
  // Lines that are skipped are counted too, so the numbers agree with an editor's. The line is
  // passed on with its leading blanks, which keeps the columns right. It is a view into the text
  // and holds only as long as the text does.
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline is taken as well; at then moves past the end of the text and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    // Drops the carriage return of a file with CR LF line ends, which would otherwise become part
    // of the last word of each line.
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
  // The list of tokens closes with one kEnd token. The parser steps forward only after matching a
  // word or a punctuation mark, so it never passes that token and can read tokens_[at_] without a
  // bounds check. The offset counts from the start of the signature and is added to the
  // signature's column in a diagnostic.
  enum Kind { kWord, kPunct, kEnd } kind = kEnd;
  std::string text;
  size_t offset = 0;
};

// Splits a signature into words and punctuation. A "$" may stand inside a word but not begin one,
// which is what "varfield$" and "var$" need. Three dots make one token, and a single dot is an
// unexpected character. Tokens are appended to out, so the caller passes an empty list.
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
  // The forms as they are written: kSingle "num", kAlternatives "num | str", kRepeat "num...",
  // kLoop "{num | str}...", kGroup "{num; str}+" and kObject "obj". An object leaves kinds empty,
  // since its three entries are fixed in ExpandPositions.
  enum Form { kSingle, kAlternatives, kRepeat, kLoop, kGroup, kObject } form = kSingle;
  bool optional = false;
  std::vector<int> kinds;
};

class SignatureParser {
 public:
  SignatureParser(std::vector<SigToken> tokens) : tokens_(std::move(tokens)) {}

  // Walks the tokens once and keeps a few flags in place of a grammar. For "(num [; str])" it
  // reads num and then needs a separator; "[" raises the depth, ";" clears the need, and str
  // becomes optional because the depth is 1. The ";" may stand before or after the "[", but not
  // directly before a "]" or the closing ")".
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
        // "[]" is refused, and so are brackets that hold nothing but a ";", since neither makes a
        // position.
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
      // The entries of a repeat, loop or group lead nowhere but back into themselves or to the end
      // of the walk, so an argument after them could not be reached.
      if (trailingSeen) return Fail("a repeated argument or loop must come last");
      Position p;
      const size_t positionAt = at_;
      if (!ParsePosition(&p)) return false;
      // Any depth of brackets makes a position optional in the same way; the nesting itself is not
      // kept.
      p.optional = depth > 0;
      if (p.form == Position::kGroup && p.optional) {
        // The position has been consumed by now. Going back to its first token makes Fail report
        // the "{" and not the token after the "+".
        at_ = positionAt;
        return Fail("a group taken one or more times cannot be optional");
      }
      trailingSeen =
          p.form == Position::kRepeat || p.form == Position::kLoop || p.form == Position::kGroup;
      // Marks all open brackets and not just the innermost: in "([[num]])" the outer pair holds a
      // position too and must not be reported as empty.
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
    // Keeps the first message only. A failure deep in Atom is closest to the cause, and its offset
    // is that of the token the parser stood on at that moment.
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
    // Any word directly after a kind is taken as its label, even one that is a kind word itself:
    // in "num str" the str is a label and the position has the single kind num. Two kinds need a
    // "|" or ";" between them.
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
        // The first joiner decides for the whole brace: "|" makes a loop and ";" a group, and the
        // mark after the "}" has to agree. A brace with a single kind has no joiner; it may be
        // looped with "...", but "+" refuses it.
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
    // "obj" has no kind number of its own, so it must be caught before Atom, which would report it
    // as an unknown kind word.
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
      // Tested when another "|" follows, so "num | code" passes while "code | num" is refused.
      if (kind == 31) return Fail("code must be the last alternative");
      ++at_;
      if (!Atom(&kind)) return false;
      p->kinds.push_back(kind);
    }
    if (p->kinds.size() > 1) p->form = Position::kAlternatives;
    // "num | str..." could mean a repeat of str or of both, so alternatives have to be put in
    // braces to repeat.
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

// Gives 1 for the kinds 1 to 30 and 0 for kind 0, the head of an optional list, and for 31, code.
UInt8 SeparatorFor(int kind) { return kind >= 1 && kind <= 30 ? 1 : 0; }

// The values stand in the order kind, mismatch, alternative, mode, separator, nextA, nextB, as
// PositionsOfEntries and CheckSyntaxEntries read them. A required entry names its successor in
// nextA; a mismatch has no other entry to go to.
SyntaxEntry Required(int kind, int next) {
  return {UInt8(kind), -1, 0, 0, SeparatorFor(kind), SInt16(next), -1};
}
// The successor is in nextB, and a mismatch goes there as well: an optional argument that is not
// present leaves the walk at the position after it.
SyntaxEntry Optional(int kind, int next) {
  return {UInt8(kind), -1, 1, 2, SeparatorFor(kind), -1, SInt16(next)};
}
// Mode 3 sends a mismatch to the entry right behind this one, so alternatives must be stored side
// by side, followed by the entry that closes them. nextB is where the walk goes on after a match.
SyntaxEntry Alternative(int kind, int next) {
  return {UInt8(kind), -1, 1, 3, SeparatorFor(kind), -1, SInt16(next)};
}

// Must agree with the number of entries ExpandPositions pushes for each form, because the entry
// numbers that positions point to are worked out from it beforehand. A loop of two kinds takes 3
// entries: the two alternatives and the one that ends it.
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

// Leaves out what is 0, so a fault of a whole file reads "file: message" and one with a place
// "file:12:7: message". A column is printed only together with a line.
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

// 0 means no such word. It can serve as that because the kinds with a word begin at 1, kind 0
// being the head entry that cannot be written in a signature.
int KindOfWord(std::string_view word) {
  for (int k = 1; k <= 31; ++k)
    if (word == kKindWords[k - 1]) return k;
  return 0;
}

namespace {

// Parses a signature into its positions ("-" gives none).
bool ParsePositions(std::string_view signature, std::vector<Position>* positions,
                    std::string* error, size_t* errorOffset) {
  // Clears the list first, so "-" leaves it empty, which the expansion and the printing both take
  // as a command without arguments. After a failure it may hold the positions read before the
  // fault and must not be used.
  positions->clear();
  size_t first = signature.find_first_not_of(" \t");
  if (first != std::string_view::npos && signature.substr(first) == "-") return true;
  std::vector<SigToken> tokens;
  if (!TokenizeSignature(signature, &tokens, error, errorOffset)) return false;
  SignatureParser parser(std::move(tokens));
  if (!parser.Parse(positions)) {
    *error = parser.error();
    *errorOffset = parser.errorOffset();
    return false;
  }
  return true;
}

void ExpandPositions(const std::vector<Position>& positions, std::vector<SyntaxEntry>* entries) {
  entries->clear();
  if (positions.empty()) return;
  const bool allOptional =
      std::all_of(positions.begin(), positions.end(), [](const Position& p) { return p.optional; });
  // A list whose positions are all optional begins with an entry of kind 0 whose mismatch leads to
  // entry 2. "([num])" thus becomes two entries, the head and the optional num, while "(num)" is
  // one.
  if (allOptional) entries->push_back({0, 2, 0, 0, 0, -1, -1});
  std::vector<int> starts;
  // Entries are numbered from 1. The first pass fixes where each position starts, so the second
  // can point ahead to entries that are not pushed yet. For "(num | str; date)" the starts are 1
  // and 3.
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
        // All kinds but the last are alternatives, and the last one decides whether the argument
        // may be missing. "(num | str; date)" gives an alternative num going to 3, a required str
        // going to 3 and a required date ending with -1.
        for (size_t j = 0; j + 1 < k.size(); ++j) entries->push_back(Alternative(k[j], next));
        entries->push_back(p.optional ? Optional(k.back(), next) : Required(k.back(), next));
        break;
      case Position::kRepeat:
        entries->push_back({UInt8(k[0]), -1, 1, 1, SeparatorFor(k[0]), -1, -1});
        break;
      case Position::kLoop:
        // Each kind leads back to the first entry of the loop. The last kind is then stored once
        // more as an optional entry that ends the walk: "{num | str}..." is num to 1, str to 1 and
        // an optional str to -1. Without it a mismatch of the last alternative would have no entry
        // to fall to.
        for (int kind : k) entries->push_back(Alternative(kind, start));
        entries->push_back(Optional(k.back(), -1));
        break;
      case Position::kGroup: {
        // For "{num; str; date}+" at entry 1: num goes to 3 on a match and to 2 on a mismatch,
        // entry 2 is the optional num that ends the walk, entry 3 requires str and goes to 4, and
        // entry 4 requires date and goes back to 1. A round once begun must therefore be
        // completed.
        entries->push_back(Alternative(k[0], start + 2));
        entries->push_back(Optional(k[0], -1));
        for (size_t j = 1; j < k.size(); ++j) {
          const int target = j + 1 < k.size() ? start + 1 + int(j) + 1 : start;
          entries->push_back(Required(k[j], target));
        }
        break;
      }
      case Position::kObject:
        // An object is either a star followed by a value or a varfield alone. The star skips the
        // middle entry and goes to the value at start + 2; the varfield and the value both lead to
        // the next position. Whether the position is optional shows only in the middle entry.
        entries->push_back(Alternative(20, start + 2));
        entries->push_back(p.optional ? Optional(13, next) : Required(13, next));
        entries->push_back(Required(10, next));
        break;
    }
  }
}

// The signature text of positions, in canonical form: no labels, each
// optional position bracketed on its own.
std::string PrintPositions(std::vector<Position> positions) {
  if (positions.empty()) return "-";
  // A loop or repeat takes no argument or more either way; it is bracketed
  // only where that gives the list its head entry.
  const bool allOptional =
      std::all_of(positions.begin(), positions.end(), [](const Position& p) { return p.optional; });
  // The positions come in by value because their optional flags are changed here for printing.
  for (Position& p : positions)
    if (p.form == Position::kLoop || p.form == Position::kRepeat) p.optional = allOptional;
  std::string out = "(";
  for (size_t i = 0; i < positions.size(); ++i) {
    const Position& p = positions[i];
    std::string body;
    auto kinds = [&p](const char* joiner) {
      std::string k;
      for (size_t j = 0; j < p.kinds.size(); ++j) {
        if (j) k += joiner;
        k += KindWord(p.kinds[j]);
      }
      return k;
    };
    switch (p.form) {
      case Position::kSingle:
      case Position::kAlternatives: body = kinds(" | "); break;
      case Position::kRepeat: body = kinds("") + "..."; break;
      case Position::kLoop: body = "{" + kinds(" | ") + "}..."; break;
      case Position::kGroup: body = "{" + kinds("; ") + "}+"; break;
      case Position::kObject: body = "obj"; break;
    }
    // The separator goes inside the bracket of every position but the first: a required num and an
    // optional str print as "(num [; str])", two optional ones as "([num] [; str])".
    if (p.optional)
      out += (i == 0 ? "[" : " [; ") + body + "]";
    else
      out += (i == 0 ? "" : "; ") + body;
  }
  return out + ")";
}

// Recognises the positions that expand into the entries; false when the
// entries follow none of the patterns.
bool PositionsOfEntries(const std::vector<SyntaxEntry>& entries, std::vector<Position>* out) {
  // Works backwards from the entries by trying the patterns of ExpandPositions in turn, the
  // narrower ones first. The tests for each pattern may be loose, because at the end the positions
  // are expanded again and must give exactly the same entries.
  out->clear();
  const int n = int(entries.size());
  if (n == 0) return true;
  auto at = [&entries](int e) -> const SyntaxEntry& { return entries[size_t(e - 1)]; };
  int e = 1;
  bool headed = false;
  if (at(1).kind == 0 && at(1).mismatch == 2) {
    headed = true;
    e = 2;
  }
  auto isRequired = [](const SyntaxEntry& s) { return s.alternative == 0 && s.mode == 0; };
  auto isOptional = [](const SyntaxEntry& s) {
    return s.alternative == 1 && s.mode == 2 && s.nextA == -1;
  };
  auto isAlternative = [](const SyntaxEntry& s) {
    return s.alternative == 1 && s.mode == 3 && s.nextA == -1;
  };
  while (e <= n) {
    const SyntaxEntry& s = at(e);
    Position p;
    // Only the head entry, stepped over above, carries a mismatch target of its own; any other
    // entry with one was not made from a signature.
    if (s.mismatch != -1) return false;
    // Where the entry after this one leads, read from nextB if it is optional and from nextA if
    // not. In an object the varfield and the value lead to the same place. In "(star | varfield;
    // val)" the kinds are the same, but the varfield leads to the value at e + 2, so that case is
    // left to the alternatives below.
    const int own = e + 1 <= n ? (isOptional(at(e + 1)) ? at(e + 1).nextB : at(e + 1).nextA) : 0;
    if (s.kind == 20 && isAlternative(s) && s.nextB == e + 2 && e + 2 <= n &&
        at(e + 1).kind == 13 && at(e + 2).kind == 10 && isRequired(at(e + 2)) && own != e + 2 &&
        at(e + 2).nextA == own) {
      p.form = Position::kObject;
      p.optional = isOptional(at(e + 1));
      e += 3;
    } else if (s.alternative == 1 && s.mode == 1 && s.nextA == -1 && s.nextB == -1) {
      p.form = Position::kRepeat;
      p.kinds.push_back(s.kind);
      e += 1;
    } else if (isAlternative(s) && s.nextB == e) {
      // A loop of alternatives: each goes back to the first; a terminal
      // ends it.
      p.form = Position::kLoop;
      int f = e;
      while (f <= n && isAlternative(at(f)) && at(f).nextB == e) p.kinds.push_back(at(f++).kind);
      // The run of alternatives must be closed by the optional entry that ends the walk; reaching
      // the end of the list without it is a failure.
      if (f > n || !isOptional(at(f)) || at(f).nextB != -1) return false;
      e = f + 1;
    } else if (isAlternative(s) && s.nextB == e + 2 && e + 2 <= n && isOptional(at(e + 1)) &&
               at(e + 1).nextB == -1 && at(e + 1).kind == s.kind && isRequired(at(e + 2))) {
      p.form = Position::kGroup;
      p.kinds.push_back(s.kind);
      // Entry e + 1 only ends the walk, so the second argument of the group is at e + 2. The group
      // is complete at the entry that leads back to e.
      int f = e + 2;
      while (f <= n && isRequired(at(f))) {
        p.kinds.push_back(at(f).kind);
        if (at(f++).nextA == e) break;
      }
      e = f;
    } else {
      while (e <= n && isAlternative(at(e))) p.kinds.push_back(at(e++).kind);
      // Alternatives need a required or optional entry behind them to close the position; a list
      // that stops in the middle of a run has none.
      if (e > n) return false;
      if (!isRequired(at(e)) && !isOptional(at(e))) return false;
      p.optional = isOptional(at(e));
      p.kinds.push_back(at(e++).kind);
      p.form = p.kinds.size() > 1 ? Position::kAlternatives : Position::kSingle;
    }
    out->push_back(std::move(p));
  }
  // A loop or repeat expands into the same entries whether it is bracketed or not, so the entries
  // cannot tell. Only the head entry does: with it the whole list must be optional.
  if (headed)
    for (Position& p : *out)
      if (p.form == Position::kLoop || p.form == Position::kRepeat) p.optional = true;
  // Only a list of optional positions has the head entry.
  const bool allOptional =
      std::all_of(out->begin(), out->end(), [](const Position& p) { return p.optional; });
  if (allOptional != headed) return false;
  std::vector<SyntaxEntry> again;
  ExpandPositions(*out, &again);
  // The final proof that the positions stand for these entries and no others. Any pattern that
  // matched too freely above fails here.
  return again == entries;
}

}  // namespace

bool ExpandSignature(std::string_view signature, std::vector<SyntaxEntry>* entries,
                     std::string* error, size_t* errorOffset) {
  std::vector<Position> positions;
  entries->clear();
  if (!ParsePositions(signature, &positions, error, errorOffset)) return false;
  ExpandPositions(positions, entries);
  // The expansion is checked as well as the text, so a fault in the patterns is found here and not
  // when a command is read. Such a fault belongs to no single token, so it is reported at the
  // start of the signature.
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
  // -1 ends the walk, and N + 1, one past the last entry, is accepted as a target too.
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
      // A mismatch target of the entry's own comes before everything else. Without one the mode
      // decides: mode 3 falls to the next entry; mode 2 uses nextB for an alternative and nextA
      // otherwise, and mode 1 the other way round. A required entry has none and gives -1.
      onMismatch = s.mismatch;
    } else if (s.alternative) {
      onMismatch = s.mode == 3 ? e + 1 : s.mode == 2 ? s.nextB : s.nextA;
    } else {
      onMismatch = s.mode == 3 ? e + 1 : s.mode == 1 ? s.nextB : s.mode == 2 ? s.nextA : -1;
    }
    // Equal counts as going back, since an entry that sends a mismatch to itself would be tried
    // forever. The loop "{num | str}..." passes: its mismatches go from 1 to 2 and from 2 to 3,
    // and only the matches return to 1.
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

bool SignatureOfEntries(const std::vector<SyntaxEntry>& entries, std::string* signature) {
  std::vector<Position> positions;
  // The signature is left untouched when the entries follow no pattern.
  if (!PositionsOfEntries(entries, &positions)) return false;
  *signature = PrintPositions(positions);
  return true;
}

bool ParseCommandsFile(const std::string& file, const std::string& text,
                       std::vector<CommandLine>* commands, std::vector<Diagnostic>* diagnostics) {
  const size_t before = diagnostics->size();
  // One slot per command, found by its number. A slot whose number is still negative has had no
  // valid line, which serves both the test for repeated lines and the one for missing lines below.
  commands->assign(kLastCommand + 1, CommandLine{});
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    LineReader r(file, lineNumber, line, diagnostics);
    CommandLine c;
    c.line = lineNumber;
    if (!r.Number(&c.number, 0, kLastCommand)) return;
    r.SkipSpace();
    // The columns of the name, signature and flags are kept in the command because CheckCommands
    // and the expansion of signatures report faults long after this reader is gone.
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
      // A word that is not in parentheses has to be exactly "-". Its place is kept because Word
      // has moved on by the time the fault is known.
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
    // Flags may be left out but the theme may not, so the end of the line is an error here and not
    // in the loop over the flags.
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
      // Flags may be separated by commas as well as blanks: "tip,inline" and "tip inline" set the
      // same two. Empty pieces, as from a doubled comma, are passed over.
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
    // The first line of a number wins; a later one is reported with the line of the first and then
    // dropped.
    if (slot.number >= 0) {
      r.FailAt(0, "command " + std::to_string(c.number) + " is given again (first on line " +
                      std::to_string(slot.line) + ")");
      return;
    }
    slot = std::move(c);
  });
  // A line with a fault returned before it reached its slot, so its command is also listed here as
  // having no line, next to the fault itself. These entries have no line or column.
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
    // The number must be the next one, so a theme's place in the list is always its number minus
    // 1. A rejected line adds nothing, and the lines after it are then reported as well, because
    // the same number is still expected.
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
  // Returns the fault, or an empty text for a good name. The "@" is set aside for the tests on the
  // first and last character but counts towards the length.
  std::string_view s(name);
  if (!s.empty() && s[0] == '@') s.remove_prefix(1);
  if (s.empty()) return "a name needs a letter";
  if (name.size() > kMaxNameLength) return "a name has at most 31 characters";
  if (std::isdigit(static_cast<unsigned char>(s[0]))) return "a name cannot begin with a digit";
  if (s.front() == ' ' || s.back() == ' ') return "a name cannot begin or end with a space";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ') {
      // The character after a space always exists, because a name ending in a space has been
      // refused before the loop.
      if (s[i + 1] == ' ') return "a name takes single spaces";
    } else if (!std::isalnum(static_cast<unsigned char>(c))) {
      return std::string("'") + c + "' cannot be part of a name";
    }
  }
  return {};
}

// Writes the high byte first whatever the machine's own order: 300 becomes 01 2C.
void PutWord(std::string* out, UInt16 v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v & 0xFF));
}

// The layout of a string list: the count as a word, then each text behind a byte with its length.
// The list of "AB" and an empty text is 00 02 02 41 42 00. A text is cut at 255 bytes, the most
// its length byte can tell.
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

// Checks the commands against each other and against the themes, reserved words and fixed tables.
// It needs the parsed themes and the finished set of reserved words in st, and carries on after
// each fault so that one run reports them all.
void CheckCommands(const std::string& file, CompileState* st) {
  std::vector<Diagnostic>& d = *st->diagnostics;
  std::map<std::string, int> seen;
  // One more than the number of themes, so a theme's number is its index; entry 0 stays unused.
  std::vector<int> themeCounts(st->themes.size() + 1, 0);
  for (const CommandLine& c : st->commands) {
    // A command without a valid line has been reported already and has nothing to check.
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
      // emplace leaves the first entry in place, so every later use of a name is reported against
      // the lowest command number that has it. Names differing only in case count as the same.
      auto [it, fresh] = seen.emplace(folded, c.number);
      if (!fresh)
        fail(c.nameColumn, "the name is command " + std::to_string(it->second) + "'s already");
      if (st->reservedWords.count(folded))
        fail(c.nameColumn, "the name is a keyword, constant or system variable");
    } else if (atNamed) {
      fail(c.nameColumn, "a command without effect is named \"@...\"");
    }
    // The two flags have to be opposites: a command has either a name or the flag none. Equal
    // values mean that both or neither were given.
    if (c.noRoutine == c.hasName)
      fail(c.nameColumn, c.noRoutine ? "a command without routine (none) has no name"
                                     : "a command without a name has the flag none");
    // The flag in the source must agree with the program's own list of tip commands in both
    // directions, so neither can be changed without the other.
    if (c.tip != language::IsSafeTipCommand(SInt16(c.number)))
      fail(c.flagsColumn, c.tip ? "tip is only for the commands a tip may evaluate"
                                : "a command a tip may evaluate has the flag tip");
    if (c.theme > int(st->themes.size())) {
      fail(0, "theme " + std::to_string(c.theme) + " is not in the themes file");
    } else if (c.theme != 0) {
      if (!c.hasName || c.name[0] == '@')
        fail(0, "a command without a name or named \"@...\" is in no theme");
      // Tests for the first command too many and not for all beyond the limit, so a theme with 60
      // commands gives one message and not ten.
      if (++themeCounts[size_t(c.theme)] == kMaxCommandsPerTheme + 1)
        fail(0, "theme " + std::to_string(c.theme) + " has more than 50 commands");
    }
    if (!c.hasName && c.signature != "-")
      fail(c.signatureColumn, "a command without a routine has the signature -");
  }
  for (size_t i = 0; i < std::size(kArrayCommands); ++i) {
    const CommandLine& c = st->commands[size_t(kArrayCommands[i])];
    if (c.number >= 0 && c.name != kArrayNames[i])
      d.push_back({file, c.line, c.nameColumn,
                   "command " + std::to_string(c.number) + " is named \"" + kArrayNames[i] +
                       "\", its array type"});
  }
}

// A string list as the pack's files give it.
struct ListSource {
  std::string name;
  // Keyed by item number, so gaps in the numbering are kept until ItemsOf turns the items into a
  // plain list.
  std::map<int, std::string> items;  // item number from 1 -> bytes
  std::string file;
  int line = 0;
};

struct Digraph {
  std::string sequence;
  char replacement = 0;
  int line = 0;
};

// Everything a pack's files say, before it is encoded.
struct ParsedPack {
  std::vector<CommandLine> commands;
  std::vector<std::string> themes;
  std::map<int, ListSource> lists;      // STR# lists other than 4 and 8
  std::map<int, ListSource> constants;  // 'Q7K#' lists
  std::vector<Digraph> digraphs;
  // Tells a digraphs.txt without any sequences, which still makes a table and is written back,
  // from a pack that has no such file.
  bool hasDigraphs = false;
  std::string formats;  // the ten format characters; empty without formats.txt
};

struct ListFileRule {
  const char* file;
  std::vector<int> ids;
};
// The file decides which lists it may hold. The order of the numbers is the order in which
// PrintLists writes them, so symbols.txt has 104, 404 and then 106.
const ListFileRule kListFiles[] = {{"keywords.txt", {34}},
                                   {"symbols.txt", {104, 404, 106}},
                                   {"display.txt", {22, 50, 405, 852}},
                                   {"events.txt", {483}}};
const int kMessageLists[] = {24, 29, 35, 91, 94, 142, 143, 158, 159, 164, 870};
constexpr ResType kConstantsType = MakeType("Q7K#");
constexpr ResType kDigraphsType = MakeType("w2mT");
constexpr ResType kFormatsType = MakeType("COM#");
constexpr SInt16 kDigraphsId = 128;
constexpr SInt16 kFormatsId = 8;
constexpr int kMaxDigraphs = 10;
// Constants lists from this number on are neither read from a pack's files nor written to them.
constexpr int kLowestSharedConstantsId = 15000;

std::string MessageFileName(int id) { return "messages/" + std::to_string(id) + ".txt"; }
std::string ConstantsFileName(int id) {
  char name[32];
  // Five digits with leading zeros: list 128 is constants/00128.txt. ParsePack compares a path
  // with this name, so each list has exactly one valid file name.
  std::snprintf(name, sizeof name, "constants/%05d.txt", id);
  return name;
}

// Lines "list ID "Name"" start a list; lines "N "text"" are its items.
void ParseListFile(const std::string& file, const std::string& text, const std::vector<int>& ids,
                   std::map<int, ListSource>* lists, std::vector<Diagnostic>* diagnostics) {
  // Points into the map given by the caller. Entries of a std::map stay where they are when others
  // are added, so the pointer holds while further lists are read.
  ListSource* current = nullptr;
  int lastItem = 0;
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    LineReader r(file, lineNumber, line, diagnostics);
    // A letter can only begin a "list" line, since items begin with their number; any other word
    // is refused.
    if (std::isalpha(static_cast<unsigned char>(r.PeekChar()))) {
      const std::string word = r.Word();
      if (word != "list") {
        r.FailAt(0, "expected \"list\" or an item number");
        return;
      }
      int id = 0;
      const size_t idAt = (r.SkipSpace(), r.Position());
      if (!r.Number(&id, 0, 32767)) return;
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        r.FailAt(idAt, "list " + std::to_string(id) + " does not belong in this file");
        return;
      }
      if (lists->count(id)) {
        r.FailAt(idAt, "list " + std::to_string(id) + " is given twice");
        return;
      }
      ListSource source;
      if (!r.Quoted(&source.name)) return;
      if (!r.AtEnd()) {
        r.Fail("text after the list's name");
        return;
      }
      source.file = file;
      source.line = lineNumber;
      // The list is entered only now, when its whole line has been read without a fault, and the
      // item count starts afresh with it.
      current = &(*lists)[id];
      *current = std::move(source);
      lastItem = 0;
      return;
    }
    if (!current) {
      r.FailAt(0, "an item before the first \"list\" line");
      return;
    }
    int item = 0;
    if (!r.Number(&item, 1, 32767)) return;
    // Rejects repeated numbers as well as falling ones. Gaps are allowed here; lists that may not
    // have them are checked for it later.
    if (item <= lastItem) {
      r.FailAt(0, "item numbers must increase");
      return;
    }
    std::string value;
    if (!r.Quoted(&value)) return;
    if (value.size() > 255) {
      r.Fail("an item holds at most 255 bytes");
      return;
    }
    if (!r.AtEnd()) {
      r.Fail("text after the item");
      return;
    }
    lastItem = item;
    current->items[item] = std::move(value);
  });
}

// Lines ""sequence" "replacement"".
void ParseDigraphsFile(const std::string& file, const std::string& text, ParsedPack* pack,
                       std::vector<Diagnostic>* diagnostics) {
  // Set before any line is read, so a file with only comments counts as present.
  pack->hasDigraphs = true;
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    LineReader r(file, lineNumber, line, diagnostics);
    Digraph d;
    d.line = lineNumber;
    std::string replacement;
    if (!r.Quoted(&d.sequence)) return;
    if (d.sequence.size() != 2 && d.sequence.size() != 3) {
      r.FailAt(0, "a sequence has two or three characters");
      return;
    }
    if (d.sequence[0] == '?') {
      r.FailAt(0, "a sequence cannot begin with \"?\" (\"?\" alone is an operator)");
      return;
    }
    if (!r.Quoted(&replacement)) return;
    if (replacement.size() != 1) {
      r.Fail("the replacement is one character");
      return;
    }
    if (!r.AtEnd()) {
      r.Fail("text after the replacement");
      return;
    }
    d.replacement = replacement[0];
    if (int(pack->digraphs.size()) == kMaxDigraphs) {
      r.FailAt(0, "at most 10 sequences");
      return;
    }
    pack->digraphs.push_back(std::move(d));
  });
}

// Lines "N "c"" for the bytes 0 to 9.
void ParseFormatsFile(const std::string& file, const std::string& text, ParsedPack* pack,
                      std::vector<Diagnostic>* diagnostics) {
  std::string bytes(10, '\0');
  // Kept apart from the bytes because a zero byte can be written as \x00 and would otherwise look
  // like one not given yet.
  std::vector<bool> given(10, false);
  ForEachLine(text, [&](int lineNumber, std::string_view line) {
    LineReader r(file, lineNumber, line, diagnostics);
    int index = 0;
    if (!r.Number(&index, 0, 9)) return;
    std::string c;
    if (!r.Quoted(&c)) return;
    if (c.size() != 1) {
      r.FailAt(0, "a format character is one character");
      return;
    }
    if (given[size_t(index)]) {
      r.FailAt(0, "byte " + std::to_string(index) + " is given twice");
      return;
    }
    if (index <= 2 && std::isdigit(static_cast<unsigned char>(c[0]))) {
      r.FailAt(0, "a placeholder that can be vacant is not a digit");
      return;
    }
    if (index == 7 && c[0] == '|') {
      r.FailAt(0, "the special-format prefix cannot be \"|\"");
      return;
    }
    // The ten characters must differ from each other. Only those already given are compared, so of
    // two equal ones the later line is reported.
    for (int other = 0; other < 10; ++other)
      if (given[size_t(other)] && bytes[size_t(other)] == c[0]) {
        r.FailAt(0, "byte " + std::to_string(other) + " has that character already");
        return;
      }
    given[size_t(index)] = true;
    bytes[size_t(index)] = c[0];
  });
  for (int i = 0; i < 10; ++i)
    if (!given[size_t(i)])
      diagnostics->push_back({file, 0, 0, "no line for byte " + std::to_string(i)});
  pack->formats = bytes;
}

// Checks the items of each constants list: "name:value[:kind]", names
// unique over all lists and no longer than a variable name.
void CheckConstants(ParsedPack* pack, std::set<std::string>* names,
                    std::vector<Diagnostic>* diagnostics) {
  // Kept over all lists, unlike the item count, because a constant's name must be unique in the
  // whole pack. The set in names comes in with the keywords, symbols and system variables and goes
  // out with the constants added, which CheckCommands then uses as its reserved words.
  std::map<std::string, std::string> seen;  // folded name -> where
  for (auto& [id, list] : pack->constants) {
    int expected = 1;
    for (const auto& [item, text] : list.items) {
      const std::string where = list.file + " item " + std::to_string(item);
      const std::string& file = list.file;
      const int number = item;
      auto fail = [&](const std::string& message) {
        diagnostics->push_back({file, 0, 0, "item " + std::to_string(number) + ": " + message});
      };
      if (item != expected) fail("items are numbered from 1 without gaps");
      // Goes on from the number found, so one gap is reported once: with items 1, 2, 4 and 5 only
      // 4 is at fault.
      expected = item + 1;
      const size_t colon = text.find(':');
      if (colon == std::string::npos || colon == 0) {
        fail("a constant reads name:value[:kind]");
        continue;
      }
      const std::string name = text.substr(0, colon);
      std::string value = text.substr(colon + 1);
      std::string kind;
      // The name ends at the first colon but the kind begins after the last, so a text may hold
      // colons: "Start:12:30:s" is the name Start, the value 12:30 and the kind s. A value with a
      // colon therefore needs its kind written out.
      const size_t second = value.rfind(':');
      if (second != std::string::npos) {
        kind = value.substr(second + 1);
        value.resize(second);
      }
      // The tokenizer reads a constant as it reads any name, and finds it only
      // after keywords and before variables: spelled otherwise, or named like
      // a keyword, a symbol or a system variable, it can never be typed.
      if (name.size() > kMaxNameLength) {
        fail("a constant's name has at most 31 characters");
      } else if (name[0] == '@') {
        fail("'@' cannot be part of a name");
      } else if (const std::string fault = NameSpellingFault(name); !fault.empty()) {
        fail(fault);
      }
      if (!kind.empty() &&
          (kind.size() != 1 || std::string("ilrst").find(kind) == std::string::npos))
        fail("the kind is one of i, l, r, s, t");
      // A constant without a kind is checked as an integer. The kinds s and t take any value, an
      // empty one included.
      const bool numeric = kind.empty() || kind == "i" || kind == "l" || kind == "r";
      if (numeric) {
        char* end = nullptr;
        if (value.empty()) {
          fail("a number constant needs a value");
        } else if (kind == "r") {
          std::strtod(value.c_str(), &end);
          // The conversion stops at the first character it cannot use. Unless that is the end of
          // the text, something is left over, as in "12abc".
          if (*end) fail("not a real: " + value);
        } else {
          std::strtol(value.c_str(), &end, 10);
          if (*end) fail("not an integer: " + value);
        }
      }
      auto [it, fresh] = seen.emplace(FoldCase(name), where);
      if (!fresh) fail("the name \"" + name + "\" is " + it->second + "'s already");
      // Asked only for a name new among the constants: the line below adds each one to the set, so
      // a repeated constant would otherwise be reported a second time as a keyword.
      if (fresh && names->count(FoldCase(name)))
        fail("the name \"" + name + "\" is a keyword, symbol or system variable");
      names->insert(FoldCase(name));
    }
  }
}

void CheckListItems(const ParsedPack& pack, std::vector<Diagnostic>* diagnostics) {
  // Demands the items first to last of a list and limits their length. A list that is not in the
  // pack is passed over, so only a list that is given has to be complete; an empty item counts as
  // missing.
  auto need = [&](int id, int first, int last, size_t longest) {
    auto it = pack.lists.find(id);
    if (it == pack.lists.end()) return;
    for (int i = first; i <= last; ++i) {
      auto item = it->second.items.find(i);
      if (item == it->second.items.end() || item->second.empty()) {
        // Item 13 of list 104 is the one item that may be left out without a message.
        if (!(id == 104 && i == 13))
          diagnostics->push_back(
              {it->second.file, it->second.line, 0,
               "list " + std::to_string(id) + " needs item " + std::to_string(i)});
      } else if (item->second.size() > longest) {
        diagnostics->push_back({it->second.file, it->second.line, 0,
                                "item " + std::to_string(i) + " of list " + std::to_string(id) +
                                    " has at most " + std::to_string(longest) + " characters"});
      }
    }
  };
  need(34, 1, 12, 255);
  need(104, 1, 39, 3);
  need(104, 40, 46, 255);
  need(404, 1, 8, 255);
  need(106, 3, 3, 255);
}

// Parses every file of a pack; commands.txt and themes.txt are required.
bool ParsePack(const PackFiles& files, ParsedPack* pack, std::vector<Diagnostic>* diagnostics) {
  const size_t before = diagnostics->size();
  std::set<std::string> reserved;
  for (const char* v : kSystemVariables) reserved.insert(FoldCase(v));
  for (const auto& [path, text] : files) {
    // These two wait until the end: the checks on commands need the themes and the reserved words,
    // which come from the other files, and the map hands the paths out in its own order.
    if (path == "commands.txt" || path == "themes.txt") continue;
    if (path == "digraphs.txt") {
      ParseDigraphsFile(path, text, pack, diagnostics);
      continue;
    }
    if (path == "formats.txt") {
      ParseFormatsFile(path, text, pack, diagnostics);
      continue;
    }
    bool known = false;
    for (const ListFileRule& rule : kListFiles)
      if (path == rule.file) {
        ParseListFile(path, text, rule.ids, &pack->lists, diagnostics);
        known = true;
      }
    for (int id : kMessageLists)
      if (path == MessageFileName(id)) {
        ParseListFile(path, text, {id}, &pack->lists, diagnostics);
        known = true;
      }
    if (path.rfind("constants/", 0) == 0 && path.size() == 19 && path.compare(15, 4, ".txt") == 0) {
      const int id = std::atoi(path.c_str() + 10);
      // atoi stops at the first character that is not a digit, so the name is rebuilt and
      // compared: "constants/12a45.txt" gives 12, whose name is constants/00012.txt, and is
      // refused.
      if (ConstantsFileName(id) == path && id > 0 && id < kLowestSharedConstantsId) {
        ParseListFile(path, text, {id}, &pack->constants, diagnostics);
        known = true;
      }
    }
    if (!known) diagnostics->push_back({path, 0, 0, "not a file of the language pack"});
  }
  CheckListItems(*pack, diagnostics);
  if (auto kw = pack->lists.find(34); kw != pack->lists.end())
    for (const auto& [item, text] : kw->second.items) reserved.insert(FoldCase(text));
  for (int id : {104, 404})
    if (auto sym = pack->lists.find(id); sym != pack->lists.end())
      for (const auto& [item, text] : sym->second.items) reserved.insert(FoldCase(text));
  // Must follow the keywords and symbols and come before the set is moved into the state for
  // CheckCommands. It both reads the set and adds the constants to it.
  CheckConstants(pack, &reserved, diagnostics);

  auto themesFile = files.find("themes.txt");
  if (themesFile == files.end())
    diagnostics->push_back({"themes.txt", 0, 0, "missing"});
  else
    ParseThemesFile(themesFile->first, themesFile->second, &pack->themes, diagnostics);
  auto commandsFile = files.find("commands.txt");
  if (commandsFile == files.end()) {
    diagnostics->push_back({"commands.txt", 0, 0, "missing"});
    // Leaves pack->commands empty, which is how CompilePack sees that there is nothing to go on
    // with.
    return false;
  }
  CompileState st{{}, pack->themes, diagnostics, std::move(reserved)};
  ParseCommandsFile(commandsFile->first, commandsFile->second, &st.commands, diagnostics);
  CheckCommands(commandsFile->first, &st);
  // The commands are handed over even when there were faults, so that CompilePack can still report
  // those in the signatures.
  pack->commands = std::move(st.commands);
  return diagnostics->size() == before;
}

std::vector<std::string> ItemsOf(const ListSource& list) {
  std::vector<std::string> items;
  // Makes room up to the highest item number, so a gap becomes an empty text and each later item
  // keeps its place: items 1 and 3 give three texts, the second one empty.
  if (!list.items.empty()) items.resize(size_t(list.items.rbegin()->first));
  for (const auto& [item, text] : list.items) items[size_t(item - 1)] = text;
  return items;
}

// ---------------------------------------------------------------------------
// Canonical text

std::string QuoteText(const std::string& bytes) {
  // The reverse of LineReader::Quoted: each byte it cannot take as it stands is written as an
  // escape, so the text reads back to the same bytes. The byte 0x8E becomes \x8E.
  std::string out = "\"";
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 32 || u > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The blank after the padding is added in any case, so a field longer than its column still stands
// apart from the next one.
std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s + " ";
}

std::string PrintLists(const std::map<int, ListSource>& lists, const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) {
    auto it = lists.find(id);
    if (it == lists.end()) continue;
    if (!out.empty()) out += "\n";
    out += "list " + std::to_string(id) + " " + QuoteText(it->second.name) + "\n";
    // Empty items are not written. One between two others comes back as an empty text when the gap
    // is filled by ItemsOf.
    for (const auto& [item, text] : it->second.items)
      if (!text.empty()) out += Pad(std::to_string(item), 4) + QuoteText(text) + "\n";
  }
  return out;
}

std::string PrintCommand(int number, bool hasName, const std::string& name,
                         const std::string& signature, int theme) {
  // The widths have to be those of CommandsHeader or the columns no longer stand under their
  // titles.
  std::string line = Pad(std::to_string(number), 5) + Pad(hasName ? QuoteText(name) : "-", 32) +
                     Pad(signature, 47) + Pad("-", 6) +
                     (theme ? Pad(std::to_string(theme), 5) : Pad("-", 5));
  std::string flags;
  if (!hasName) flags += "none";
  // The flags none and tip are worked out from the name and the number and not copied, which gives
  // what CheckCommands demands of these two.
  if (language::IsSafeTipCommand(SInt16(number))) flags += flags.empty() ? "tip" : " tip";
  line += flags;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::string CommandsHeader() {
  // Begins with "#", so the line is read back as a comment.
  std::string line = Pad("# no.", 5) + Pad("name", 32) + Pad("signature", 47) + Pad("result", 6) +
                     Pad("theme", 5) + "flags";
  return line + "\n";
}

// The canonical files of a parsed pack. Signatures are printed from their
// parsed positions (sourceSignatures) or, when decompiling, given.
void PrintPack(const ParsedPack& pack, const std::vector<std::string>& signatures,
               PackFiles* files) {
  // signatures is indexed by command number, so there must be one for each command, the ones
  // without arguments included as "-".
  std::string commands = CommandsHeader();
  for (const CommandLine& c : pack.commands)
    commands += PrintCommand(c.number, c.hasName, c.name, signatures[size_t(c.number)], c.theme);
  (*files)["commands.txt"] = commands;
  std::string themes;
  for (size_t i = 0; i < pack.themes.size(); ++i)
    themes += Pad(std::to_string(i + 1), 4) + QuoteText(pack.themes[i]) + "\n";
  (*files)["themes.txt"] = themes;
  for (const ListFileRule& rule : kListFiles) {
    std::string text = PrintLists(pack.lists, rule.ids);
    if (!text.empty()) (*files)[rule.file] = text;
  }
  for (int id : kMessageLists) {
    std::string text = PrintLists(pack.lists, {id});
    if (!text.empty()) (*files)[MessageFileName(id)] = text;
  }
  for (const auto& [id, list] : pack.constants)
    (*files)[ConstantsFileName(id)] = PrintLists(pack.constants, {id});
  // Depends on the flag and not on the number of sequences, so an empty file is written back as an
  // empty file.
  if (pack.hasDigraphs) {
    std::string text;
    for (const Digraph& d : pack.digraphs)
      text += Pad(QuoteText(d.sequence), 7) + QuoteText(std::string(1, d.replacement)) + "\n";
    (*files)["digraphs.txt"] = text;
  }
  if (!pack.formats.empty()) {
    std::string text;
    for (int i = 0; i < 10; ++i)
      text += Pad(std::to_string(i), 2) + QuoteText(std::string(1, pack.formats[size_t(i)])) + "\n";
    (*files)["formats.txt"] = text;
  }
}

// The reverse of StringList. Every length is checked against the data before the bytes are taken,
// and the last item must end exactly where the data does; too few bytes and bytes left over both
// count as damage. Items are numbered from 1 and empty ones are kept.
bool DecodeStringList(const std::string& data, ListSource* list) {
  if (data.size() < 2) return false;
  const int count = UInt8(data[0]) << 8 | UInt8(data[1]);
  size_t at = 2;
  for (int i = 1; i <= count; ++i) {
    if (at >= data.size()) return false;
    const size_t length = UInt8(data[at]);
    if (at + 1 + length > data.size()) return false;
    list->items[i] = data.substr(at + 1, length);
    at += 1 + length;
  }
  return at == data.size();
}

}  // namespace

bool CompilePack(const PackFiles& files, std::vector<Resource>* resources,
                 std::vector<Diagnostic>* diagnostics) {
  const size_t before = diagnostics->size();
  ParsedPack pack;
  // Goes on after faults as long as the commands were read, so that faulty signatures are reported
  // in the same run. Resources are added in that case as well; only a true result means that no
  // fault was found.
  if (!ParsePack(files, &pack, diagnostics) && pack.commands.empty()) return false;
  const std::string cfile = "commands.txt";

  // Command names, one item per command 1-971.
  std::vector<std::string> names;
  // Begins at 1 so that item n of the list is command n. A command without a name still adds an
  // empty text to keep the ones after it in place.
  for (int n = 1; n <= kLastCommand; ++n) names.push_back(pack.commands[size_t(n)].name);
  resources->push_back({kStringListType, kCommandNamesList, "Command names", StringList(names)});

  // The syntax: an offset per command, then the descriptions in order.
  std::vector<std::pair<SInt16, std::vector<SyntaxEntry>>> descriptions;
  for (int n = 0; n <= kLastCommand; ++n) {
    const CommandLine& c = pack.commands[size_t(n)];
    std::vector<SyntaxEntry> entries;
    std::string error;
    size_t offset = 0;
    // A command without a line has been reported already. It still gets an empty description,
    // since each command from 0 on has its place in the offset table.
    if (c.number >= 0 && !ExpandSignature(c.signature, &entries, &error, &offset))
      diagnostics->push_back({cfile, c.line, c.signatureColumn + int(offset), error});
    descriptions.emplace_back(SInt16(n), std::move(entries));
  }
  resources->push_back({kSyntaxType, 0, "Command syntax",
                        language::EncodeCommandSyntax(kLastCommand + 1, descriptions)});

  std::string themeBytes;
  // One byte per command beginning with command 1, so the theme of command n is at n - 1. The
  // parser's limit of 255 makes each number fit.
  for (int n = 1; n <= kLastCommand; ++n)
    themeBytes.push_back(char(pack.commands[size_t(n)].theme));
  resources->push_back({kThemeBytesType, kThemeBytesId, "Command themes", themeBytes});
  resources->push_back({kStringListType, kThemeNamesList, "Themes", StringList(pack.themes)});

  for (const auto& [id, list] : pack.lists)
    resources->push_back({kStringListType, SInt16(id), list.name, StringList(ItemsOf(list))});
  for (const auto& [id, list] : pack.constants)
    resources->push_back({kConstantsType, SInt16(id), list.name, StringList(ItemsOf(list))});
  if (pack.hasDigraphs) {
    std::string table;
    for (const Digraph& d : pack.digraphs) {
      table.push_back(d.replacement);
      table.push_back(0);
      table.push_back(char(d.sequence.size()));
      table += d.sequence;
      table.resize(table.size() + 3 - d.sequence.size(), '\0');
    }
    resources->push_back({kDigraphsType, kDigraphsId, "Digraphs", table});
  }
  if (!pack.formats.empty())
    resources->push_back({kFormatsType, kFormatsId, "Format characters", pack.formats});
  return diagnostics->size() == before;
}

bool CanonicalPack(const PackFiles& files, PackFiles* canonical,
                   std::vector<Diagnostic>* diagnostics) {
  ParsedPack pack;
  // Stricter than CompilePack: any fault ends it, and canonical is not touched until every
  // signature has been parsed. No command can be missing after this, so signature n belongs to
  // command n as PrintPack requires.
  if (!ParsePack(files, &pack, diagnostics)) return false;
  std::vector<std::string> signatures;
  for (const CommandLine& c : pack.commands) {
    std::vector<Position> positions;
    std::string error;
    size_t offset = 0;
    if (!ParsePositions(c.signature, &positions, &error, &offset)) {
      diagnostics->push_back({"commands.txt", c.line, c.signatureColumn + int(offset), error});
      return false;
    }
    signatures.push_back(PrintPositions(positions));
  }
  canonical->clear();
  PrintPack(pack, signatures, canonical);
  return true;
}

bool DecompilePack(const std::vector<Resource>& resources, PackFiles* files, std::string* error) {
  error->clear();
  // Holds pointers into resources and copies nothing. If two resources share a type and number,
  // the later one is used.
  std::map<std::pair<ResType, int>, const Resource*> byId;
  for (const Resource& r : resources) byId[{r.type, r.id}] = &r;
  auto find = [&byId](ResType type, int id) -> const Resource* {
    auto it = byId.find({type, id});
    return it == byId.end() ? nullptr : it->second;
  };
  const Resource* names = find(kStringListType, kCommandNamesList);
  const Resource* syntax = find(kSyntaxType, 0);
  const Resource* themeBytes = find(kThemeBytesType, kThemeBytesId);
  const Resource* themeNames = find(kStringListType, kThemeNamesList);
  // These four make up commands.txt and themes.txt, which a pack cannot do without. The others may
  // be absent, and their files are then not written.
  if (!names || !syntax || !themeBytes || !themeNames) {
    *error = "the command names, syntax, themes or theme names are missing";
    return false;
  }
  ParsedPack pack;
  ListSource nameList, themeList;
  if (!DecodeStringList(names->data, &nameList) ||
      !DecodeStringList(themeNames->data, &themeList)) {
    *error = "a string list is damaged";
    return false;
  }
  for (const auto& [item, text] : themeList.items) pack.themes.push_back(text);
  std::vector<std::string> signatures;
  const std::string& s = syntax->data;
  // A word with its high byte first, taken as signed; the caller has to see that both bytes are
  // there.
  auto word = [&s](size_t at) { return SInt16(UInt16(UInt8(s[at]) << 8 | UInt8(s[at + 1]))); };
  // Checked before the loop, which reads a 4-byte offset for every command without testing each
  // time.
  if (s.size() < kSyntaxOffsetTableSize) {
    *error = "the syntax has no offset table";
    return false;
  }
  for (int n = 0; n <= kLastCommand; ++n) {
    CommandLine c;
    c.number = n;
    if (n >= 1) {
      auto it = nameList.items.find(n);
      c.hasName = it != nameList.items.end() && !it->second.empty();
      if (c.hasName) c.name = it->second;
      // A command past the end of the theme bytes keeps its default theme.
      if (size_t(n - 1) < themeBytes->data.size()) c.theme = UInt8(themeBytes->data[size_t(n - 1)]);
    }
    const size_t at = size_t(UInt8(s[size_t(n) * 4]) << 24 | UInt8(s[size_t(n) * 4 + 1]) << 16 |
                             UInt8(s[size_t(n) * 4 + 2]) << 8 | UInt8(s[size_t(n) * 4 + 3]));
    if (at + language::kSyntaxDescriptionHead > s.size()) {
      *error = "command " + std::to_string(n) + ": the description lies outside the syntax";
      return false;
    }
    // A negative count is taken as none, which gives the signature "-" like a count of 0.
    const int count = std::max<int>(0, word(at));
    // Tested for all entries at once before the first is read, since ReadSyntaxEntry is given a
    // bare pointer and no length.
    if (at + language::kSyntaxDescriptionHead + size_t(count) * language::kSyntaxEntrySize >
        s.size()) {
      *error = "command " + std::to_string(n) + ": the description runs past the syntax";
      return false;
    }
    std::vector<SyntaxEntry> entries;
    for (int i = 0; i < count; ++i)
      entries.push_back(language::ReadSyntaxEntry(reinterpret_cast<const UInt8*>(s.data()) + at +
                                                  language::kSyntaxDescriptionHead +
                                                  size_t(i) * language::kSyntaxEntrySize));
    std::string signature;
    if (!SignatureOfEntries(entries, &signature)) {
      *error = "command " + std::to_string(n) + ": the syntax follows no signature pattern";
      return false;
    }
    signatures.push_back(signature);
    pack.commands.push_back(std::move(c));
  }
  // Returns false for an absent list and for a damaged one. Only damage fills in the error, which
  // is looked at once after all the lists have been tried.
  auto listOf = [&](ResType type, int id, ListSource* list) {
    const Resource* r = find(type, id);
    if (!r) return false;
    list->name = r->name;
    if (!DecodeStringList(r->data, list)) {
      *error = "list " + std::to_string(id) + " is damaged";
      return false;
    }
    return true;
  };
  for (const ListFileRule& rule : kListFiles)
    for (int id : rule.ids) {
      ListSource list;
      if (listOf(kStringListType, id, &list)) pack.lists[id] = std::move(list);
    }
  for (int id : kMessageLists) {
    ListSource list;
    if (listOf(kStringListType, id, &list)) pack.lists[id] = std::move(list);
  }
  // The constants lists have no fixed set of numbers, so they are found by going through the
  // resources and not by asking for each one.
  for (const Resource& r : resources)
    if (r.type == kConstantsType && r.id > 0 && r.id < kLowestSharedConstantsId) {
      ListSource list;
      if (listOf(kConstantsType, r.id, &list)) pack.constants[r.id] = std::move(list);
    }
  if (!error->empty()) return false;
  if (const Resource* d = find(kDigraphsType, kDigraphsId)) {
    pack.hasDigraphs = true;
    // Ends at a replacement of zero or when fewer than 6 bytes are left.
    for (size_t at = 0; at + 6 <= d->data.size() && d->data[at] != 0; at += 6) {
      // A place holds three characters at most, so a larger length is cut to 3 and cannot reach
      // into the next sequence.
      const size_t length = std::min<size_t>(3, UInt8(d->data[at + 2]));
      pack.digraphs.push_back({d->data.substr(at + 3, length), d->data[at], 0});
    }
  }
  if (const Resource* f = find(kFormatsType, kFormatsId)) pack.formats = f->data.substr(0, 10);
  files->clear();
  PrintPack(pack, signatures, files);
  return true;
}

bool ReadPackFolder(const std::string& folder, PackFiles* files, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = folder + ": not a folder";
    return false;
  }
  // The empty name stands for the folder itself. Only these three levels are read, so files in
  // other folders inside it are not seen.
  for (const char* sub : {"", "constants", "messages"}) {
    const fs::path dir = fs::path(folder) / sub;
    // A pack without constants or messages is allowed; the missing folder is passed over.
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
      // Opened as binary so the bytes arrive unchanged; the line ends are dealt with in
      // ForEachLine.
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // Tests the file and not the text stream: inserting an empty file into a stream sets that
      // stream's fail bit, although nothing went wrong with the reading.
      if (!in) {
        *error = entry.path().string() + ": cannot read";
        return false;
      }
      // The key is the path within the pack, with "/" on every platform, because ParsePack
      // compares it with names such as constants/00128.txt.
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
  // Files are written one after the other, so those before a failure stay written. Files in the
  // folder that are not in the map are left alone.
  for (const auto& [rel, text] : files) {
    const fs::path path = fs::path(folder) / rel;
    // Makes the constants and messages folders as needed. Its error is not looked at; if the
    // folder is missing, opening the file fails and is reported below.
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
