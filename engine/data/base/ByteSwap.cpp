// Templates are parsed once into small trees and walked over the buffer. The
// walk never reads or writes past the length it was given; counters named by
// a lowercase letter carry a count from the word that holds it to the repeat
// or skip that it steers, across included templates too.
#include "engine/data/base/ByteSwap.h"

#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

// One item of a template. A repeat keeps its items in body: "W:n n(LB)" becomes a W that sets n,
// followed by an R with counter n and the body L, B.
struct Node {
  char kind = 0;      // B W L Q X S (skip) R (repeat) @ (include)
  SInt32 number = 0;  // skip bytes, repeat count, included template
  char counter = 0;   // a-z: the count comes from this counter; '*' to the end
  char sets = 0;      // W and L: the counter this word sets
  std::vector<Node> body;
};

using Template = std::vector<Node>;
// Indexed by template number. Slot 0 stays null, as do the numbers that no template uses, so a
// lookup checks both the size and the pointer.
std::vector<std::unique_ptr<Template>> gTemplates;

// Bounds the recursion: a template that includes itself ends in resNotFound instead of using up
// the stack.
constexpr int kMaxIncludeDepth = 16;

// A recursive-descent parser: Parse reads "number =" and hands over to Items, which calls Item for
// each entry, and Item calls Items again for a group. They all advance the one position pos_. The
// text is only viewed, so it must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // On failure *out may already hold the templates that came before the error, so the caller must
  // discard it.
  bool Parse(std::vector<std::unique_ptr<Template>>* out, std::string* error) {
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size()) return true;
      if (!std::isdigit(Peek())) return Fail("a template must start with its number", error);
      SInt32 number = Number();
      SkipSpace();
      if (Peek() != '=') return Fail("'=' expected after the template number", error);
      ++pos_;
      if (number <= 0 || number > 9999) return Fail("template number out of range", error);
      if (SInt32(out->size()) <= number) out->resize(number + 1);
      if ((*out)[number]) return Fail("template defined twice", error);
      auto t = std::make_unique<Template>();
      // Items returns at the end of the text or in front of the next "number =", which the next
      // pass of the loop reads.
      if (!Items(t.get(), false, error)) return false;
      (*out)[number] = std::move(t);
    }
  }

 private:
  // Answers '\0' past the end, which lets the callers look ahead without checking the bounds.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  // Blanks, line ends and comments; stops at the start of a new template
  // (a number followed by '=') only in Items, which looks ahead itself.
  void SkipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (c == '\n') ++line_;
        ++pos_;
      } else {
        return;
      }
    }
  }

  SInt32 Number() {
    SInt64 n = 0;
    // The limit stops reading after nine significant digits, so the result is at most 999,999,999
    // and fits in an SInt32.
    while (std::isdigit(static_cast<unsigned char>(Peek())) && n < 100000000) {
      n = n * 10 + (Peek() - '0');
      ++pos_;
    }
    return SInt32(n);
  }

  // Digits may be a repeat count or the number of the next template, as in "12B" and "12 = B", and
  // only the '=' tells them apart. It looks ahead without moving pos_. Blanks and tabs may stand
  // before the '=', a line end may not.
  bool StartsTemplate() const {
    size_t p = pos_;
    while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p]))) ++p;
    if (p == pos_) return false;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    return p < text_.size() && text_[p] == '=';
  }

  bool Items(Template* t, bool inGroup, std::string* error) {
    while (true) {
      SkipSpace();
      char c = Peek();
      // The end of the text finishes a template but not an open group.
      if (c == '\0') return inGroup ? Fail("')' missing", error) : true;
      if (c == ')') {
        if (!inGroup) return Fail("')' without '('", error);
        ++pos_;
        return true;
      }
      if (!inGroup && StartsTemplate()) return true;
      Node node;
      if (!Item(&node, error)) return false;
      t->push_back(std::move(node));
    }
  }

  bool Item(Node* node, std::string* error) {
    char c = Peek();
    // A count in front: a number, a counter letter or '*', then one item or a group.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        std::islower(static_cast<unsigned char>(c)) || c == '*') {
      node->kind = 'R';
      if (c == '*' || std::islower(static_cast<unsigned char>(c))) {
        node->counter = c;
        ++pos_;
      } else {
        node->number = Number();
      }
      if (Peek() == '(') {
        ++pos_;
        return Items(&node->body, true, error);
      }
      // Without a parenthesis the count applies to exactly one item, which must follow directly:
      // "3W" is accepted, "3 W" is not. That item cannot carry a count of its own; nesting needs a
      // group, as in "2(3W)".
      Node inner;
      if (!Single(&inner, error)) return false;
      node->body.push_back(std::move(inner));
      return true;
    }
    return Single(node, error);
  }

  bool Single(Node* node, std::string* error) {
    char c = Peek();
    ++pos_;
    switch (c) {
      case 'B':
      case 'Q':
      case 'X': node->kind = c; return true;
      case 'W':
      case 'L':
        node->kind = c;
        if (Peek() == ':') {
          ++pos_;
          if (!std::islower(static_cast<unsigned char>(Peek())))
            return Fail("counter letter expected after ':'", error);
          node->sets = Peek();
          ++pos_;
        }
        return true;
      case 'S':
        node->kind = 'S';
        if (std::islower(static_cast<unsigned char>(Peek()))) {
          node->counter = Peek();
          ++pos_;
          return true;
        }
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
          return Fail("byte count expected after 'S'", error);
        node->number = Number();
        return true;
      case '@':
        node->kind = '@';
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
          return Fail("template number expected after '@'", error);
        // Only the number is kept and it is looked up during the walk, so a template may include
        // one defined later. A missing one shows up as resNotFound at that point, not as a parse
        // error.
        node->number = Number();
        return true;
      default: --pos_; return Fail(std::string("unknown item '") + c + "'", error);
    }
  }

  bool Fail(const std::string& what, std::string* error) {
    if (error) *error = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Walks a template over the buffer and swaps in place. Includes and repeats recurse on the same
// object, so the position and the counters carry on through them. When an error ends the walk, the
// items already passed stay swapped.
class Walker {
 public:
  Walker(UInt8* buffer, SInt32 length, bool swap, bool fromFile)
      : buf_(buffer), length_(length), swap_(swap), fromFile_(fromFile) {}

  [[nodiscard]] OSErr Walk(const Template& t, int depth) {
    for (const Node& n : t)
      if (OSErr err = Step(n, depth)) return err;
    return noErr;
  }

  SInt64 Position() const { return pos_; }

 private:
  // A negative length means that no end is known, and then everything fits. The sum is 64-bit, so
  // a large skip cannot overflow it.
  bool Fits(SInt64 bytes) const { return length_ < 0 || pos_ + bytes <= length_; }

  [[nodiscard]] OSErr Step(const Node& n, int depth) {
    switch (n.kind) {
      case 'B':
        if (!Fits(1)) return eofErr;
        pos_ += 1;
        return noErr;
      case 'W': {
        if (!Fits(2)) return eofErr;
        UInt8* p = buf_ + pos_;
        // The counter has to be read while the word is in big-endian order: after the swap when
        // coming from the file, before it when going there. File bytes 03 00 become 00 03 and give
        // a count of 3.
        if (swap_ && fromFile_) std::swap(p[0], p[1]);
        // Read as signed, so FF FF gives -1, which a later skip or repeat steered by it refuses
        // with eofErr.
        if (n.sets) counters_[n.sets - 'a'] = SInt16(platform::ReadBE16(p));
        if (swap_ && !fromFile_) std::swap(p[0], p[1]);
        pos_ += 2;
        return noErr;
      }
      case 'L': {
        if (!Fits(4)) return eofErr;
        UInt8* p = buf_ + pos_;
        if (swap_ && fromFile_) platform::Swap32InBuffer(p, 1);
        if (n.sets) counters_[n.sets - 'a'] = SInt32(platform::ReadBE32(p));
        if (swap_ && !fromFile_) platform::Swap32InBuffer(p, 1);
        pos_ += 4;
        return noErr;
      }
      case 'Q':
      case 'X': {
        SInt32 size = n.kind == 'Q' ? 8 : 10;
        if (!Fits(size)) return eofErr;
        // The whole item is reversed end to end, 8 bytes for Q and 10 for X, by swapping the outer
        // pairs inwards.
        if (swap_)
          for (SInt32 i = 0; i < size / 2; ++i)
            std::swap(buf_[pos_ + i], buf_[pos_ + size - 1 - i]);
        pos_ += size;
        return noErr;
      }
      case 'S': {
        SInt64 bytes = n.counter ? counters_[n.counter - 'a'] : n.number;
        // The negative case needs its own test, because Fits would accept it and the position
        // would move backwards.
        if (bytes < 0 || !Fits(bytes)) return eofErr;
        pos_ += bytes;
        return noErr;
      }
      case 'R': {
        if (n.counter == '*') {
          if (length_ < 0) return paramErr;  // "to the end" needs an end
          // The items must end exactly at the length: "*L" over 10 bytes swaps two longs and then
          // fails with eofErr on the 2 bytes left.
          while (pos_ < length_) {
            SInt64 before = pos_;
            if (OSErr err = Walk(n.body, depth)) return err;
            // A body that uses no bytes, such as a repeat whose counter is 0, would otherwise loop
            // forever.
            if (pos_ == before) break;
          }
          return noErr;
        }
        // The count is fetched once, so a body that sets the same counter changes later items but
        // not the number of passes.
        SInt64 times = n.counter ? counters_[n.counter - 'a'] : n.number;
        if (times < 0) return eofErr;
        for (SInt64 i = 0; i < times; ++i)
          if (OSErr err = Walk(n.body, depth)) return err;
        return noErr;
      }
      case '@': {
        if (depth >= kMaxIncludeDepth || n.number >= SInt32(gTemplates.size()) ||
            !gTemplates[n.number])
          return resNotFound;
        return Walk(*gTemplates[n.number], depth + 1);
      }
    }
    return paramErr;
  }

  UInt8* buf_;
  SInt64 length_;
  bool swap_;
  bool fromFile_;
  SInt64 pos_ = 0;
  // One per letter and all 0 at the start, so a repeat or skip whose letter has not been set yet
  // does nothing.
  SInt64 counters_[26] = {};
};

[[nodiscard]] OSErr Convert(SInt16 number, void* buffer, SInt16 swapFlag, SInt32* consumed,
                            SInt32 length, bool fromFile) {
  // Cleared first, so that an unknown template reports 0 bytes consumed.
  if (consumed) *consumed = 0;
  if (number <= 0 || number >= SInt32(gTemplates.size()) || !gTemplates[number]) return resNotFound;
  Walker w(static_cast<UInt8*>(buffer), length, swapFlag != 0, fromFile);
  OSErr err = w.Walk(*gTemplates[number], 0);
  // Set after a failure too: it then tells how far the walk came.
  if (consumed) *consumed = SInt32(w.Position());
  return err;
}

}  // namespace

void Swap16InPlace(void* address) { platform::Swap16InBuffer(address, 1); }
void Swap32InPlace(void* address) { platform::Swap32InBuffer(address, 1); }
void Swap16Array(void* address, SInt32 lengthInBytes) {
  // Bytes that do not fill a whole word are left alone: a length of 5 swaps two words.
  if (lengthInBytes > 0) platform::Swap16InBuffer(address, size_t(lengthInBytes) / 2);
}
void Swap32Array(void* address, SInt32 lengthInBytes) {
  if (lengthInBytes > 0) platform::Swap32InBuffer(address, size_t(lengthInBytes) / 4);
}

OSErr ParseByteSwapTemplates(std::string_view text, std::string* errorText) {
  // Parsed into a vector of its own, so a faulty text leaves the loaded templates in force. A good
  // one replaces the whole set rather than adding to it.
  std::vector<std::unique_ptr<Template>> parsed;
  Parser p(text);
  if (!p.Parse(&parsed, errorText)) return paramErr;
  gTemplates = std::move(parsed);
  return noErr;
}

OSErr LoadByteSwapTemplates(const FSRef& file, std::string* errorText) {
  SInt16 ref = 0;
  if (OSErr err = FSOpenFork(file, fsRdPerm, &ref)) return err;
  SInt64 size = 0;
  OSErr err = FSGetForkSize(ref, &size);
  std::string text;
  if (err == noErr && (size < 0 || size > (1 << 20)))
    err = paramErr;  // no template file is that big
  if (err == noErr) {
    text.resize(size_t(size));
    SInt32 got = 0;
    err = FSReadFork(ref, fsFromStart, 0, SInt32(size), text.data(), &got);
  }
  // Closed before err is looked at, so the fork does not stay open when the size or the read
  // failed.
  IgnoreError(FSCloseFork(ref), "read-only: the read's result decides");
  if (err != noErr) return err;
  return ParseByteSwapTemplates(text, errorText);
}

bool HasByteSwapTemplate(SInt16 number) {
  return number > 0 && number < SInt32(gTemplates.size()) && gTemplates[number];
}

OSErr SwapByTemplate(SInt16 templateNumber, void* buffer, SInt16 swapFlag, SInt32* consumed,
                     SInt32 length) {
  // The flag at the end is all that separates this from SwapToFileOrder: it decides whether
  // counters are read after or before their word is swapped.
  return Convert(templateNumber, buffer, swapFlag, consumed, length, true);
}

OSErr SwapToFileOrder(SInt16 templateNumber, void* buffer, SInt16 swapFlag, SInt32* consumed,
                      SInt32 length) {
  return Convert(templateNumber, buffer, swapFlag, consumed, length, false);
}
