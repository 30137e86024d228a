// Published methods: prototypes, their 'PrTo' records and the table.
//
// Declarations are read from the tokenized code line by line. Per line a
// type F (5 = none), a step E of a SOAP DECLARATION (0 none, 1 after the
// command, 2 after the carrier, 3 after the type, 4 after the direction),
// the marked parameters and the names read; a closing parenthesis that
// balances the line's opening ones ends a declaration.
#include "server/services/soap/ProcInfo.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/services/soap/SoapHelpers.h"
#include "shell/ApplicationConstants.h"

namespace server {

namespace {

// Stands in for a missing published name: parameter 2 becomes "Qseven_arg2".
constexpr const char* kArgumentNamePrefix = "Qseven_arg";
constexpr size_t kPrototypeNameLimit = 254;
// Published names and carrier variables read from code are cut to this many characters.
constexpr size_t kProcInfoNameLimit = 31;
constexpr SInt16 kSoapDeclarationCommand = 782;
// Marks both a line that has declared no type yet and a free slot in the manager's argumentTypes.
constexpr UInt8 kNoType = kUndefinedType;

struct ProtoProcInfoState {
  ProcInfoManager* manager = nullptr;
};
// Holds the one table of published methods; null until BuildPublishedMethods runs and again after
// DeletePublishedMethods.
ProtoProcInfoState& ProtoProcInfos() {
  static ProtoProcInfoState state;
  return state;
}

// Widened before negating, because -32768 has no positive SInt16. Ids 5 and -5 share a bucket,
// which is harmless as FindById compares the whole id.
SInt32 ProtoBucketOf(SInt16 id) { return (id < 0 ? -SInt32(id) : SInt32(id)) % kProcInfoBuckets; }

// A command outside the list gives kNoType, which also cancels a type set earlier on the same
// line.
UInt8 ProtoTypeOfDeclarationCommand(SInt16 command) {
  switch (command) {
    case 282:
    case 283: return kLongintType;
    case 284:
    case 293: return kTextType;
    case 285: return kRealType;
    case 305: return kBooleanType;
    case 306: return kTimeType;
    case 307: return kDateType;
    case 604: return kBlobType;
    default: return kNoType;
  }
}

// An unknown position gives an empty name. Several callers want only *codeId and drop the name;
// they set it to 0 beforehand.
std::string ProtoMethodNameAt(SInt16 position, SInt16* codeId) {
  Str31 name = {0};
  if (!language::ProjectMethodAt(position, codeId, name)) return std::string();
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The value of a constant token (a literal number, or a named constant)
// as a whole number; false for anything else.
bool ProtoConstantNumber(const language::CodeToken& token, SInt32* out) {
  const UInt8* t = token.bytes;
  if (t[0] == language::kTokConstant) {
    switch (t[2]) {
      case language::kConstLong:
      case language::kConstTime: *out = SInt32(platform::ReadBE32(t + 4)); return true;
      case language::kConstReal: *out = SInt32(language::TokenReal(t)); return true;
      default: return false;
    }
  }
  if (t[0] == language::kTokConstantName) {
    Str255 name;
    language::GetConstantName(t + 2, name);
    const shell::ApplicationConstant* constant =
        shell::FindConstant(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (constant == nullptr) return false;
    if (constant->kind == shell::ConstantKind::kLongint) {
      *out = constant->longint;
      return true;
    }
    if (constant->kind == shell::ConstantKind::kReal) {
      *out = SInt32(constant->real);
      return true;
    }
  }
  return false;
}

// A literal string has its length in byte 4 and its characters from byte 5. Both forms are cut to
// 31 characters, and *out is left untouched when the answer is false.
bool ProtoConstantString(const language::CodeToken& token, std::string* out) {
  const UInt8* t = token.bytes;
  if (t[0] == language::kTokConstant && t[2] == language::kConstString) {
    out->assign(reinterpret_cast<const char*>(t + 5), std::min<size_t>(t[4], kProcInfoNameLimit));
    return true;
  }
  if (t[0] == language::kTokConstantName) {
    Str255 name;
    language::GetConstantName(t + 2, name);
    const shell::ApplicationConstant* constant =
        shell::FindConstant(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (constant == nullptr || (constant->kind != shell::ConstantKind::kFixedString &&
                                constant->kind != shell::ConstantKind::kText))
      return false;
    *out = constant->text.substr(0, kProcInfoNameLimit);
    return true;
  }
  return false;
}

// The number of a carrier "$n"; -1 when it is not one.
SInt16 ProtoCarrierIndex(const std::string& carrier) {
  // "$12" gives 12 and "$total" gives -1, since a digit must follow the dollar sign. Reading stops
  // at the first character that is not a digit.
  if (carrier.size() < 2 || carrier[0] != '$' || carrier[1] < '0' || carrier[1] > '9') return -1;
  return SInt16(std::strtol(carrier.c_str() + 1, nullptr, 10));
}

bool ProtoIsVariableToken(UInt8 kind) {
  return kind == language::kTokProcessVar || kind == language::kTokInterprocessVar ||
         kind == language::kTokLocalVar;
}

// What has been gathered of the declaration being read. It is filled token by token and emptied by
// ProtoEndDeclaration, so one line can hold several declarations.
struct ProtoDeclarationLine {
  UInt8 type = kNoType;
  SInt32 step = 0;
  // One bit per parameter number from 0 to 99, which lets a single declaration such as
  // C_LONGINT($1;$2) name several.
  std::bitset<100> marked;
  SInt32 opened = 0;
  SInt32 closed = 0;
  bool output = false;
  std::string publishedName;
  bool hasPublishedName = false;
  std::string carrier;
  bool hasCarrier = false;

  void Clear() {
    // The parenthesis counts belong to the whole line, not to one declaration, so they outlive the
    // reset.
    const SInt32 o = opened, c = closed;
    *this = ProtoDeclarationLine();
    opened = o;
    closed = c;
  }
};

// Turns the gathered line into arguments in one of two ways. Marked parameters are matched by
// number, each getting the same type. A carrier variable is matched by its published name, and
// without one it becomes a new argument. With neither, the line is just reset.
void ProtoEndDeclaration(ProcInfoCell* cell, ProtoDeclarationLine& line) {
  if (line.marked.any()) {
    for (SInt16 n = 0; n < 100; ++n) {
      if (!line.marked.test(size_t(n))) continue;
      ProcInfoArgument* argument = cell->FindByIndex(n);
      if (argument == nullptr) {
        cell->arguments.push_back(std::make_unique<ProcInfoArgument>());
        argument = cell->arguments.back().get();
        argument->index = n;
      }
      // For numbered parameters the number decides the direction: $0 is the method's result and so
      // an output, the rest are inputs. The direction read into line.output applies to carrier
      // variables.
      argument->direction = n == 0 ? 1 : 0;
      argument->type = line.type;
      // Without a published name the earlier one stays, so a plain C_TEXT($1) after a SOAP
      // declaration of $1 changes the type and keeps the name.
      if (line.hasPublishedName) {
        argument->name = line.publishedName;
        argument->hasName = true;
      }
    }
  } else if (line.hasCarrier) {
    ProcInfoArgument* argument = nullptr;
    if (line.hasPublishedName) {
      for (auto& a : cell->arguments)
        if (a->hasName && a->name == line.publishedName) {
          argument = a.get();
          break;
        }
    }
    if (argument == nullptr) {
      cell->arguments.push_back(std::make_unique<ProcInfoArgument>());
      argument = cell->arguments.back().get();
    }
    argument->direction = line.output ? 1 : 0;
    argument->type = line.type;
    // A variable declared without a published name is published under its own name.
    argument->name = line.hasPublishedName ? line.publishedName : line.carrier;
    argument->hasName = true;
    argument->variable = line.carrier;
    argument->hasVariable = true;
    const SInt16 index = ProtoCarrierIndex(line.carrier);
    if (index >= 0) argument->index = index;
  }
  line.Clear();
}

// Reads one line as a small state machine. In SOAP DECLARATION(vTotal;1;2;"total") the command
// sets step 1, vTotal becomes the carrier (step 2), 1 the type (step 3), 2 makes it an output
// (step 4) and "total" is its published name; the closing parenthesis stores it. In C_LONGINT($1)
// the command sets the type, $1 is marked and the parenthesis stores it.
void ProtoReadDeclarationLine(ProcInfoCell* cell, Handle code) {
  ProtoDeclarationLine line;
  SInt16 pos = 0;  // positions count from the first token
  for (;;) {
    language::CodeToken token;
    // A token that does not advance the position ends the loop, so a damaged line cannot hold it
    // forever.
    const SInt16 before = pos;
    language::NextToken(code, &token, &pos);
    const UInt8 kind = token.bytes[0];
    if (kind == language::kTokEndOfLine || pos == before) break;
    switch (kind) {
      case language::kTokCommand: {
        const SInt16 command = language::TokenWord(token.bytes, 2);
        if (command == kSoapDeclarationCommand)
          line.step = 1;
        else
          line.type = ProtoTypeOfDeclarationCommand(command);
        break;
      }
      case language::kTokSeparator: break;
      case language::kTokOpenParen: ++line.opened; break;
      case language::kTokParameter: {
        const SInt16 n = language::TokenWord(token.bytes, 2);
        // A parameter counts only after a declaring command, so the $1 of an ordinary statement is
        // passed over. The range test comes before marked.set, which throws for positions outside
        // the bitset.
        if ((line.type != kNoType || line.step == 1) && n >= 0 && n < 100) {
          line.marked.set(size_t(n));
          if (line.step == 1) line.step = 2;
        }
        break;
      }
      case language::kTokConstant:
      case language::kTokConstantName: {
        SInt32 number = 0;
        // A constant's meaning depends on its place. The step moves on even when the value cannot
        // be read as a number, so the constants after it keep their places. An integer type is
        // stored as longint.
        if (line.step == 2) {
          if (ProtoConstantNumber(token, &number))
            line.type = number == kIntegerType ? UInt8(kLongintType) : UInt8(number);
          line.step = 3;
        } else if (line.step == 3) {
          if (ProtoConstantNumber(token, &number)) line.output = number == 2;
          line.step = 4;
        } else if (line.step == 4) {
          line.hasPublishedName = ProtoConstantString(token, &line.publishedName);
        }
        break;
      }
      case language::kTokCloseParen:
        ++line.closed;
        // Counting both sides lets a declaration sit inside other parentheses: after "((" the
        // first ")" leaves 1 against 2 and the declaration stays open. A call with neither type
        // nor step stores nothing.
        if (line.closed >= line.opened && (line.type != kNoType || line.step != 0))
          ProtoEndDeclaration(cell, line);
        break;
      default:
        if (ProtoIsVariableToken(kind) && line.step == 1) {
          // An interprocess variable keeps its "<>" so that it is read in
          // its own scope when the call is bound and answered.
          line.carrier = kind == language::kTokInterprocessVar ? "<>" : "";
          // The token keeps the name's length in byte 2 and its characters from byte 3.
          line.carrier.append(reinterpret_cast<const char*>(token.bytes + 3),
                              std::min<size_t>(token.bytes[2], kProcInfoNameLimit));
          line.hasCarrier = true;
          line.step = 2;
        } else {
          // Dropping the type keeps a declaring command from claiming parameters that come later
          // on the line, after an unrelated token.
          line.type = kNoType;
        }
        break;
    }
  }
}

// The zero is written even for an empty text, and a longer text is cut at 254 bytes, so one string
// takes at most 255 bytes of the record.
void ProtoAppendZeroTerminated(std::vector<UInt8>* out, const std::string& text) {
  const size_t n = std::min(text.size(), kPrototypeNameLimit);
  out->insert(out->end(), text.begin(), text.begin() + std::ptrdiff_t(n));
  out->push_back(0);
}

}  // namespace

// Makes the default name on first use and keeps it, after which the argument counts as named. With
// no name and no index the answer is the empty string.
const std::string& ProcInfoArgument::Name() {
  if (!hasName && index >= 0) {
    name = kArgumentNamePrefix + std::to_string(index);
    hasName = true;
  }
  return name;
}

// The same on-demand rule for the carrier: index 1 without a variable gives "$1".
const std::string& ProcInfoArgument::Variable() {
  if (!hasVariable && index >= 0) {
    variable = "$" + std::to_string(index);
    hasVariable = true;
  }
  return variable;
}

// The position is kept in the cell, so two walks over the same cell at once would disturb each
// other.
ProcInfoArgument* ProcInfoCell::First() {
  cursor = 0;
  return arguments.empty() ? nullptr : arguments[0].get();
}

ProcInfoArgument* ProcInfoCell::Next() {
  ++cursor;
  return cursor < SInt32(arguments.size()) ? arguments[size_t(cursor)].get() : nullptr;
}

ProcInfoArgument* ProcInfoCell::FindByIndex(SInt16 n) {
  for (auto& a : arguments)
    if (a->index == n) return a.get();
  return nullptr;
}

// Compares through Name(), so a parameter without a published name is found under its default one:
// "Qseven_arg2" finds input $2.
ProcInfoArgument* ProcInfoCell::FindInputByName(std::string_view name) {
  for (auto& a : arguments)
    if (a->direction == 0 && a->Name() == name) return a.get();
  return nullptr;
}

// Looks only at names already set and makes no default ones. A new argument comes back without the
// name; the caller fills it in.
ProcInfoArgument* ProcInfoCell::FindOrAddByName(std::string_view name) {
  for (auto& a : arguments)
    if (a->hasName && a->name == name) return a.get();
  arguments.push_back(std::make_unique<ProcInfoArgument>());
  return arguments.back().get();
}

// Inputs $1 and $3 give 3, the gap included; 0 means that no input has a number above 0.
SInt16 ProcInfoCell::MaxInputIndex() const {
  SInt16 most = 0;
  for (const auto& a : arguments)
    if (a->direction == 0 && a->index >= 0) most = std::max(most, a->index);
  return most;
}

bool ProcInfoCell::HasInput() const {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const auto& a) { return a->direction == 0; });
}

bool ProcInfoCell::HasOutput() const {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const auto& a) { return a->direction == 1; });
}

// The method's id, its name and the link to the next cell stay, so the cell can be refilled while
// it remains in its bucket.
void ProcInfoCell::Clear() {
  arguments.clear();
  documentation.clear();
  documentationLoaded = false;
  cursor = 0;
}

// A record is a run of zero-terminated strings, four per argument: "IN", "amount", "$1", "1" gives
// an input called amount with index 1 and type 1. A name already in the cell is updated in place.
// A string that is neither IN nor OUT where one is expected is skipped by itself.
void ProcInfoCell::ReadPrototype(const UInt8* bytes, SInt32 length) {
  SInt32 at = 0;
  // The next zero-terminated string; false at the record's end or at an
  // empty string (both end the record).
  auto next = [&](std::string* out) {
    if (at >= length) return false;
    const void* zero = std::memchr(bytes + at, 0, size_t(length - at));
    // Without a closing zero the last string runs to the record's end, so the search stays inside
    // the given length.
    const SInt32 end = zero ? SInt32(static_cast<const UInt8*>(zero) - bytes) : length;
    out->assign(reinterpret_cast<const char*>(bytes + at),
                std::min<size_t>(size_t(end - at), kPrototypeNameLimit + 1));
    at = end + 1;
    return !out->empty();
  };
  std::string word;
  while (next(&word)) {
    if (word != "IN" && word != "OUT") continue;
    const SInt32 direction = word == "OUT" ? 1 : 0;
    std::string name, carrier, type;
    if (!next(&name)) return;
    ProcInfoArgument* argument = FindOrAddByName(name);
    argument->name = name;
    argument->hasName = true;
    argument->direction = direction;
    // Each field is stored as soon as it is read, so a record ending here leaves an argument with
    // name and direction but with its carrier and type unchanged.
    if (!next(&carrier)) return;
    argument->variable = carrier;
    argument->hasVariable = true;
    const SInt16 index = ProtoCarrierIndex(carrier);
    if (index >= 0) argument->index = index;
    if (!next(&type)) return;
    argument->type = UInt8(std::strtol(type.c_str(), nullptr, 10));
  }
}

// Not const because Name() and Variable() may create defaults, which then stay in the arguments.
// Strings go out in the order ReadPrototype expects.
std::vector<UInt8> ProcInfoCell::PrototypeRecord() {
  std::vector<UInt8> record;
  for (auto& a : arguments) {
    ProtoAppendZeroTerminated(&record, a->direction == 1 ? "OUT" : "IN");
    ProtoAppendZeroTerminated(&record, a->Name());
    ProtoAppendZeroTerminated(&record, a->Variable());
    ProtoAppendZeroTerminated(&record, std::to_string(a->type));
  }
  // This lone zero reads as an empty string, which ends the record; a cell without arguments gives
  // a record of one byte.
  record.push_back(0);
  return record;
}

// An existing record is resized and overwritten, otherwise a new handle is added under the
// method's id. Both ways end in SaveStructureObject, whose error is the answer.
OSErr ProcInfoCell::WritePrototype() {
  const std::vector<UInt8> record = PrototypeRecord();
  Handle data = GetPseudoResource(kPrototypeResourceType, methodId, true);
  if (data != nullptr) {
    SetHandleSize(data, Size(record.size()));
    // Must come before the copy: after a failed resize the block may be smaller than the record.
    if (MemError() != noErr) return MemError();
    std::memcpy(*data, record.data(), record.size());
    ChangedPseudoResource(data);
  } else {
    data = NewHandle(Size(record.size()));
    if (data == nullptr) return memFullErr;
    std::memcpy(*data, record.data(), record.size());
    AddPseudoResource(data, kPrototypeResourceType, methodId);
    if (const OSErr err = PseudoResError(); err != noErr) {
      // The handle was not taken over, so it is still this function's to free.
      DisposeHandle(data);
      return err;
    }
  }
  return SaveStructureObject(data, true);
}

// Lines are read from first to last, so a later declaration of a parameter overrides the type an
// earlier one gave it. A null line is skipped.
void ProcInfoCell::ReadDeclarations(Handle code) {
  if (code == nullptr) return;
  const SInt32 count = language::MethodLineCount(code);
  for (SInt32 i = 0; i < count; ++i) {
    Handle line = language::MethodLines(code)[i];
    if (line != nullptr) ProtoReadDeclarationLine(this, line);
  }
}

// Adds to whatever the cell holds, so callers pass a new or cleared cell. If the code cannot be
// loaded, the record is still written when asked for, from the arguments present. A failed write
// is not reported, and the cell in memory stays usable.
void ProcInfoCell::ParseDeclarations(bool write) {
  SInt16 lineCount = 0;
  Handle code = language::LoadMethodResource(methodId, &lineCount, nullptr);
  if (code != nullptr) {
    ReadDeclarations(code);
    language::DisposeMethodLines(code);
  }
  if (write) (void)WritePrototype();
}

ProcInfoManager::ProcInfoManager() {
  std::fill(std::begin(argumentTypes), std::end(argumentTypes), kNoType);
}

// The table owns its cells; next is read before the delete because the link goes with the cell.
ProcInfoManager::~ProcInfoManager() {
  for (ProcInfoCell*& head : buckets) {
    while (head != nullptr) {
      ProcInfoCell* next = head->next;
      delete head;
      head = next;
    }
  }
}

// A null predecessor means either the head of the bucket or no match; the returned cell tells
// which.
ProcInfoCell* ProcInfoManager::FindById(SInt16 id, ProcInfoCell** predecessor) {
  ProcInfoCell* before = nullptr;
  for (ProcInfoCell* cell = buckets[ProtoBucketOf(id)]; cell != nullptr; cell = cell->next) {
    if (cell->methodId == id) {
      if (predecessor) *predecessor = before;
      return cell;
    }
    before = cell;
  }
  if (predecessor) *predecessor = nullptr;
  return nullptr;
}

// The name must fit a Str31, so 32 characters or more are refused before the copy. The attribute
// is checked on each call: a method no longer offered is not found even while its cell is still in
// the table.
ProcInfoCell* ProcInfoManager::FindByName(std::string_view name) {
  if (name.size() >= 32) return nullptr;
  Str255 text;
  text[0] = UInt8(name.size());
  std::memcpy(text + 1, name.data(), name.size());
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 position = language::FindMethodByName(list.table, list.count, text, true);
  if (position <= 0 ||
      (language::ProjectMethodAttributes(position) & language::kMethodOfferedAsWebService) == 0)
    return nullptr;
  SInt16 codeId = 0;
  (void)ProtoMethodNameAt(position, &codeId);
  return FindById(codeId);
}

// Takes ownership. Removing the old cell first keeps one cell per id; the one passed in must not
// be in the table yet, or Remove would delete it.
void ProcInfoManager::Insert(ProcInfoCell* cell) {
  Remove(cell->methodId);
  ProcInfoCell*& head = buckets[ProtoBucketOf(cell->methodId)];
  cell->next = head;
  head = cell;
}

// Relinks through the predecessor, or through the bucket's head when there is none, then deletes
// the cell, so pointers to it held elsewhere become invalid. An unknown id changes nothing.
void ProcInfoManager::Remove(SInt16 id) {
  ProcInfoCell* before = nullptr;
  ProcInfoCell* cell = FindById(id, &before);
  if (cell == nullptr) return;
  (before ? before->next : buckets[ProtoBucketOf(id)]) = cell->next;
  delete cell;
}

SInt16 ProcInfoManager::NextOfferedFrom(SInt32 start) {
  const SInt16 count = language::ProjectMethodList().count;
  // Positions count from 1. The wider type lets the loop end at a count of 32767, where an SInt16
  // would wrap.
  for (SInt32 p = start; p <= count; ++p) {
    if (language::ProjectMethodAttributes(SInt16(p)) & language::kMethodOfferedAsWebService) {
      offeredCursor = p;
      return SInt16(p);
    }
  }
  // Parked one past the end, so another NextOffered starts beyond the list and answers -1 again.
  offeredCursor = count + 1;
  return -1;
}

SInt16 ProcInfoManager::FirstOffered() { return NextOfferedFrom(1); }
SInt16 ProcInfoManager::NextOffered() {
  // A negative cursor is treated as 0, so the search starts at position 1.
  return NextOfferedFrom(std::max<SInt32>(offeredCursor, 0) + 1);
}

// A method passes when it has both attributes and its name can serve as an XML tag. The walk keeps
// its own cursor, so it can run beside an offered walk.
SInt16 ProcInfoManager::NextPublishedFrom(SInt32 start) {
  constexpr UInt8 kBoth = language::kMethodOfferedAsWebService | language::kMethodPublishedInWsdl;
  const SInt16 count = language::ProjectMethodList().count;
  for (SInt32 p = start; p <= count; ++p) {
    if ((language::ProjectMethodAttributes(SInt16(p)) & kBoth) != kBoth) continue;
    SInt16 codeId = 0;
    Str31 name = {0};
    (void)language::ProjectMethodAt(SInt16(p), &codeId, name);
    if (IsXmlTagName(name)) {
      publishedCursor = p;
      return SInt16(p);
    }
    // CollectTypes raises this flag for the length of its walk; while it is down, an unsuitable
    // name is passed over silently.
    if (reportNames) {
      messages += "\tThe method \"";
      messages.append(reinterpret_cast<const char*>(name + 1), name[0]);
      messages +=
          "\" could not be published because its name is not conform to the XML specs for "
          "tags.\n";
    }
  }
  publishedCursor = count + 1;
  return -1;
}

SInt16 ProcInfoManager::FirstPublished() { return NextPublishedFrom(1); }
SInt16 ProcInfoManager::NextPublished() {
  return NextPublishedFrom(std::max<SInt32>(publishedCursor, 0) + 1);
}

// Walks the published methods once for two results: the distinct argument types, and a message for
// each name that cannot be a tag. Types 1, 2, 1 fill two free slots with 1 and 2. The answer is
// true when there are messages, whatever types were found.
bool ProcInfoManager::CollectTypes() {
  messages.clear();
  reportNames = 1;
  for (SInt16 p = FirstPublished(); p > 0; p = NextPublished()) {
    SInt16 codeId = 0;
    (void)ProtoMethodNameAt(p, &codeId);
    ProcInfoCell* cell = FindById(codeId);
    if (cell == nullptr) continue;
    for (auto& a : cell->arguments) {
      if (a->type == kNoType) continue;
      UInt8* slot = std::find(std::begin(argumentTypes), std::end(argumentTypes), a->type);
      if (slot != std::end(argumentTypes)) continue;
      // The second search looks for a free slot; when the array is full the type is left out.
      slot = std::find(std::begin(argumentTypes), std::end(argumentTypes), kNoType);
      if (slot != std::end(argumentTypes)) *slot = a->type;
    }
  }
  reportNames = 0;
  return !messages.empty();
}

// Brings one method's cell in line with its current state. A method no longer offered loses its
// cell; a present cell is refilled from the code or from its stored record; a missing one is built
// from the code.
ProcInfoCell* ProcInfoManager::ReloadOrCreate(SInt16 id, bool fromSource, bool write) {
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 position = language::FindMethodIndexByResourceId(list.table, list.count, id);
  if (position <= 0) return nullptr;
  if ((language::ProjectMethodAttributes(position) & language::kMethodOfferedAsWebService) == 0) {
    Remove(id);
    return nullptr;
  }
  SInt16 codeId = 0;
  const std::string name = ProtoMethodNameAt(position, &codeId);
  ProcInfoCell* cell = FindById(id);
  if (cell != nullptr) {
    // Refilling the same object keeps pointers to the cell valid, though not pointers to its
    // arguments.
    cell->Clear();
    cell->methodName = name;
    if (fromSource) {
      cell->ParseDeclarations(write);
    } else if (Handle data = GetPseudoResource(kPrototypeResourceType, id, true)) {
      cell->ReadPrototype(reinterpret_cast<const UInt8*>(*data), SInt32(GetHandleSize(data)));
    }
    return cell;
  }
  cell = new ProcInfoCell(id, name);
  // A new cell reads the code in either mode. When the call came from a prototype change, the
  // record is written as well, whatever write says.
  cell->ParseDeclarations(fromSource ? write : true);
  Insert(cell);
  return cell;
}

void ProcInfoManager::PrototypeChanged(SInt16 id) { (void)ReloadOrCreate(id, false, false); }

void ProcInfoManager::MethodChanged(SInt16 id, bool write) {
  (void)ReloadOrCreate(id, true, write);
}

ProcInfoManager* PublishedMethods() { return ProtoProcInfos().manager; }

void BuildPublishedMethods() {
  DeletePublishedMethods();
  auto* manager = new ProcInfoManager();
  // Stored before the loop, so PublishedMethods already answers the new table while it is being
  // filled.
  ProtoProcInfos().manager = manager;
  for (SInt16 p = manager->FirstOffered(); p > 0; p = manager->NextOffered()) {
    SInt16 codeId = 0;
    const std::string name = ProtoMethodNameAt(p, &codeId);
    auto* cell = new ProcInfoCell(codeId, name);
    // The stored record is the only source here; a method without one gets a cell with no
    // arguments until it is reloaded.
    if (Handle data = GetPseudoResource(kPrototypeResourceType, codeId, true))
      cell->ReadPrototype(reinterpret_cast<const UInt8*>(*data), SInt32(GetHandleSize(data)));
    manager->Insert(cell);
  }
}

// Deletes each cell with the table. Resetting the pointer makes a repeated call harmless, and the
// listener then ignores changes.
void DeletePublishedMethods() {
  delete ProtoProcInfos().manager;
  ProtoProcInfos().manager = nullptr;
}

// Keeps the table in step with the stored records: change 3 drops the method's cell, 1 and 2
// reload it, and other values are ignored, as are other resource types.
void PrToResourceListener(ResType type, SInt16 id, SInt16 change) {
  ProcInfoManager* manager = PublishedMethods();
  if (type != kPrototypeResourceType || manager == nullptr) return;
  if (change == 3)
    manager->Remove(id);
  else if (change == 1 || change == 2)
    manager->PrototypeChanged(id);
}

}  // namespace server
