/*
 * Answers font questions from a fixed table of families followed by the ones added at run time in
 * gAdded. Lookups by number and by name and the family walk all go through FamilyAt, so a family's
 * position serves both as the iterator's state and as its ATS reference. GetFNum also tries the
 * classic aliases and remembers its last answer in gLastLookUp, which must be cleared whenever
 * gAdded changes. The functions at the end compute the test font's widths and heights and
 * translate menu symbol codes.
 */
#include "platform/draw/Fonts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/TextEncoding.h"

namespace {

struct Family {
  SInt16 number;
  std::string name;            // Mac Roman, at most 255 bytes
  std::string typeSystemName;  // UTF-8
};

constexpr SInt16 kSansFamily = 3;

const std::vector<Family>& FixedFamilies() {
  static const std::vector<Family> families = {
      {kSansFamily, "DejaVu Sans", "DejaVu Sans"},
      {4, "DejaVu Sans Mono", "DejaVu Sans Mono"},
      {20, "DejaVu Serif", "DejaVu Serif"},
      {kMenuSymbolFamily, "%Menu", "%Menu"},
  };
  return families;
}

std::vector<Family> gAdded;
bool gEveryFamilyWithTestFont = false;

// GetFNum's last name and its answer; forgotten whenever the families change.
struct LastFamilyLookUp {
  // Until the first answer is stored, name is empty and would match a lookup of the empty name;
  // this flag prevents that.
  bool valid = false;
  std::string name;
  SInt16 number = 0;
};
LastFamilyLookUp gLastLookUp;

constexpr SInt16 kSerifFamily = 20;
constexpr SInt16 kMonoFamily = 4;

// Classic names kept by forms and style sheets, and the family of their kind.
struct FamilyAlias {
  const char* name;
  SInt16 number;
};
constexpr FamilyAlias kFamilyAliases[] = {
    {"Geneva", kSansFamily},   {"Helvetica", kSansFamily},     {"Chicago", kSansFamily},
    {"Charcoal", kSansFamily}, {"Lucida Grande", kSansFamily}, {"New York", kSerifFamily},
    {"Times", kSerifFamily},   {"Palatino", kSerifFamily},     {"Monaco", kMonoFamily},
    {"Courier", kMonoFamily},
};

// Position in the walk: the table first, then the added families.
const Family* FamilyAt(UInt32 index) {
  const auto& fixed = FixedFamilies();
  if (index < fixed.size()) return &fixed[index];
  index -= UInt32(fixed.size());
  return index < gAdded.size() ? &gAdded[index] : nullptr;
}

UInt32 FamilyCount() { return UInt32(FixedFamilies().size() + gAdded.size()); }

// The first match wins, so a fixed family hides an added one with the same number.
const Family* FindByNumber(SInt16 number) {
  for (UInt32 i = 0; i < FamilyCount(); ++i)
    if (FamilyAt(i)->number == number) return FamilyAt(i);
  return nullptr;
}

// The first byte is the length and the text follows it without a terminator; a null name reads as
// empty.
std::string FromPascal(ConstStr255Param name) {
  return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// The length must fit in one byte, so text beyond 255 bytes is cut off.
void ToPascal(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Only A to Z are folded; accented Mac Roman letters must match byte for byte.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

OSStatus FMCreateFontFamilyIterator(const void*, void*, UInt32, FMFontFamilyIterator* iterator) {
  if (!iterator) return paramErr;
  iterator->next = 0;
  return noErr;
}

OSStatus FMGetNextFontFamily(FMFontFamilyIterator* iterator, FMFontFamily* family) {
  if (!iterator || !family) return paramErr;
  const Family* f = FamilyAt(iterator->next);
  // At the end neither next nor *family changes, so calling again gives the same answer while no
  // family is added.
  if (!f) return kFMIterationCompleted;
  ++iterator->next;
  *family = f->number;
  return noErr;
}

OSStatus FMDisposeFontFamilyIterator(FMFontFamilyIterator* iterator) {
  return iterator ? OSStatus(noErr) : OSStatus(paramErr);
}

// Unlike GetFontName, this does not translate 0 and 1 to the system and application fonts.
OSStatus FMGetFontFamilyName(FMFontFamily family, Str255 name) {
  const Family* f = FindByNumber(family);
  if (name) ToPascal(f ? f->name : std::string(), name);
  return f ? OSStatus(noErr) : OSStatus(kFMInvalidFontFamilyErr);
}

// The reference is the family's position in the walk, so "DejaVu Serif" answers 2. A reference to
// an added family holds only until ResetFonts.
ATSFontFamilyRef ATSFontFamilyFindFromQuickDrawName(ConstStr255Param name) {
  const std::string wanted = FromPascal(name);
  for (UInt32 i = 0; i < FamilyCount(); ++i)
    if (FamilyAt(i)->name == wanted) return i;
  return kInvalidFontFamily;
}

bool ATSFontFamilyGetName(ATSFontFamilyRef family, std::string* name) {
  const Family* f = family == kInvalidFontFamily ? nullptr : FamilyAt(family);
  if (!f || !name) return false;
  *name = f->typeSystemName;
  return true;
}

void GetFNum(ConstStr255Param name, SInt16* familyID) {
  if (!familyID) return;
  *familyID = 0;
  // The text engine asks for the same name at every layout: the last
  // answer holds until a family is registered or the families reset.
  LastFamilyLookUp& last = gLastLookUp;
  const size_t length = name ? name[0] : 0;
  // Compared exactly and before any string is built; a different case just misses here and takes
  // the full search. The length test keeps a null name away from memcmp.
  if (last.valid && last.name.size() == length &&
      (length == 0 || std::memcmp(last.name.data(), name + 1, length) == 0)) {
    *familyID = last.number;
    return;
  }
  const std::string wanted = FromPascal(name);
  const auto answer = [&](SInt16 number) {
    *familyID = number;
    last = LastFamilyLookUp{true, wanted, number};
  };
  // Real families come before the aliases, so a registered family named "Geneva" wins over the
  // alias to the sans family.
  for (UInt32 i = 0; i < FamilyCount(); ++i) {
    if (SameIgnoringCase(FamilyAt(i)->name, wanted)) return answer(FamilyAt(i)->number);
  }
  for (const FamilyAlias& alias : kFamilyAliases) {
    if (SameIgnoringCase(alias.name, wanted)) return answer(alias.number);
  }
  // A miss is remembered too, so repeated requests for an unknown name skip the search.
  answer(0);
}

void GetFontName(SInt16 familyID, Str255 name) {
  if (!name) return;
  // 0 and 1 are placeholders, not table entries, so they are replaced before the search.
  if (familyID == systemFont) familyID = GetSysFont();
  if (familyID == applicationFont) familyID = GetAppFont();
  const Family* f = FindByNumber(familyID);
  ToPascal(f ? f->name : std::string(), name);
}

SInt16 GetSysFont() { return kSansFamily; }
SInt16 GetAppFont() { return kSansFamily; }
SInt16 GetDefFontSize() { return 12; }

namespace {
bool gFractEnable = false;
}  // namespace
void SetFractEnable(bool fractEnable) { gFractEnable = fractEnable; }
bool GetFractEnable() { return gFractEnable; }

namespace platform::sim {

void RegisterFontFamily(SInt16 number, const std::string& name, const std::string& typeSystemName) {
  // The name is cut to what a length byte can count; an empty typeSystemName takes the uncut name.
  Family f{number, name.substr(0, 255), typeSystemName.empty() ? name : typeSystemName};
  // The remembered answer may be outdated now: a name that missed, or that matched an alias, could
  // belong to this family.
  gLastLookUp = LastFamilyLookUp{};
  for (Family& added : gAdded) {
    if (added.number == number) {
      added = f;
      return;
    }
  }
  gAdded.push_back(f);
}

void ResetFonts() {
  gAdded.clear();
  gLastLookUp = LastFamilyLookUp{};
  gEveryFamilyWithTestFont = false;
  gFractEnable = false;
}

void RegisterTestFont() { RegisterFontFamily(kTestFontFamily, "Q7 Test Font"); }

void DrawEveryFamilyWithTestFont(bool on) { gEveryFamilyWithTestFont = on; }

}  // namespace platform::sim

namespace platform {

bool UsesTestFont(SInt16 family) {
  // This switch works even when the test font was never registered.
  if (gEveryFamilyWithTestFont) return true;
  return (family == kTestFontFamily || family == kMenuSymbolFamily) &&
         FindByNumber(kTestFontFamily) != nullptr;
}

namespace {
struct MenuSymbol {
  UInt8 code;
  UniChar character;
};
constexpr MenuSymbol kMenuSymbols[] = {
    {1, 0x25B6},  {2, 0x2318},  {3, 0x21E7},  {4, 0x2325},
    {48, 0x2713}, {50, 0x2013}, {64, 0x25B2}, {65, 0x25BC},
};
}  // namespace

UniChar FamilyByteToUnicode(SInt16 family, UInt8 byte) {
  if (family != kMenuSymbolFamily) return MacRomanToUnicode(byte);
  for (const MenuSymbol& s : kMenuSymbols)
    if (s.code == byte) return s.character;
  return 0;
}

UInt8 MenuSymbolCode(UniChar c) {
  for (const MenuSymbol& s : kMenuSymbols)
    if (s.character == c) return s.code;
  return 0;
}

UInt8 TestFontByte(SInt16 family, UInt8 byte) {
  // The limit keeps the sum within a byte: 223 becomes 255, while codes from 224 up pass
  // unchanged.
  return family == kMenuSymbolFamily && byte < 224 ? UInt8(byte + 32) : byte;
}

void TestFontMetrics(SInt16 size, SInt16* ascent, SInt16* descent, SInt16* widMax,
                     SInt16* leading) {
  const SInt32 s = size > 0 ? size : GetDefFontSize();
  // Adding 3 before dividing rounds up: size 9 gives 30 / 4 = 7 for the ascent and leaves 2 for
  // the descent.
  const SInt32 up = (3 * s + 3) / 4;
  if (ascent) *ascent = SInt16(up);
  if (descent) *descent = SInt16(s - up);
  // The widest advance TestFontAdvance can give, since its byte term is at most 1; keep the two in
  // step.
  if (widMax) *widMax = SInt16(std::max<SInt32>(2, s / 2 + 1));
  if (leading) *leading = 1;
}

SInt16 TestFontAdvance(SInt16 size, UInt8 byte) {
  const SInt32 s = size > 0 ? size : GetDefFontSize();
  if (byte < 0x20) return 0;
  if (byte == ' ') return SInt16(s / 2);
  // At size 12, 'A' (65) gives 6 + 2 - 1 = 7 and 'B' (66) gives 5. The varying widths let
  // neighbouring letters differ.
  return SInt16(std::max<SInt32>(2, s / 2 + byte % 3 - 1));
}

}  // namespace platform
