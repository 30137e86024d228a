// Builds lines of tokenized code, and whole methods, token by token for the
// tests of the interpreter and of what runs on it, until the method tokenizer
// exists (and afterwards wherever a test wants exact tokens).
//
//   LineBuilder line;
//   line.Local("i").Assign().Long(2).Op(kOpAdd).Param(1);     // $i:=2+$1
//   LineBuilder cond;
//   cond.If().Open().Var("n").Op(kOpLess).Long(3).Close();    // If ((n<3))
//
// Every appender writes through AppendToken (exact size) by default, or
// through AppendTokenGrowing (the tokenizers' capacity word) when the builder
// is made with kGrowing; a growing line is finished (word 0 back to 0, handle
// cut to L + 20) by Finish(), which Take() and Get() call.
//
// MethodBuilder collects lines and hands out the method as the loader does:
// a handle of line handles with a negative count for text code, or a
// positive count for flow code, whose lines are linked through the header
// words (Next, TrueBranch, Test on each line).
#pragma once

#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language::test {

class LineBuilder {
 public:
  enum AppendMode { kExact, kGrowing };

  explicit LineBuilder(AppendMode mode = kExact) : line_(NewTokenizedLine()), mode_(mode) {
    if (mode_ == kGrowing) {
      // The tokenizers keep the capacity in word 0 while they build.
      platform::WriteBE16(reinterpret_cast<UInt8*>(*line_), UInt16(GetHandleSize(line_)));
    }
  }
  ~LineBuilder() {
    if (line_ != nullptr) DisposeHandle(line_);
  }
  LineBuilder(const LineBuilder&) = delete;
  LineBuilder& operator=(const LineBuilder&) = delete;
  LineBuilder(LineBuilder&& other) noexcept
      : line_(std::exchange(other.line_, nullptr)),
        mode_(other.mode_),
        finished_(other.finished_) {}

  // --- Names: process (9), local (26, without "$"), interprocess (35,
  // without the prefix) variables, project methods (11), plug-in routines
  // (22) and constant names (36).
  LineBuilder& Var(std::string_view name) { return Name(kTokProcessVar, name); }
  LineBuilder& Local(std::string_view name) { return Name(kTokLocalVar, name); }
  LineBuilder& Interprocess(std::string_view name) { return Name(kTokInterprocessVar, name); }
  LineBuilder& Method(std::string_view name) { return Name(kTokMethodName, name); }
  LineBuilder& Plugin(std::string_view name) { return Name(kTokPluginRoutine, name); }
  LineBuilder& PluginRef(SInt16 pluginId, SInt16 routine) {
    CodeToken t;
    MakeReferenceNameToken(&t, kTokPluginRoutine, ReferenceName{pluginId, routine});
    return Append(t);
  }
  LineBuilder& ConstantName(std::string_view name) { return Name(kTokConstantName, name); }
  LineBuilder& ConstantRef(SInt16 resourceId, SInt16 item) {
    CodeToken t;
    MakeReferenceNameToken(&t, kTokConstantName, ReferenceName{resourceId, item});
    return Append(t);
  }
  // The variable named by an expression (the section sign).
  LineBuilder& Indirect() { return Mark(kTokIndirectVar); }

  // --- Constants of every sub-kind.
  LineBuilder& Text(std::string_view text) {
    CodeToken t;
    MakeStringConstantToken(&t, Pascal(text).data());
    return Append(t);
  }
  LineBuilder& Real(double value) {
    CodeToken t;
    MakeRealConstantToken(&t, value);
    return Append(t);
  }
  LineBuilder& Long(SInt32 value) {
    CodeToken t;
    MakeLongConstantToken(&t, kConstLong, value);
    return Append(t);
  }
  LineBuilder& Time(SInt32 seconds) {
    CodeToken t;
    MakeLongConstantToken(&t, kConstTime, seconds);
    return Append(t);
  }
  LineBuilder& Int64(SInt64 value) {
    CodeToken t;
    MakeInt64ConstantToken(&t, value);
    return Append(t);
  }
  LineBuilder& Date(SInt16 day, SInt16 month, SInt16 year) {
    CodeToken t;
    MakeDateConstantToken(&t, day, month, year);
    return Append(t);
  }

  // --- Operators (the codes of ValueOperators.h's LangOperator).
  LineBuilder& Op(UInt8 code) {
    CodeToken t;
    MakeOperatorToken(&t, code);
    return Append(t);
  }

  // --- Fields: [table]field, table 0 for the default table; a path walks
  // subtable fields from `field` down to the last entry.
  LineBuilder& Field(SInt16 table, SInt16 field, std::initializer_list<SInt16> path = {}) {
    CodeToken t;
    const std::vector<SInt16> p(path);
    MakeFieldToken(&t, table, field, p.empty() ? nullptr : p.data(), SInt16(p.size()));
    return Append(t);
  }

  // --- Built-in commands by number, and $n (0 a bare "$", -1 "${" whose
  // number follows in braces).
  LineBuilder& Command(SInt16 number) {
    CodeToken t;
    MakeCommandToken(&t, number);
    return Append(t);
  }
  LineBuilder& Param(SInt16 number) {
    CodeToken t;
    MakeParameterToken(&t, number);
    return Append(t);
  }

  // --- Punctuation.
  LineBuilder& Open() { return Mark(kTokOpenParen); }
  LineBuilder& Close() { return Mark(kTokCloseParen); }
  LineBuilder& Sep() { return Mark(kTokSeparator); }
  LineBuilder& Assign() { return Mark(kTokAssign); }
  LineBuilder& Brace() { return Mark(kTokOpenBrace); }
  LineBuilder& EndBrace() { return Mark(kTokCloseBrace); }
  LineBuilder& Deref() { return Mark(kTokDereference); }
  LineBuilder& CharOpen() { return Mark(kTokCharRefOpen); }
  LineBuilder& CharClose() { return Mark(kTokCharRefClose); }
  // An end-of-line token written into the stream (readers also stop at L).
  LineBuilder& EndOfLine() { return Mark(kTokEndOfLine); }

  // --- Control keywords.
  LineBuilder& While() { return Mark(kTokWhile); }
  LineBuilder& EndWhile() { return Mark(kTokEndWhile); }
  LineBuilder& If() { return Mark(kTokIf); }
  LineBuilder& Else() { return Mark(kTokElse); }
  LineBuilder& EndIf() { return Mark(kTokEndIf); }
  LineBuilder& CaseOf() { return Mark(kTokCaseOf); }
  LineBuilder& Branch() { return Mark(kTokCaseBranch); }  // a ":" case branch
  LineBuilder& EndCase() { return Mark(kTokEndCase); }
  LineBuilder& For() { return Mark(kTokFor); }
  LineBuilder& EndFor() { return Mark(kTokEndFor); }
  LineBuilder& Repeat() { return Mark(kTokRepeat); }
  LineBuilder& Until() { return Mark(kTokUntil); }

  // --- Comments (23) and source text the tokenizer could not read (27).
  LineBuilder& Comment(std::string_view text) {
    CodeToken t;
    MakeTextToken(&t, kTokComment, Pascal(text).data());
    return Append(t);
  }
  LineBuilder& Unresolved(std::string_view text) {
    CodeToken t;
    MakeTextToken(&t, kTokUnresolved, Pascal(text).data());
    return Append(t);
  }

  // Any token with no payload (also the undefined kinds, which the appender
  // drops).
  LineBuilder& Mark(UInt8 kind) {
    CodeToken t;
    MakeMarkToken(&t, kind);
    return Append(t);
  }
  // A token made by hand.
  LineBuilder& Append(const CodeToken& tok) {
    if (mode_ == kGrowing) {
      AppendTokenGrowing(line_, tok);
    } else if (AppendToken(line_, tok) != noErr) {
      appendFailures_++;
    }
    return *this;
  }

  // --- Header words. In text code word 0 is the break marker; in flow code
  // the next line (0 or a number past the count ends the method), word 4
  // the line after a true test and byte 6 = 1 marks a test line.
  LineBuilder& Next(SInt16 line) { return Word(kLineWordBreakOrNext, line); }
  LineBuilder& TrueBranch(SInt16 line) { return Word(kLineWordTrueBranch, line); }
  LineBuilder& Test(bool isTest = true) {
    Finish();
    reinterpret_cast<UInt8*>(*line_)[kLineByteIsTest] = isTest ? 1 : 0;
    return *this;
  }
  LineBuilder& BreakMarker(SInt16 marker) { return Word(kLineWordBreakOrNext, marker); }
  // A line prepared for native code: length word -1 and the two 32-bit words
  // that follow the header.
  LineBuilder& PreparedForNative(UInt32 first = 0, UInt32 second = 0) {
    Finish();
    SetHandleSize(line_, Size(kLineHeaderSize + 8 + kLineSlack));
    UInt8* p = reinterpret_cast<UInt8*>(*line_);
    platform::WriteBE16(p + kLineWordLength, UInt16(kLinePreparedForNative));
    platform::WriteBE32(p + kLineHeaderSize, first);
    platform::WriteBE32(p + kLineHeaderSize + 4, second);
    return *this;
  }

  // The line, still owned by the builder.
  Handle Get() {
    Finish();
    return line_;
  }
  // The line; the caller disposes it.
  Handle Take() {
    Finish();
    return std::exchange(line_, nullptr);
  }
  SInt16 Length() { return LineLength(Get()); }
  // AppendToken calls that failed (a memory test's budget ran out).
  int AppendFailures() const { return appendFailures_; }

 private:
  struct PascalText {
    Str255 b = {0};
    ConstStr255Param data() const { return b; }
  };
  static PascalText Pascal(std::string_view s) {
    PascalText p;
    const size_t n = s.size() > 255 ? 255 : s.size();
    p.b[0] = UInt8(n);
    std::memcpy(p.b + 1, s.data(), n);
    return p;
  }
  LineBuilder& Name(UInt8 kind, std::string_view name) {
    CodeToken t;
    MakeNameToken(&t, kind, Pascal(name).data());
    return Append(t);
  }
  LineBuilder& Word(Size offset, SInt16 value) {
    Finish();
    platform::WriteBE16(reinterpret_cast<UInt8*>(*line_) + offset, UInt16(value));
    return *this;
  }
  // A growing line ends as the tokenizers leave it: capacity word cleared and
  // the handle cut to L + 20.
  void Finish() {
    if (mode_ != kGrowing || finished_ || line_ == nullptr) return;
    finished_ = true;
    platform::WriteBE16(reinterpret_cast<UInt8*>(*line_), 0);
    SetHandleSize(line_, Size(kLineHeaderSize) + Size(LineLength(line_)) + Size(kLineSlack));
  }

  Handle line_ = nullptr;
  AppendMode mode_ = kExact;
  bool finished_ = false;
  int appendFailures_ = 0;
};

// A method of lines in either code form, in the loader's in-memory shape.
class MethodBuilder {
 public:
  enum CodeForm { kText, kFlow };

  explicit MethodBuilder(CodeForm form = kText) : form_(form) {}
  ~MethodBuilder() {
    for (Handle h : lines_) DisposeHandle(h);
  }
  MethodBuilder(const MethodBuilder&) = delete;
  MethodBuilder& operator=(const MethodBuilder&) = delete;

  // Takes the line; answers its 1-based number (flow code links by it).
  SInt16 Add(LineBuilder& line) { return Add(line.Take()); }
  SInt16 Add(LineBuilder&& line) { return Add(line.Take()); }
  SInt16 Add(Handle line) {
    lines_.push_back(line);
    return SInt16(lines_.size());
  }
  // A line already added, for setting flow links afterwards.
  Handle Line(SInt16 number) const { return lines_.at(size_t(number - 1)); }
  void Link(SInt16 number, SInt16 next, SInt16 trueBranch = 0, bool test = false) {
    UInt8* p = reinterpret_cast<UInt8*>(*Line(number));
    platform::WriteBE16(p + kLineWordBreakOrNext, UInt16(next));
    platform::WriteBE16(p + kLineWordTrueBranch, UInt16(trueBranch));
    p[kLineByteIsTest] = test ? 1 : 0;
  }

  // The stored count N: negative for text code, positive for flow code.
  SInt16 Count() const {
    const SInt16 n = SInt16(lines_.size());
    return form_ == kText ? SInt16(-n) : n;
  }
  // A handle of the line handles; the caller disposes it with
  // DisposeMethodLines. The builder keeps nothing afterwards.
  Handle Take() {
    Handle list = NewHandleClear(Size(lines_.size() * sizeof(Handle)));
    if (list == nullptr) return nullptr;
    for (size_t i = 0; i < lines_.size(); ++i) MethodLines(list)[i] = lines_[i];
    lines_.clear();
    return list;
  }
  // The 'CCQ7' resource data of the method (header zero); the caller
  // disposes it. The builder keeps its lines.
  Handle ResourceData() const {
    Handle list = NewHandleClear(Size(lines_.size() * sizeof(Handle)));
    Handle dest = NewHandle(0);
    if (list == nullptr || dest == nullptr) {
      if (list != nullptr) DisposeHandle(list);
      if (dest != nullptr) DisposeHandle(dest);
      return nullptr;
    }
    for (size_t i = 0; i < lines_.size(); ++i) MethodLines(list)[i] = lines_[i];
    MethodHeader header;
    const bool written = WriteMethodResourceData(&header, Count(), list, dest);
    DisposeHandle(list);  // the lines stay the builder's
    if (!written) {
      DisposeHandle(dest);
      return nullptr;
    }
    return dest;
  }

 private:
  CodeForm form_;
  std::vector<Handle> lines_;
};

}  // namespace language::test
