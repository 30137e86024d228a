// The breakpoints and catches the break manager keeps. A breakpoint sits on
// a line of a method (a clone of the method's code-location descriptor and
// the line number); a catch stops before any line that calls a command or a
// method, or whenever an expression is true. Both may carry a condition and
// a skip count, and both stream themselves into the per-user lists.
#pragma once

#include <memory>

#include "debugger/ACodeDesc.h"
#include "debugger/ATraceDesc.h"
#include "platform/MacTypes.h"

namespace language {
struct MethodRunState;
}

namespace debugger {

// The list texts.
inline constexpr SInt16 kBreakLineWordItem = 15;  // STR# 852: before the line number
enum : SInt16 {
  kBreakReasonItem = 4,  // STR# 870
  kCatchReasonItem = 5,
};

enum : OSType {
  kCatchCommandTag = 'Comm',
  kCatchMethodTag = 'Meth',
  kCatchVariableTag = 'Vari',
  kCatchExpressionTag = 'Expr',
};

// The text of tokenized code, cut to size - 1 (empty for no code).
void CodeTextCut(Handle code, StringPtr text, SInt32 size);

class ABreakDesc : public ATraceDesc {
 public:
  // An empty breakpoint, to be read from a stream.
  explicit ABreakDesc(SInt32 id) : ATraceDesc(id) {}
  ABreakDesc(SInt32 id, std::unique_ptr<ACodeDesc> code, SInt16 line, bool persistent);

  ACodeDesc* Code() const { return code_.get(); }
  SInt16 Line() const { return line_; }
  bool Persistent() const { return persistent_ != 0; }
  void SetPersistent(bool on) { persistent_ = on ? 1 : 0; }

  void GetConditionText(StringPtr text, SInt32 size) const override;
  void GetName(StringPtr text, SInt32 size) override;
  void GetReasonText(StringPtr text, SInt32 size) override;
  // Trace part, line, kind, then the descriptor. A read breakpoint is
  // persistent.
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  std::unique_ptr<ACodeDesc> code_;
  SInt16 kind_ = 1;
  SInt16 line_ = 0;
  UInt8 persistent_ = 0;
};

class ACatchDesc : public ATraceDesc {
 public:
  using ATraceDesc::ATraceDesc;
  void GetConditionText(StringPtr text, SInt32 size) const override;
  // Whether the catch applies to the run's current line.
  virtual bool Matches(language::MethodRunState* run) const {
    (void)run;
    return false;
  }
  virtual OSType GetTag() const = 0;
};

class ACatchCommand : public ACatchDesc {
 public:
  ACatchCommand(SInt32 id, SInt16 command) : ACatchDesc(id), command_(command) {}
  SInt16 Command() const { return command_; }
  void GetName(StringPtr text, SInt32 size) override;
  void GetReasonText(StringPtr text, SInt32 size) override;
  bool Matches(language::MethodRunState* run) const override;
  OSType GetTag() const override { return kCatchCommandTag; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  SInt16 command_;
};

class ACatchMethod : public ACatchDesc {
 public:
  ACatchMethod(SInt32 id, ConstStr255Param name);
  const unsigned char* Name() const { return name_; }
  void GetName(StringPtr text, SInt32 size) override;
  void GetReasonText(StringPtr text, SInt32 size) override;
  bool Matches(language::MethodRunState* run) const override;
  OSType GetTag() const override { return kCatchMethodTag; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  Str31 name_ = {0};
};

// Listed, saved and loaded; it never stops a process.
class ACatchVariable : public ACatchDesc {
 public:
  ACatchVariable(SInt32 id, ConstStr255Param name, bool interprocess);
  bool Interprocess() const { return interprocess_ != 0; }
  const unsigned char* Name() const { return name_; }
  void GetName(StringPtr text, SInt32 size) override;
  void GetReasonText(StringPtr text, SInt32 size) override;
  OSType GetTag() const override { return kCatchVariableTag; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  Str31 name_ = {0};
  UInt8 interprocess_ = 0;
};

class ACatchExpression : public ACatchDesc {
 public:
  // Takes the code (null: an empty one, to be read).
  ACatchExpression(SInt32 id, Handle code);
  ~ACatchExpression() override;
  Handle Expression() const { return expression_; }
  void GetName(StringPtr text, SInt32 size) override;
  void GetReasonText(StringPtr text, SInt32 size) override;
  bool Matches(language::MethodRunState* run) const override;
  OSType GetTag() const override { return kCatchExpressionTag; }
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;

 private:
  Handle expression_ = nullptr;
  Str255 text_ = {0};
};

// A new empty catch of the tag; null for an unknown tag.
std::unique_ptr<ACatchDesc> NewCatchOfTag(OSType tag, SInt32 id);

}  // namespace debugger
