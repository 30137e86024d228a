// The watch item base, its holders, the item-id registry, the payload text
// form, and the factory that turns tokens and lines into items. The
// expression item lives here too: it is what every line falls back to.
//
// The registry. A list row keeps a 32-bit id. Where the design kept an
// object's address (or a variable record's address with its low bits set),
// we keep a number of the registry shifted left by 2 with the same low
// bits: an item registers when a row's copy is made and leaves when it is
// deleted, and a variable is registered by scope and name. An id that
// outlived what it named finds nothing and decodes to no item. Numbers
// start at 64, so every registry id is above the parameter ids (32-255).

#include "language/core/WatchItems.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/PStrings.h"
#include "framework/system/StreamBytes.h"
#include "framework/system/StringLists.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/DisplayTexts.h"
#include "language/core/EditorServices.h"
#include "language/core/TokenizedCode.h"
#include "language/core/WatchTexts.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

namespace language {

// ---- The registry.

namespace {

constexpr UInt32 kFirstRegistryNumber = 64;
constexpr UInt32 kLastRegistryNumber = 0x3FFFFFFF;

struct WatchVariableKey {
  UInt8 scope = 0;
  std::string name;
  bool operator<(const WatchVariableKey& other) const {
    return scope != other.scope ? scope < other.scope : name < other.name;
  }
};

// Every live item a row holds by number, and every variable an id names.
struct WatchItemRegistry {
  std::unordered_map<UInt32, AWatch*> items;
  std::unordered_map<UInt32, WatchVariableKey> variables;
  std::map<WatchVariableKey, UInt32> variableNumbers;
  UInt32 next = kFirstRegistryNumber;

  bool InUse(UInt32 n) const { return items.count(n) != 0 || variables.count(n) != 0; }
  // A free number; 0 when every number is taken.
  UInt32 Take() {
    for (UInt32 tries = 0; tries <= kLastRegistryNumber; ++tries) {
      const UInt32 n = next;
      next = next >= kLastRegistryNumber ? kFirstRegistryNumber : next + 1;
      if (!InUse(n)) return n;
    }
    return 0;
  }
};

WatchItemRegistry& Registry() {
  static WatchItemRegistry registry;
  return registry;
}

}  // namespace

struct WatchItemRegistryAccess {
  // Registers a row's copy; its id, 0 when the registry cannot grow.
  static UInt32 Register(AWatch* item) {
    WatchItemRegistry& r = Registry();
    const UInt32 n = r.Take();
    if (n == 0) return 0;
    try {
      r.items.emplace(n, item);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    item->registryNumber_ = n;
    return n << 2 | kWatchIdObject;
  }
  static void Unregister(AWatch* item) {
    if (item->registryNumber_ != 0) Registry().items.erase(item->registryNumber_);
    item->registryNumber_ = 0;
  }
};

AWatch* FindLiveWatchItem(UInt32 id) {
  if ((id & kWatchIdFormMask) != kWatchIdObject || id <= kWatchIdLastParameter) return nullptr;
  const auto it = Registry().items.find(id >> 2);
  return it == Registry().items.end() ? nullptr : it->second;
}

bool FindWatchVariableId(UInt32 id, UInt8* scope, StringPtr name) {
  const UInt32 form = id & kWatchIdFormMask;
  if (form != kWatchIdProcessVariable && form != kWatchIdInterprocessVariable) return false;
  const auto it = Registry().variables.find(id >> 2);
  if (it == Registry().variables.end() || it->second.scope != form - 1) return false;
  *scope = it->second.scope;
  MakePString(it->second.name.data(), name, SInt16(it->second.name.size()));
  return true;
}

UInt32 WatchVariableId(UInt8 scope, ConstStr255Param name) {
  WatchItemRegistry& r = Registry();
  WatchVariableKey key{scope, std::string(reinterpret_cast<const char*>(name + 1), name[0])};
  const UInt32 form = scope == 2 ? kWatchIdInterprocessVariable : kWatchIdProcessVariable;
  try {
    const auto found = r.variableNumbers.find(key);
    if (found != r.variableNumbers.end()) return found->second << 2 | form;
    const UInt32 n = r.Take();
    if (n == 0) return 0;
    r.variables.emplace(n, key);
    r.variableNumbers.emplace(std::move(key), n);
    return n << 2 | form;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void ReleaseWatchItemID(UInt32 id) {
  if (AWatch* item = FindLiveWatchItem(id)) item->ReleaseUse();
}

SInt32 LiveWatchItemCount() { return SInt32(Registry().items.size()); }

void ResetWatchItemsForTests() {
  WatchItemRegistry& r = Registry();
  r.variables.clear();
  r.variableNumbers.clear();
  r.next = kFirstRegistryNumber;
}

// ---- The base and its holders.

SInt16 WatchDisplayOptions(SInt32 flags) {
  SInt16 options = 0;
  if (flags & kWatchQuoteTexts) options |= kDisplayDelimitTexts;
  if (flags & kWatchHexadecimal) options |= kDisplayHexadecimal;
  if (flags & kWatchShowTypes) options |= kDisplayTypeName;
  if (flags & kWatchSelectedElement) options |= kDisplayCurrentElement;
  return options;
}

AWatch::~AWatch() { WatchItemRegistryAccess::Unregister(this); }

void AWatch::ReleaseUse() {
  if (--useCount_ <= 0) delete this;
}

bool AWatch::IsSameKind(const AWatch* other) const {
  return other != nullptr && other->Type() == Type();
}

void AWatch::GetLabel(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) {
  (void)size, (void)frame, (void)flags;
  text[0] = 0;
}

void AWatch::GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) {
  (void)size, (void)frame, (void)flags;
  text[0] = 0;
}

void AWatch::GetValue(LangValue* out) { *out = LangValue{}; }

bool AWatch::SetValue(LangValue* value) {
  (void)value;
  return false;
}

UInt8 AWatch::GetValueKind(SInt32* length) {
  LangValue value;
  GetValue(&value);
  const UInt8 type = value.type;
  *length = IsArrayType(type) ? value.array.count : value.size;
  DisposeValue(&value);
  return type;
}

UInt32 AWatch::MakeItemID() const {
  AWatch* copy = nullptr;
  try {
    copy = NewInstance();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (copy == nullptr) return 0;
  const UInt32 id = WatchItemRegistryAccess::Register(copy);
  if (id == 0) {
    delete copy;
    return 0;
  }
  copy->useCount_ = 1;
  return id;
}

bool AWatch::SetValueFromText(ConstStr255Param text, MethodFrame* frame) {
  (void)text, (void)frame;
  return false;
}

bool AWatch::Refresh(AWatchRows* view, SInt32 row, bool rebuild) {
  (void)view, (void)row, (void)rebuild;
  return true;
}

AWatchRef& AWatchRef::operator=(const AWatchRef& other) {
  if (this != &other) SetWatch(other.item_);
  return *this;
}

void AWatchRef::SetWatch(AWatch* item) {
  // Taking the new use first keeps an item alive that is set again.
  if (item != nullptr) item->AddUse();
  ReleaseWatch();
  item_ = item;
}

void AWatchRef::ReleaseWatch() {
  AWatch* item = std::exchange(item_, nullptr);
  if (item != nullptr) item->ReleaseUse();
}

// ---- Payload texts.

namespace {

// Reads and drops n bytes without allocating.
SInt32 SkipWatchBytes(VStreamVIT* stream, SInt32 n) {
  UInt8 scrap[256];
  while (n > 0) {
    const SInt32 step = std::min<SInt32>(n, SInt32(sizeof scrap));
    const SInt32 err = stream->ReadData(scrap, step);
    if (err != 0) return err;
    n -= step;
  }
  return 0;
}

}  // namespace

SInt32 ReadWatchText(VStreamVIT* stream, StringPtr text, SInt16 capacity) {
  text[0] = 0;
  SInt16 length = 0;
  SInt32 err = stream->GetWord(&length);
  if (err != 0) return err;
  if (length < 0) return -1;  // no writer gives a negative length
  const SInt16 kept = std::min<SInt16>(length, std::min<SInt16>(capacity, 255));
  err = stream->ReadData(text + 1, kept);
  if (err != 0) return err;
  text[0] = UInt8(kept);
  return SkipWatchBytes(stream, length - kept);
}

SInt32 WriteWatchText(VStreamVIT* stream, ConstStr255Param text) {
  return stream->PutPString(text);
}

// ---- The factory.

namespace {

constexpr SInt16 kWatchNameLength = 31;

void WatchTokenName(const UInt8* token, StringPtr name) {
  MakePString(token + 3, name, std::min<SInt16>(token[2], kWatchNameLength));
  TruncatePString(name, kWatchNameLength);
}

// "{" number "}" at *pos: the number truncated toward zero.
bool ReadWatchElementIndex(Handle code, SInt16* pos, SInt32* index) {
  CodeToken token;
  NextToken(code, &token, pos);
  if (TokenKind(token.bytes) != kTokOpenBrace) return false;
  NextToken(code, &token, pos);
  if (TokenKind(token.bytes) != kTokConstant) return false;
  const UInt8 sub = token.bytes[2];
  double number = 0;
  if (sub == kConstReal)
    number = TokenReal(token.bytes);
  else if (sub == kConstLong)
    number = SInt32(UInt32(TokenWord(token.bytes, 4)) << 16 | UInt16(TokenWord(token.bytes, 6)));
  else
    return false;
  if (!(number > -2147483648.0 && number < 2147483648.0)) return false;
  NextToken(code, &token, pos);
  if (TokenKind(token.bytes) != kTokCloseBrace) return false;
  *index = SInt32(number);
  return true;
}

// What follows a named item: nothing, or one or two element indexes
// (anything after the second is not looked at). False for anything else.
bool ApplyWatchIndexes(AWatch* item, Handle code, SInt16 pos) {
  CodeToken token;
  SInt16 peek = pos;
  NextToken(code, &token, &peek);
  if (TokenKind(token.bytes) == kTokEndOfLine) return true;
  auto* indexable = dynamic_cast<AWatchIndexable*>(item);
  SInt32 index = 0;
  if (indexable == nullptr || !ReadWatchElementIndex(code, &pos, &index)) return false;
  indexable->SetElementIndex(index);
  peek = pos;
  NextToken(code, &token, &peek);
  if (TokenKind(token.bytes) == kTokEndOfLine) return true;
  if (!ReadWatchElementIndex(code, &pos, &index)) return false;
  indexable->SetElementIndex2(index);
  return true;
}

// The kind that closes a bracket kind; 0 for a kind that opens none.
UInt8 WatchClosingKind(UInt8 kind) {
  switch (kind) {
    case kTokOpenParen: return kTokCloseParen;
    case kTokOpenBrace: return kTokCloseBrace;
    case kTokCharRefOpen: return kTokCharRefClose;
    default: return 0;
  }
}

}  // namespace

AWatch* NewWatchFromToken(TableStructure* context, const UInt8* b) {
  Str255 name;
  switch (TokenKind(b)) {
    case kTokField: {
      const SInt16 field = TokenWord(b, 2);
      SInt16 table = TokenWord(b, 4);
      if (TokenWord(b, 6) != 0) return nullptr;  // a subfield reads as an expression
      if (table == 0 && context != nullptr) table = context->TableNumber();
      if (table <= 0) return nullptr;
      if (field == 0) return new AWatchFile(table);
      return new AWatchField(table, field);
    }
    case kTokProcessVar:
    case kTokInterprocessVar:
      WatchTokenName(b, name);
      return new AWatchVariable(
          TokenKind(b) == kTokProcessVar ? kWatchProcessVariable : kWatchInterprocessVariable,
          name);
    case kTokParameter: {
      const SInt16 number = TokenWord(b, 2);
      return number >= 0 ? new AWatchParameter(number) : nullptr;
    }
    case kTokLocalVar: WatchTokenName(b, name); return new AWatchLocalVariable(name);
    case kTokConstantName: {
      Str255 stored;
      MakePString(b + 3, stored, b[2]);
      GetConstantName(stored, name);
      return new AWatchConstant(name);
    }
    default: return nullptr;
  }
}

AWatch* NewWatchFromText(TableStructure* context, Handle code) {
  if (code == nullptr) return nullptr;
  SInt16 pos = 0;
  CodeToken first;
  NextToken(code, &first, &pos);
  AWatch* item = NewWatchFromToken(context, first.bytes);
  if (item != nullptr && !ApplyWatchIndexes(item, code, pos)) {
    delete item;
    item = nullptr;
  }
  if (item == nullptr) {
    return new AWatchExpression(context, code);
  }
  DisposeHandle(code);
  return item;
}

AWatch* NewWatchAtToken(TableStructure* context, Handle line, SInt16 position, SInt16* count) {
  *count = 0;
  if (line == nullptr || position < 1) return nullptr;
  SInt16 pos = 0;
  CodeToken token;
  for (SInt16 n = 1; n <= position; ++n) {
    NextToken(line, &token, &pos);
    if (TokenKind(token.bytes) == kTokEndOfLine) return nullptr;
  }
  AWatch* single = NewWatchFromToken(context, token.bytes);
  const UInt8 kind = TokenKind(token.bytes);
  const bool callable = kind == kTokCommand || kind == kTokMethodName || kind == kTokPluginRoutine;
  SInt16 peek = pos;
  CodeToken next;
  NextToken(line, &next, &peek);
  const UInt8 open = TokenKind(next.bytes);
  const UInt8 close = WatchClosingKind(open);
  if (close == 0 || (single == nullptr && !callable)) {
    if (single != nullptr) *count = 1;
    return single;
  }
  // The name and its brackets through the matching closing one, counting
  // the nesting of that pair only.
  Handle copy = NewTokenizedLine();
  if (copy == nullptr) {
    if (single != nullptr) *count = 1;
    return single;
  }
  SInt16 copied = 0;
  bool balanced = false;
  bool failed = AppendToken(copy, token) != noErr;
  ++copied;
  SInt32 depth = 0;
  for (SInt16 at = pos; !failed && !balanced;) {
    CodeToken t;
    NextToken(line, &t, &at);
    const UInt8 k = TokenKind(t.bytes);
    if (k == kTokEndOfLine) break;
    failed = AppendToken(copy, t) != noErr;
    ++copied;
    if (k == open) ++depth;
    if (k == close && --depth == 0) balanced = true;
  }
  if (!balanced || failed) {
    DisposeHandle(copy);
    if (single != nullptr) *count = 1;
    return single;
  }
  delete single;
  *count = copied;
  return NewWatchFromText(context, copy);
}

void GetFieldWatchNumbers(const AWatch* item, SInt16* table, SInt16* field) {
  *table = *field = 0;
  if (const auto* f = dynamic_cast<const AWatchField*>(item)) {
    *table = f->Table();
    *field = f->Field();
  }
}

void WatchErrorText(const AWatch* item, Str255 out) {
  out[0] = 0;
  const SInt16 error = item ? item->LastError() : 0;
  if (error == 0) {
    // Nothing failed: the value is simply undefined, and says so.
    const LangValue undefined;
    FormatValueForDisplay(&undefined, kDisplayWholeArray, out, 256, 0);
    return;
  }
  GetIndStringText(out, kWatchTexts, kWatchErrorItem);
  AppendWatchNumber(out, 256, error);
}

// ---- Expressions.

AWatchExpression::AWatchExpression(TableStructure* context, Handle code)
    : AWatch(kWatchExpression), context_(context), code_(code) {
  ComputeText();
}

AWatchExpression::~AWatchExpression() {
  if (code_) DisposeHandle(code_);
}

void AWatchExpression::ComputeText() {
  text_[0] = 0;
  Handle text = nullptr;
  SInt32 length = 0;
  if (code_ == nullptr || CodeToText(context_, code_, &text, &length) != noErr) return;
  if (text != nullptr) {
    MakePString(*text, text_, SInt16(std::min<SInt32>(length, 255)));
    TruncatePString(text_, text_[0]);
    DisposeHandle(text);
  }
}

bool AWatchExpression::IsSameKind(const AWatch* other) const {
  const auto* e = dynamic_cast<const AWatchExpression*>(other);
  return e != nullptr && ComparePStringsBinary(e->text_, text_) == 0;
}

AWatch* AWatchExpression::NewInstance() const {
  Handle code = nullptr;
  if (code_ != nullptr) {
    code = code_;
    if (HandToHand(&code) != noErr) return nullptr;
  }
  auto* copy = new AWatchExpression(nullptr, nullptr);
  if (copy == nullptr) {
    if (code) DisposeHandle(code);
    return nullptr;
  }
  copy->code_ = code;
  std::memcpy(copy->text_, text_, size_t(text_[0]) + 1);
  return copy;
}

void AWatchExpression::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  CopyPString(text_, text, size);
}

SInt16 AWatchExpression::Evaluate(MethodFrame* frame, LangValue* out) {
  *out = LangValue{};
  if (code_ == nullptr) return 0;
  debugger::AStack* chain = debugger::RunningCallChain();
  debugger::AStackEntry entry;
  const bool withLevel =
      frame != nullptr && chain != nullptr && chain->FindEntryByFrame(frame, &entry);
  const SInt16 error = RunCodeForDebugger(withLevel ? &entry : nullptr, code_, out);
  if (error != 0) DisposeValue(out);
  return error;
}

void AWatchExpression::GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) {
  text[0] = 0;
  LangValue value;
  error_ = Evaluate(frame, &value);
  if (error_ != 0) {
    AppendWatchListText(text, size, kWatchTexts, kWatchErrorItem);
    AppendWatchNumber(text, size, error_);
    return;
  }
  FormatWatchValue(&value, kDisplayWholeArray, text, size, flags, frame);
  DisposeValue(&value);
}

void AWatchExpression::GetValue(LangValue* out) { error_ = Evaluate(nullptr, out); }

UInt8 AWatchExpression::GetValueKind(SInt32* length) { return AWatch::GetValueKind(length); }

SInt32 AWatchExpression::SaveToStreamVIT(VStreamVIT* stream) {
  // The context table as a field reference: the table (0 alone for none),
  // field 0, an empty subtable path.
  const SInt16 table = context_ != nullptr ? context_->TableNumber() : 0;
  SInt32 err = stream->PutWord(&table);
  if (err == 0 && table != 0) {
    const SInt16 zero = 0;
    err = stream->PutWord(&zero);
    if (err == 0) err = stream->PutWord(&zero);
  }
  if (err != 0) return err;
  const SInt32 length = code_ != nullptr ? SInt32(GetHandleSize(code_)) : 0;
  err = stream->PutLong(&length);
  if (err == 0 && length > 0) err = stream->WriteData(*code_, length);
  return err;
}

SInt32 AWatchExpression::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  SInt16 table = 0, field = 0, pathLength = 0;
  SInt32 err = ReadWatchFieldRef(stream, &table, &field, &pathLength);
  if (err != 0) return err;
  context_ = table > 0 ? OpenTableStructures().Structure(table) : nullptr;
  Handle code = nullptr;
  err = ReadWatchCode(stream, &code);
  if (err != 0) return err;
  if (code_) DisposeHandle(code_);
  code_ = code;
  ComputeText();
  return 0;
}

namespace {

// A line whose length word fits its bytes and whose tokens are all of
// known kinds: what the interpreter may be given. Names of tables and
// fields are not checked: a saved list outlives structure changes, and a
// field that went shows as an error when evaluated.
bool WatchCodeIsWhole(Handle bytes, SInt32 size) {
  const SInt16 length = LineLength(bytes);
  if (length < 0 || SInt32(length) + SInt32(kLineHeaderSize + kLineSlack) > size) return false;
  SInt16 pos = 0;
  for (SInt32 guard = 0; guard <= length; ++guard) {
    CodeToken token;
    NextToken(bytes, &token, &pos);
    const UInt8 kind = TokenKind(token.bytes);
    if (kind == kTokEndOfLine) return true;
    if (kind > kTokLastKind) return false;
  }
  return false;
}

}  // namespace

SInt32 ReadWatchFieldRef(VStreamVIT* stream, SInt16* table, SInt16* field, SInt16* pathLength) {
  *field = *pathLength = 0;
  SInt32 err = stream->GetWord(table);
  if (err != 0 || *table == 0) return err;
  err = stream->GetWord(field);
  if (err == 0) err = stream->GetWord(pathLength);
  if (err != 0) return err;
  if (*pathLength < 0 || *pathLength > 5) return -1;
  for (SInt16 n = 0; n < *pathLength && err == 0; ++n) {
    SInt16 step = 0;
    err = stream->GetWord(&step);
  }
  return err;
}

SInt32 ReadWatchCode(VStreamVIT* stream, Handle* code) {
  *code = nullptr;
  SInt32 length = 0;
  SInt32 err = stream->GetLong(&length);
  if (err != 0) return err;
  // A line is its 16-byte header, the tokens and 4 bytes of slack, and
  // never longer than its 16-bit length word allows.
  if (length < SInt32(kLineHeaderSize + kLineSlack) ||
      length > SInt32(kLineHeaderSize + kLineSlack) + 0x7FFF)
    return -1;
  // The bytes arrive before the line is made: a length the stream does not
  // hold fails on the read, with nothing allocated for it.
  Handle bytes = nullptr;
  if ((err = GetStreamBytesToHandle(stream, length, &bytes)) != 0) return err;
  if (!WatchCodeIsWhole(bytes, length)) {
    DisposeHandle(bytes);
    return -1;
  }
  *code = bytes;
  return 0;
}

}  // namespace language
