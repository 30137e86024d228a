// Byte-order converters of resource data.
//
// Every converter runs in one of two directions. From the file, a count or
// length that steers the walk is read after its own conversion; to the file,
// before it. Either way the walk reads its steering values in big-endian
// order, so one walker serves both directions. A walk checks each field
// against the data's length before touching it and raises the overrun flag
// instead of stepping past the end; once raised, the rest of the walk is
// skipped and what was converted stays converted.
#include "engine/structure/ResourceByteOrder.h"

#include <unordered_map>

#include "engine/data/base/ByteSwap.h"
#include "engine/structure/UsersStream.h"
#include "platform/Endian.h"

namespace {

bool gOverrun = false;
bool gLackedTemplate = false;

enum class Direction { kFromFile, kToFile };

class Walker {
 public:
  Walker(UInt8* data, SInt32 length, Direction direction)
      : data_(data), length_(length), direction_(direction) {}

  bool ok() const { return !gOverrun; }
  SInt32 length() const { return length_; }
  UInt8* data() const { return data_; }
  bool fromFile() const { return direction_ == Direction::kFromFile; }

  bool Fits(SInt64 offset, SInt64 size) {
    if (gOverrun) return false;
    if (offset < 0 || offset + size > length_) {
      gOverrun = true;
      return false;
    }
    return true;
  }
  UInt8 Byte(SInt64 offset) { return Fits(offset, 1) ? data_[offset] : 0; }
  void W16(SInt64 offset) {
    if (Fits(offset, 2)) Swap16InPlace(data_ + offset);
  }
  void W32(SInt64 offset) {
    if (Fits(offset, 4)) Swap32InPlace(data_ + offset);
  }
  void Words16(SInt64 offset, SInt64 count) {
    for (SInt64 i = 0; i < count && ok(); ++i) W16(offset + 2 * i);
  }
  void Words32(SInt64 offset, SInt64 count) {
    for (SInt64 i = 0; i < count && ok(); ++i) W32(offset + 4 * i);
  }
  // Converts a steering value and answers it in host terms.
  SInt32 Count16(SInt64 offset) {
    if (!Fits(offset, 2)) return 0;
    if (direction_ == Direction::kToFile) {
      SInt32 v = SInt16(platform::ReadBE16(data_ + offset));
      Swap16InPlace(data_ + offset);
      return v;
    }
    Swap16InPlace(data_ + offset);
    return SInt16(platform::ReadBE16(data_ + offset));
  }
  SInt64 Count32(SInt64 offset) {
    if (!Fits(offset, 4)) return 0;
    if (direction_ == Direction::kToFile) {
      SInt64 v = SInt32(platform::ReadBE32(data_ + offset));
      Swap32InPlace(data_ + offset);
      return v;
    }
    Swap32InPlace(data_ + offset);
    return SInt32(platform::ReadBE32(data_ + offset));
  }
  // Applies a byte-order template at offset; answers the bytes it covers.
  SInt32 Template(SInt16 number, SInt64 offset) {
    if (!Fits(offset, 0)) return 0;
    SInt32 consumed = 0;
    UInt8* at = data_ + offset;
    const SInt32 room = SInt32(length_ - offset);
    OSErr err = direction_ == Direction::kFromFile
                    ? SwapByTemplate(number, at, -1, &consumed, room)
                    : SwapToFileOrder(number, at, -1, &consumed, room);
    if (err != noErr) gOverrun = true;  // too short, or no such template
    if (err == resNotFound) gLackedTemplate = true;
    return consumed;
  }
  void Overrun() { gOverrun = true; }

 private:
  UInt8* data_;
  SInt32 length_;
  Direction direction_;
};

// Users and groups: the whole content is scrambled bytewise, so it is
// unscrambled around the walk, by the rules of the structure's version as the
// caller finds it (never read from the file here: a resource is being read). A tagged stream has a
// 6-byte head and 112-byte users, an untagged one a 4-byte head and 96-byte users; then each group
// is its member count and its record, whose own count sits 34 bytes on.
SInt16 NoStructureVersion() { return -1; }

void ConvertUsersAndGroups(Walker& w, StructureVersionSource version) {
  if (w.length() < 6) return;
  if (version == nullptr) version = NoStructureVersion;
  ScrambleUsersContent(w.data(), w.length(), version, false);
  const bool tagged = platform::ReadBE16(w.data()) == UInt16(kUsersStreamTag);
  SInt64 pos = tagged ? 6 : 4;
  if (tagged) w.W16(0);
  const SInt32 users = w.Count16(tagged ? 2 : 0);
  const SInt32 groups = w.Count16(tagged ? 4 : 2);
  const SInt32 recordSize = tagged ? kUserRecordSize : kOldUserRecordSize;
  const SInt16 userTemplate = tagged ? kUserRecordTemplate : kOldUserRecordTemplate;
  for (SInt32 i = 0; i < users && w.ok(); ++i, pos += recordSize)
    if (w.Fits(pos, recordSize)) w.Template(userTemplate, pos);
  for (SInt32 i = 0; i < groups && w.ok(); ++i) {
    if (!w.Fits(pos + 2 + kGroupCountOffset, 2)) break;
    if (platform::ReadBE16(w.data() + pos) !=
        platform::ReadBE16(w.data() + pos + 2 + kGroupCountOffset))
      break;
    const SInt32 members = w.Count16(pos);
    if (members < 0 || !w.Fits(pos, 2 * SInt64(members) + 2 + kGroupRecordHeadSize)) break;
    pos += 2 + w.Template(kGroupRecordTemplate, pos + 2);
  }
  if (w.ok() && pos < w.length()) w.Overrun();
  ScrambleUsersContent(w.data(), w.length(), version, false);
}

SInt64 RoundEven(SInt64 n) { return (n + 1) & ~SInt64(1); }

// Help records: a tag, then either fixed groups ('H', 'O') or three
// length-prefixed parts.
void ConvertHelp(Walker& w) {
  const SInt64 tag = w.Count32(0);
  const char first = char(UInt32(tag) >> 24);
  if (first == 'H' || first == 'O') {
    w.W32(4);
    w.W32(8);
    const SInt32 n = w.Count16(12);
    SInt64 pos = 14;
    for (SInt32 i = 0; i < n && w.ok(); ++i, pos += 20) {
      w.W32(pos);
      w.Words16(pos + 4, 8);
    }
    w.W32(pos);
    return;
  }
  const SInt64 r = w.Count32(4);
  SInt64 pos = 8 + RoundEven(r);
  const SInt64 u = w.Count32(pos);
  const SInt64 part = pos + 4;
  const SInt32 k = w.Count16(part);
  const SInt32 m = w.Count16(part + 2);
  w.Words32(part + 4, 4);
  w.Words16(part + 20, 2 * SInt64(k));
  pos = part + RoundEven(u);
  w.Count32(pos);
  for (SInt32 i = 0; i < m && w.ok(); ++i) {
    const SInt64 record = pos + 4 + 18 * SInt64(i);
    w.Words16(record, 4);
    w.Words16(record + 10, 4);
  }
}

// One line's tokens, from start to end.
void ConvertTokens(Walker& w, SInt64 start, SInt64 end) {
  SInt64 t = start;
  while (t < end && w.ok()) {
    const UInt8 kind = w.Byte(t);
    SInt64 size = 0;
    switch (kind) {
      case 0: size = 4; break;
      case 1:
      case 13:
        size = 4;
        if (t + size <= end) w.W16(t + 2);
        break;
      case 2: {
        const UInt8 sub = w.Byte(t + 2);
        switch (sub) {
          case 0: size = SInt64(w.Byte(t + 4) / 2) * 2 + 6; break;
          case 1: size = 14; break;
          case 4:
            size = 10;
            if (t + size <= end) w.Words16(t + 4, 3);
            break;
          case 9:
          case 11:
            size = 8;
            if (t + size <= end) w.W32(t + 4);
            break;
          case 25: size = 12; break;
          default: w.Overrun(); return;
        }
        break;
      }
      case 3: {
        if (t + 8 > end) {
          w.Overrun();
          return;
        }
        w.W16(t + 2);
        w.W16(t + 4);
        const SInt32 n = w.Count16(t + 6);
        size = 8 + 2 * SInt64(n < 0 ? 0 : n);
        if (t + size <= end) w.Words16(t + 8, n);
        break;
      }
      case 9:
      case 11:
      case 26:
      case 35: size = SInt64(w.Byte(t + 2) / 2) * 2 + 4; break;
      case 22:
      case 36: {
        const UInt8 b2 = w.Byte(t + 2);
        size = SInt64(b2 / 2) * 2 + 4;
        if ((b2 == 5 || b2 == 7) && w.Byte(t + 3) == 2 && t + size <= end) w.Words16(t + 4, 2);
        break;
      }
      case 23:
      case 27: size = SInt64(w.Byte(t + 4) / 2) * 2 + 6; break;
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 12:
      case 14:
      case 15:
      case 16:
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
      case 24:
      case 25:
      case 28:
      case 29:
      case 30:
      case 31:
      case 32:
      case 33:
      case 34: size = 2; break;
      default:  // 10 and 37 on are no valid tokens
        w.Overrun();
        return;
    }
    if (t + size > end) {
      w.Overrun();
      return;
    }
    t += size;
  }
  if (t != end) w.Overrun();
}

// Tokenized method code: a 10-byte head whose fifth word is the line count,
// then each line: its length word, a 16-byte head (template 31) giving the
// token bytes, the tokens.
void ConvertMethodCode(Walker& w) {
  if (w.length() < 10) {
    w.Overrun();
    return;
  }
  w.Words16(0, 4);
  SInt32 lines = w.Count16(8);
  if (lines < 0) lines = -lines;
  SInt64 pos = 10;
  for (SInt32 i = 0; i < lines && w.ok(); ++i) {
    const SInt32 length = w.Count16(pos);
    if (length < 0) {
      w.Overrun();
      return;
    }
    if (!w.Fits(pos + 2, 16)) return;
    // The token bytes are the head's second word, taken in host order.
    const UInt16 raw = platform::ReadBE16(w.data() + pos + 4);
    w.Template(31, pos + 2);
    const SInt32 tokenBytes = SInt16(w.fromFile() ? platform::ReadBE16(w.data() + pos + 4) : raw);
    if (!w.ok()) return;
    if (tokenBytes < 0 || !w.Fits(pos + 18, tokenBytes)) {
      w.Overrun();
      return;
    }
    ConvertTokens(w, pos + 18, pos + 18 + tokenBytes);
    pos += SInt64(length) + 2;
  }
}

// One line of tokenized code on its own (a formula stored in a document):
// the 16-byte head (template 31) whose second word gives the token bytes,
// the tokens, then whatever slack follows.
void ConvertTokenizedLine(Walker& w) {
  if (!w.Fits(0, 16)) return;
  const UInt16 raw = platform::ReadBE16(w.data() + 2);
  w.Template(31, 0);
  const SInt32 tokenBytes = SInt16(w.fromFile() ? platform::ReadBE16(w.data() + 2) : raw);
  if (!w.ok()) return;
  if (tokenBytes < 0 || !w.Fits(16, tokenBytes)) {
    w.Overrun();
    return;
  }
  ConvertTokens(w, 16, 16 + tokenBytes);
}

// Form objects, walked object by object from offset 4.
SInt64 ConvertFormObjects(Walker& w, SInt64 pos, SInt64 count);

SInt64 ConvertNamedTail(Walker& w, SInt64 pos) {
  // A word w; -2 introduces two words and a further w; a non-zero w
  // introduces a second part (template 27) with its own name.
  SInt32 word = w.Count16(pos);
  pos += 2;
  if (word == -2) {
    w.Words16(pos, 2);
    pos += 4;
    word = w.Count16(pos);
    pos += 2;
  }
  if (word != 0 && w.ok()) {
    w.Template(27, pos);
    pos += SInt64(w.Byte(pos + 70) / 2) * 2 + 72;
  }
  return pos;
}

SInt64 ConvertFormObject(Walker& w, SInt64 pos, bool* end) {
  const UInt8 kind = w.Byte(pos);
  switch (kind) {
    case 1:
      w.Template(29, pos + 2);
      return ConvertNamedTail(w, pos + SInt64(w.Byte(pos + 30) / 2) * 2 + 32);
    case 2:
    case 3:
    case 4:
    case 6: w.Template(32, pos + 2); return pos + 36;
    case 5:
    case 20: {
      if (!w.Fits(pos + 30, 2)) return pos;
      const UInt16 raw = platform::ReadBE16(w.data() + pos + 30);
      w.Template(28, pos + 2);
      const UInt16 length = w.fromFile() ? platform::ReadBE16(w.data() + pos + 30) : raw;
      return pos + 32 + RoundEven(length);
    }
    case 9:
      if (w.Byte(pos + 10) == 5 && (w.Byte(pos + 11) == 1 || w.Byte(pos + 11) == 7))
        w.W32(pos + 12);
      w.Template(25, pos + 2);
      return ConvertNamedTail(w, pos + SInt64(w.Byte(pos + 44) / 2) * 2 + 46);
    case 10: {
      w.Words16(pos + 2, 4);
      const SInt64 length = w.Count32(pos + 10);
      w.Words16(pos + 14, 5);
      return pos + 14 + RoundEven(length);
    }
    case 11: w.Template(30, pos + 2); return pos + 50;
    case 18:
      // A group: its objects follow up to the mark that ends a list.
      w.Words16(pos + 2, 4);
      return ConvertFormObjects(w, pos + 10, 0x7FFFFFFF);
    case 19: w.Template(24, pos + 2); return pos + 40;
    default: *end = true; return pos;
  }
}

SInt64 ConvertFormObjects(Walker& w, SInt64 pos, SInt64 count) {
  for (SInt64 i = 0; i < count && w.ok() && pos < w.length(); ++i) {
    bool end = false;
    pos = ConvertFormObject(w, pos, &end);
    if (end) break;
  }
  return pos;
}

void ConvertForm(Walker& w) {
  if (w.length() >= 4) {
    const UInt32 tag = platform::ReadBE32(w.data());
    if (tag == 'FORM' || tag == 'MROF') return;  // a chunk file, converted by its own reader
  }
  if (!w.Fits(0, 4)) return;
  w.data()[1] = w.data()[0];
  const SInt32 count = w.Count16(2);
  ConvertFormObjects(w, 4, count);
}

void ConvertFontList(Walker& w) {
  const SInt32 n = w.Count16(0);
  SInt64 pos = 2;
  for (SInt32 i = 0; i < n && w.ok(); ++i) {
    w.W16(pos);
    pos += SInt64(w.Byte(pos + 2) / 2) * 2 + 4;
  }
}

void ConvertNameList(Walker& w) {
  const SInt64 groups = w.Count32(0);
  SInt64 pos = 4;
  for (SInt64 g = 0; g < groups && w.ok(); ++g) {
    w.W32(pos);
    const SInt64 n = w.Count32(pos + 4);
    pos += 8;
    for (SInt64 r = 0; r < n && w.ok(); ++r, pos += 34) w.W16(pos);
  }
}

void ConvertPictureIndex(Walker& w) {
  const SInt32 n = w.Count16(0);
  if (SInt64(w.length()) != 2 + 34 * SInt64(n)) return;
  for (SInt32 i = 0; i < n && w.ok(); ++i) w.W16(2 + 34 * SInt64(i) + 32);
}

void ConvertColourTable(Walker& w) {
  w.W32(0);
  w.W16(4);
  const SInt32 size = w.Count16(6);
  w.Words16(8, 4 * (SInt64(size) + 1));
}

void ConvertStyles(Walker& w) {
  if (w.length() < 4) {
    w.Overrun();
    return;
  }
  w.Words16(0, 2);
  const SInt64 rest = w.length() - 4;
  SInt64 recordSize = 238;
  const bool by238 = rest % 238 == 0, by376 = rest % 376 == 0;
  if (by376 && !by238) recordSize = 376;
  if (by376 && by238) {
    bool allFive = true;
    for (SInt64 at = 4; at < w.length(); at += 376) {
      // The word at 34 is still in the file's order when read from it.
      const UInt16 word = platform::ReadBE16(w.data() + at + 34);
      if ((w.fromFile() ? platform::Swap16(word) : word) != 5) allFive = false;
    }
    recordSize = allFive ? 376 : 238;
  }
  for (SInt64 at = 4; at + recordSize <= w.length() && w.ok(); at += recordSize) {
    w.W16(at + 32);
    if (recordSize == 376) w.Count16(at + 34);
  }
}

enum class Kind {
  kAll16,
  kAll32,
  kFirst32,
  kFirstTen16,
  kTemplate,
  kTemplateEach,
  kTableStructure,
  kHelp,
  kMethodCode,
  kForm,
  kFontList,
  kNameList,
  kUsers,
  kPictureIndex,
  kColourTable,
  kStyles,
  kQuickTime,
  kPIWZ,
  kPlpr,
  kCdQ7,
  kNone,
};

struct Rule {
  Kind kind;
  SInt16 templateNumber = 0;
  SInt32 recordSize = 0;
  SInt32 minimumLength = 0;
};

const std::unordered_map<ResType, Rule>& Rules() {
  static const std::unordered_map<ResType, Rule> rules = [] {
    std::unordered_map<ResType, Rule> r;
    for (ResType t :
         {'#GMO', '#GRP', '#MOD', 'Q7TR', 'CRCM', 'DBPR', 'DICS', 'DTPT', 'FGdf', 'FOR#',
          'KEYS', 'LAYc', 'LIBA', 'PRO#', 'SHDT', 'TRI2', 'VEQ7', 'ZRNT', 'enu ', 'expl',
          'exru', 'pass', 'proc', 'rex1', 'schd', 'stru', 'x001', 'xfon', 'POSW', 'fbo_'})
      r[t] = {Kind::kAll16};
    for (ResType t : {'Q7Q7', 'DPrt', 'TBa2', 'TBar', 'XCXC', 'grac', 'mem!', 'offs', 'tim!',
                      'RegI', 'RegR', 'RegS'})
      r[t] = {Kind::kAll32};
    for (ResType t :
         {'Q7Co', 'AUre', 'CPEL', 'CrSh', 'FEc3', 'FEsu', 'HTpo', 'HTpr', 'PUBL', 'RTOL',
          'RWDB', 'RtoL', 'SEpo', 'SOOK', 'TRHE', 'afgn', 'cmps', 'cook', 'creg', 'cset',
          'dusr', 'eSSL', 'fnum', 'fsiz', 'rmax', 'shpr', 'tmpm', 'umod', 'wasw', 'wcgi',
          'wcon', 'wcpt', 'wgen', 'wjsc', 'wlog', 'wpas', 'wpgc', 'wpgo', 'wprs', 'wvar',
          'xchr', 'keAl', 'keMR', 'keTI', 'pver', 'sslP', 'wePR', 'wsla'})
      r[t] = {Kind::kFirst32};
    r['MEPI'] = r['PICT'] = {Kind::kFirstTen16};
    r['PRQ7'] = {Kind::kTemplate, 11, 0, 10};
    r['FIQ7'] = {Kind::kTableStructure, 13};
    r['TFQ7'] = {Kind::kTemplate, 15};
    r['TPQ7'] = {Kind::kTemplateEach, 16, 44};
    r['LiHe'] = {Kind::kTemplateEach, 17, 18};
    r['LEQ7'] = {Kind::kTemplate, 19};
    r['ENQ7'] = {Kind::kTemplate, 21};
    r['WLQ7'] = {Kind::kTemplate, 23};
    r['MENQ'] = {Kind::kTemplate, 35};
    r['BAQ7'] = {Kind::kTemplate, 37};
    r['STQ7'] = {Kind::kTemplate, 43};
    r['StyS'] = {Kind::kTemplate, 116};
    r['SCD#'] = {Kind::kTemplate, 118};
    r['TAB#'] = {Kind::kTemplate, 120};
    const std::pair<ResType, SInt16> fg[] = {{'FGps', 123}, {'FGS#', 125}, {'FGls', 126},
                                             {'FGpp', 127}, {'FGlp', 128}, {'FGdl', 129},
                                             {'FGb#', 134}, {'FGa#', 137}};
    for (auto [t, n] : fg) r[t] = {Kind::kTemplate, n};
    for (ResType t : {'Q7HE', 'BAHE', 'CCHE', 'FIHE', 'FOHE', 'GRHE', 'IHHE', 'MEHE'})
      r[t] = {Kind::kHelp};
    r['CCQ7'] = r['ccq7'] = {Kind::kMethodCode};
    r['FOQ7'] = {Kind::kForm};
    r['FON#'] = {Kind::kFontList};
    r['NAM#'] = {Kind::kNameList};
    r['PAQ7'] = {Kind::kUsers};
    r['PIC#'] = {Kind::kPictureIndex};
    r['clut'] = {Kind::kColourTable};
    r['Styl'] = r['Stlx'] = {Kind::kStyles};
    r['PIWZ'] = {Kind::kPIWZ};
    r['plpr'] = {Kind::kPlpr};
    r['cdQ7'] = {Kind::kCdQ7};
    for (ResType t :
         {'****', 'ALDN', 'BKBK', 'BKBP', 'BKDP', 'BKSP', 'BLDA', 'BXPP', 'CERT', 'CMN#',
          'DOCH', 'FOQU', 'HEQ7', 'HTad', 'IOth', 'KOpt', 'LBKP', 'LCKM', 'LPME', 'List',
          'Look', 'M68K', 'MAPQ', 'MEGA', 'MEPL', 'MNFG', 'MODQ', 'MPPC', 'MX86', 'PBNM',
          'PKEY', 'PRPG', 'PSQ7', 'PrTo', 'QATZ', 'SENM', 'SGAN', 'SGGA', 'SHCW', 'SOna',
          'SOpr', 'SOse', 'STR ', 'SYNT', 'UUID', 'VART', 'VLFG', 'WEDD', 'WFSH', 'WNQ7',
          'Webf', 'XTDE', 'XXQ7', 'atbl', 'brkl', 'brkp', 'comp', 'dbpr', 'dbws', 'fnam',
          'form', 'hmpg', 'moQ7', 'path', 'tmpf', 'webl', 'xmd@'})
      r[t] = {Kind::kNone};
    return r;
  }();
  return rules;
}

// The rule for a type: the table first, then the rules by pattern. Null
// for a type the program does not know.
const Rule* RuleFor(ResType type, SInt32 length) {
  static const Rule help{Kind::kHelp}, quickTime{Kind::kQuickTime}, none{Kind::kNone},
      flag33{Kind::kTemplate, 33}, all16{Kind::kAll16};
  auto it = Rules().find(type);
  if (it != Rules().end()) return &it->second;
  const char c0 = char(type >> 24), c1 = char(type >> 16), c2 = char(type >> 8), c3 = char(type);
  if (c2 == 'H' && c3 == 'E') return &help;
  if (c0 == 'Q' && c1 == 'T') return &quickTime;
  if (c0 == 'F' && c1 == 'i') return &none;
  if (c0 == 'f' && length == 48) return &flag33;
  if ((c0 == 'l' && length == 14) || ((c0 == 'm' || c0 == 'x') && length == 8)) return &all16;
  return nullptr;
}

void Convert(const Rule& rule, Walker& w, StructureVersionSource version) {
  switch (rule.kind) {
    case Kind::kAll16: Swap16Array(w.data(), w.length()); break;
    case Kind::kAll32: Swap32Array(w.data(), w.length()); break;
    case Kind::kFirst32: w.W32(0); break;
    case Kind::kFirstTen16: w.Words16(0, 5); break;
    case Kind::kTemplate:
      if (w.length() >= rule.minimumLength) w.Template(rule.templateNumber, 0);
      break;
    case Kind::kTableStructure: {
      // The template swaps every field's flag bytes as bytes; a subtable
      // field holds a 16-bit 'FIQ7' id there instead, known by its type byte.
      if (w.length() < 2) break;
      const SInt32 count =
          SInt16(!w.fromFile() ? platform::ReadBE16(w.data()) : platform::ReadLE16(w.data()));
      w.Template(rule.templateNumber, 0);
      for (SInt32 n = 0; n < count && w.ok(); ++n) {
        const SInt64 field = 30 + 66 * SInt64(n);
        if (field + 66 > w.length()) break;
        if (w.Byte(field + 32) == 7) w.W16(field + 48);
      }
      break;
    }
    case Kind::kTemplateEach:
      for (SInt64 at = 0; at + rule.recordSize <= w.length() && w.ok(); at += rule.recordSize)
        w.Template(rule.templateNumber, at);
      break;
    case Kind::kHelp: ConvertHelp(w); break;
    case Kind::kMethodCode: ConvertMethodCode(w); break;
    case Kind::kForm: ConvertForm(w); break;
    case Kind::kFontList: ConvertFontList(w); break;
    case Kind::kNameList: ConvertNameList(w); break;
    case Kind::kUsers: ConvertUsersAndGroups(w, version); break;
    case Kind::kPictureIndex: ConvertPictureIndex(w); break;
    case Kind::kColourTable: ConvertColourTable(w); break;
    case Kind::kStyles: ConvertStyles(w); break;
    case Kind::kQuickTime:
      w.Words32(0, 5);
      w.W16(20);
      w.Words32(22, 4);
      break;
    case Kind::kPIWZ:
      w.Words32(0, 2);
      w.W16(8);
      w.W16(10);
      w.W16(14);
      w.W16(16);
      break;
    case Kind::kPlpr:
      w.W32(0);
      w.Words16(4, 2);
      w.Words32(8, 2);
      break;
    case Kind::kCdQ7:
      w.Words32(0, 2);
      w.Words16(8, 2);
      break;
    case Kind::kNone: break;
  }
}

bool ConvertResource(bool convert, ResType type, SInt32 length, void* data, Direction direction,
                     StructureVersionSource version) {
  gOverrun = false;
  gLackedTemplate = false;
  const Rule* rule = RuleFor(type, length);
  if (!rule) return false;
  if (convert && length > 0 && data) {
    Walker w(static_cast<UInt8*>(data), length, direction);
    Convert(*rule, w, version);
  }
  return true;
}

}  // namespace

bool ConvertResourceFromFile(bool convert, ResType type, SInt32 length, void* data,
                             StructureVersionSource structureVersion) {
  return ConvertResource(convert, type, length, data, Direction::kFromFile, structureVersion);
}

bool ConvertResourceToFile(bool convert, ResType type, SInt32 length, void* data,
                           StructureVersionSource structureVersion) {
  return ConvertResource(convert, type, length, data, Direction::kToFile, structureVersion);
}

bool ConvertTokenizedLineFromFile(SInt32 length, void* line) {
  gOverrun = false;
  gLackedTemplate = false;
  if (line == nullptr || length < 0) return false;
  Walker w(static_cast<UInt8*>(line), length, Direction::kFromFile);
  ConvertTokenizedLine(w);
  return !gOverrun;
}

bool ConvertTokenizedLineToFile(SInt32 length, void* line) {
  gOverrun = false;
  gLackedTemplate = false;
  if (line == nullptr || length < 0) return false;
  Walker w(static_cast<UInt8*>(line), length, Direction::kToFile);
  ConvertTokenizedLine(w);
  return !gOverrun;
}

bool ConversionOverrun() { return gOverrun; }

bool ConversionLackedTemplate() { return gLackedTemplate; }
