/*
 * Breakpoints and catches build their own display texts, test themselves against the line a method
 * run is on, and write or read their state on a stream. The texts pass through PutCut, which cuts
 * them to the caller's buffer. Saving and loading both start with the base class part and stop at
 * the first nonzero error, so the two methods of a class have to keep the same field order.
 * NewCatchOfTag makes the empty catch that a later load fills in.
 */
#include "debugger/breaks/TraceDescs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "debugger/AStack.h"
#include "debugger/breaks/BreakManager.h"
#include "framework/system/SortOrder.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/EditorServices.h"
#include "language/core/LineInterpreter.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "platform/Memory.h"

namespace debugger {
namespace {

// The length sits in byte 0, so the characters start at byte 1 and there is no terminator to rely
// on.
std::string PText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// The size counts the length byte: 32 leaves room for 31 characters. Sizes above 256 are taken as
// 256, since a length byte can't count past 255. Below 1 nothing is written, not even a length.
void PutCut(const std::string& from, StringPtr text, SInt32 size) {
  if (size < 1) return;
  const size_t room = size_t(std::min<SInt32>(size, 256) - 1);
  text[0] = UInt8(std::min(from.size(), room));
  std::memcpy(text + 1, from.data(), text[0]);
}

std::string ListText(SInt16 list, SInt16 item) {
  Str255 s = {0};
  // The string starts out empty, so a lookup that writes nothing gives an empty text.
  GetIndStringText(s, list, item);
  return PText(s);
}

// The target needs 32 bytes. Bytes past the copied name keep their old contents, so only the
// length byte tells where the name ends.
void CopyName31(StringPtr to, ConstStr255Param from) {
  to[0] = std::min<UInt8>(from[0], 31);
  std::memcpy(to + 1, from + 1, to[0]);
}

// The text of one token as the method editor shows it.
std::string TokenWords(const language::CodeToken& token) {
  SInt16 style = 0;
  return language::TokenText(language::TokenTextSource{}, token, &style);
}

std::string CommandName(SInt16 command) {
  // A catch made empty for loading has command 0, which must not become a token; its name is empty
  // until the number is read.
  if (command <= 0) return {};
  language::CodeToken token;
  language::MakeCommandToken(&token, command);
  return TokenWords(token);
}

SInt32 PutName(VStreamVIT* stream, ConstStr255Param name) { return stream->PutPString(name); }

// The whole name leaves the stream; 31 characters are kept.
SInt32 GetName31(VStreamVIT* stream, StringPtr name) {
  Str255 full = {0};
  const SInt32 err = stream->GetPString(full, 255);
  // The name is replaced even when the read failed, so after an error the old name is gone.
  CopyName31(name, full);
  return err;
}

}  // namespace

void CodeTextCut(Handle code, StringPtr text, SInt32 size) {
  // Emptied before anything can fail, so missing code or a failed conversion leaves an empty text
  // and not stale characters.
  if (size >= 1) text[0] = 0;
  if (!code) return;
  Handle chars = nullptr;
  SInt32 length = 0;
  if (language::CodeToText(nullptr, code, &chars, &length) != noErr || !chars) return;
  // A negative length would turn into a huge size_t, hence the clamp. The characters are copied
  // out before the handle is disposed.
  PutCut(std::string(*chars, size_t(std::max<SInt32>(length, 0))), text, size);
  DisposeHandle(chars);
}

// Takes over the descriptor; kind_ keeps its default of 1.
ABreakDesc::ABreakDesc(SInt32 id, std::unique_ptr<ACodeDesc> code, SInt16 line, bool persistent)
    : ATraceDesc(id), code_(std::move(code)), line_(line), persistent_(persistent ? 1 : 0) {}

void ABreakDesc::GetConditionText(StringPtr text, SInt32 size) const {
  CodeTextCut(Condition(), text, size);
}

void ABreakDesc::GetName(StringPtr text, SInt32 size) {
  Str255 name = {0};
  if (code_) code_->GetDisplayName(name, 256, false);
  PutCut(PText(name) + ListText(kDisplayWordsList, kBreakLineWordItem) + std::to_string(line_),
         text, size);
}

void ABreakDesc::GetReasonText(StringPtr text, SInt32 size) {
  PutCut(ListText(kTraceReasonList, kBreakReasonItem), text, size);
}

SInt32 ABreakDesc::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ATraceDesc::SaveToStreamVIT(stream);
  if (err == 0) err = stream->PutWord(&line_);
  if (err == 0) err = stream->PutWord(&kind_);
  if (err == 0 && code_) err = WriteCodeDesc(stream, code_.get());
  return err;
}

SInt32 ABreakDesc::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ATraceDesc::LoadFromStreamVIT(stream, tag);
  if (err == 0) err = stream->GetWord(&line_);
  if (err == 0) err = stream->GetWord(&kind_);
  if (err == 0) err = ReadCodeDesc(stream, &code_);
  // The flag has no field in the stream, so it is set here, whatever err says.
  persistent_ = 1;
  return err;
}

void ACatchDesc::GetConditionText(StringPtr text, SInt32 size) const {
  CodeTextCut(Condition(), text, size);
}

void ACatchCommand::GetName(StringPtr text, SInt32 size) {
  PutCut(CommandName(command_), text, size);
}

void ACatchCommand::GetReasonText(StringPtr text, SInt32 size) {
  PutCut(ListText(kTraceReasonList, kCatchReasonItem) + CommandName(command_), text, size);
}

bool ACatchCommand::Matches(language::MethodRunState* run) const {
  return run->lineHandle && language::CodeContainsCommand(run->lineHandle, command_, nullptr);
}

SInt32 ACatchCommand::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ATraceDesc::SaveToStreamVIT(stream);
  return err == 0 ? stream->PutWord(&command_) : err;
}

SInt32 ACatchCommand::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ATraceDesc::LoadFromStreamVIT(stream, tag);
  return err == 0 ? stream->GetWord(&command_) : err;
}

ACatchMethod::ACatchMethod(SInt32 id, ConstStr255Param name) : ACatchDesc(id) {
  if (name) CopyName31(name_, name);
}

void ACatchMethod::GetName(StringPtr text, SInt32 size) { PutCut(PText(name_), text, size); }

void ACatchMethod::GetReasonText(StringPtr text, SInt32 size) {
  PutCut(ListText(kTraceReasonList, kCatchReasonItem) + PText(name_), text, size);
}

bool ACatchMethod::Matches(language::MethodRunState* run) const {
  Handle line = run->lineHandle;
  if (!line) return false;
  SInt16 pos = 0;
  for (;;) {
    language::CodeToken token;
    const SInt16 before = pos;
    language::NextToken(line, &token, &pos);
    const UInt8 kind = language::TokenKind(token.bytes);
    // A token that doesn't move the position would keep the loop going forever, so it ends the
    // search just as the end of the line does.
    if (kind == language::kTokEndOfLine || pos == before) return false;
    if (kind != language::kTokMethodName) continue;
    // A name token has its length in byte 2 and its characters from byte 3. The length is cut to
    // 31 because name_ was cut the same way: a 40-character name in the line is compared by its
    // first 31.
    const UInt8 length = std::min<UInt8>(token.bytes[2], 31);
    if (CompareTextKeys(token.bytes + 3, name_ + 1, length, name_[0]) == kCompareEqual) return true;
  }
}

SInt32 ACatchMethod::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ATraceDesc::SaveToStreamVIT(stream);
  return err == 0 ? PutName(stream, name_) : err;
}

SInt32 ACatchMethod::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ATraceDesc::LoadFromStreamVIT(stream, tag);
  return err == 0 ? GetName31(stream, name_) : err;
}

ACatchVariable::ACatchVariable(SInt32 id, ConstStr255Param name, bool interprocess)
    : ACatchDesc(id), interprocess_(interprocess ? 1 : 0) {
  if (name) CopyName31(name_, name);
}

void ACatchVariable::GetName(StringPtr text, SInt32 size) {
  // A plain variable's name is shown as kept. An interprocess one goes through a token, so that it
  // reads as it does in the method editor.
  if (!interprocess_) return PutCut(PText(name_), text, size);
  language::CodeToken token;
  language::MakeNameToken(&token, language::kTokInterprocessVar, name_);
  PutCut(TokenWords(token), text, size);
}

void ACatchVariable::GetReasonText(StringPtr text, SInt32 size) {
  Str255 name = {0};
  GetName(name, 256);
  PutCut(ListText(kTraceReasonList, kCatchReasonItem) + PText(name), text, size);
}

SInt32 ACatchVariable::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ATraceDesc::SaveToStreamVIT(stream);
  const UInt8 flag = interprocess_;
  if (err == 0) err = stream->WriteData(&flag, 1);
  return err == 0 ? PutName(stream, name_) : err;
}

SInt32 ACatchVariable::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ATraceDesc::LoadFromStreamVIT(stream, tag);
  if (err == 0) err = stream->ReadData(&interprocess_, 1);
  return err == 0 ? GetName31(stream, name_) : err;
}

// The expression is owned from here on. Its text is kept in text_ for GetName, so whatever changes
// expression_ must also renew text_, as loading does.
ACatchExpression::ACatchExpression(SInt32 id, Handle code) : ACatchDesc(id), expression_(code) {
  CodeTextCut(expression_, text_, 256);
}

ACatchExpression::~ACatchExpression() {
  if (expression_) DisposeHandle(expression_);
}

void ACatchExpression::GetName(StringPtr text, SInt32 size) { PutCut(PText(text_), text, size); }

void ACatchExpression::GetReasonText(StringPtr text, SInt32 size) {
  PutCut(ListText(kTraceReasonList, kCatchReasonItem), text, size);
}

bool ACatchExpression::Matches(language::MethodRunState* run) const {
  LangValue value;
  // An evaluation that fails counts as false, so it doesn't stop the run. The value is disposed on
  // both paths, but only after its truth has been taken.
  const bool ran = EvaluateForBreak(run, expression_, &value);
  const bool truth = ran && CatchTruth(value);
  DisposeValue(&value);
  return truth;
}

SInt32 ACatchExpression::SaveToStreamVIT(VStreamVIT* stream) {
  SInt32 err = ATraceDesc::SaveToStreamVIT(stream);
  return err == 0 ? WriteStreamCode(stream, expression_) : err;
}

SInt32 ACatchExpression::LoadFromStreamVIT(VStreamVIT* stream, OSType tag) {
  SInt32 err = ATraceDesc::LoadFromStreamVIT(stream, tag);
  if (err != 0) return err;
  // Read into a local first: a failed read returns with the old expression and its text still in
  // place.
  Handle code = nullptr;
  if ((err = ReadStreamCode(stream, &code)) != 0) return err;
  if (expression_) DisposeHandle(expression_);
  expression_ = code;
  CodeTextCut(expression_, text_, 256);
  return 0;
}

// The zero, null and false arguments only fill the constructors; LoadFromStreamVIT puts the real
// values in.
std::unique_ptr<ACatchDesc> NewCatchOfTag(OSType tag, SInt32 id) {
  switch (tag) {
    case kCatchCommandTag: return std::make_unique<ACatchCommand>(id, SInt16(0));
    case kCatchMethodTag: return std::make_unique<ACatchMethod>(id, nullptr);
    case kCatchVariableTag: return std::make_unique<ACatchVariable>(id, nullptr, false);
    case kCatchExpressionTag: return std::make_unique<ACatchExpression>(id, nullptr);
    default: return nullptr;
  }
}

}  // namespace debugger
