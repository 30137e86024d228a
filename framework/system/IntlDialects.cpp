/*
 * Maps dialect numbers to converter numbers, platform languages, scripts and keyboard layouts,
 * language numbers to charset numbers, and converts bytes between the Windows and Mac character
 * sets. Converter, language and charset lookups use constant tables and a switch, while script and
 * keyboard lookups walk the 'XDLC' resource. The system's dialect is resolved from the locale
 * variables of the environment, then from the system script, and at last as 1033. The byte
 * conversions ask for the default manager's dialect on each call and choose their method by it.
 */
#include "framework/system/IntlDialects.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VResourceFile.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"

namespace {

struct Pair {
  SInt32 key;
  SInt32 value;
};

// Answers the value of the first row with this key; on a miss *value stays as it was, so callers
// read it after true.
template <size_t N>
bool Find(const Pair (&table)[N], SInt32 key, SInt32* value) {
  for (const Pair& p : table)
    if (p.key == key) {
      *value = p.value;
      return true;
    }
  return false;
}

const SInt32 kWestern[] = {1027,  1030,  1031,  1033,  1034,  1035,  1036,  1040,  1043,  1044,
                           1046,  1052,  1053,  1057,  1069,  1078,  2055,  2057,  2058,  2060,
                           2064,  2067,  2068,  2070,  2077,  3079,  3081,  3082,  3084,  4103,
                           4105,  4106,  4108,  5127,  5129,  5130,  5132,  6153,  6154,  7177,
                           7178,  8201,  8202,  9225,  9226,  10249, 10250, 11273, 11274, 12298,
                           13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490};

const Pair kOtherConverters[] = {
    {1041, 1},  {1028, 2},  {3076, 2},  {4100, 2},  {2052, 3},  {1042, 4},  {2066, 4},  {1025, 5},
    {1065, 5},  {2049, 5},  {3073, 5},  {4097, 5},  {5121, 5},  {6145, 5},  {7169, 5},  {8193, 5},
    {9217, 5},  {10241, 5}, {11265, 5}, {12289, 5}, {13313, 5}, {14337, 5}, {15361, 5}, {16385, 5},
    {1037, 6},  {1032, 7},  {1026, 8},  {1049, 8},  {1058, 8},  {1059, 8},  {3098, 8},  {1029, 9},
    {1038, 9},  {1045, 9},  {1051, 9},  {1061, 9},  {1062, 9},  {1063, 9},  {2074, 9},  {1050, 10},
    {1060, 10}, {1039, 11}, {1080, 11}, {1048, 13}, {1054, 14}, {1066, 15}, {1055, 16}};

// Dialect to platform language code. 2052 needs its own row because its code is 33, while 1028, of
// the same primary language, has 19; dialects without a row are looked up again by their primary
// default.
const Pair kMacLanguages[] = {
    {1025, 12}, {1026, 44}, {1027, 130}, {1028, 19},  {1029, 38}, {1030, 7},  {1031, 2},
    {1032, 14}, {1033, 0},  {1034, 6},   {1035, 13},  {1036, 1},  {1037, 10}, {1038, 26},
    {1039, 15}, {1040, 3},  {1041, 11},  {1042, 23},  {1043, 4},  {1044, 9},  {1045, 25},
    {1048, 37}, {1049, 32}, {1050, 18},  {1051, 39},  {1052, 36}, {1053, 5},  {1054, 22},
    {1055, 17}, {1057, 81}, {1058, 45},  {1059, 46},  {1060, 40}, {1062, 28}, {1063, 24},
    {1065, 31}, {1066, 80}, {1069, 129}, {1078, 141}, {1080, 30}, {2052, 33}, {2070, 8},
    {2074, 42}, {3082, 6}};

// Platform language code to dialect, for resolving the system's dialect.
const Pair kDialectOfLanguage[] = {
    {0, 1033},  {1, 1036},  {2, 1031},  {3, 1040},  {4, 1043},   {5, 1053},   {6, 3082},
    {7, 1030},  {8, 2070},  {9, 1044},  {10, 1037}, {11, 1041},  {12, 1025},  {13, 1035},
    {14, 1032}, {15, 1039}, {17, 1055}, {18, 1050}, {19, 1028},  {22, 1054},  {23, 1042},
    {24, 1063}, {25, 1045}, {26, 1038}, {28, 1062}, {30, 1080},  {31, 1065},  {32, 1049},
    {33, 2052}, {36, 1052}, {37, 1048}, {38, 1029}, {39, 1051},  {40, 1060},  {44, 1026},
    {45, 1058}, {46, 1059}, {80, 1066}, {81, 1057}, {129, 1069}, {130, 1027}, {141, 1078}};

// GetSystemLanguageCode compares name with the whole locale text and passes code to LanguageOfIso,
// so French gives FR and then 1. A row whose code has no entry there, such as HI, ends as -128.
struct LanguageRow {
  SInt16 number;
  const char* code;
  const char* name;
};

// Windows primary languages with their short code and English name.
const LanguageRow kLanguages[] = {{54, "AF", "Afrikaans"},
                                  {28, "SQ", "Albanian"},
                                  {1, "AR", "Arabic"},
                                  {77, "AS", "Assamese"},
                                  {44, "AZ", "Azerbaijani"},
                                  {35, "BE", "Byelorussian"},
                                  {2, "BG", "Bulgarian"},
                                  {69, "BN", "Bengali - Bangla"},
                                  {3, "CA", "Catalan"},
                                  {5, "CS", "Czech"},
                                  {6, "DA", "Danish"},
                                  {7, "DE", "German"},
                                  {101, "DIV", "Divehi"},
                                  {8, "EL", "Greek"},
                                  {9, "EN", "English - American"},
                                  {10, "ES", "Spanish"},
                                  {37, "ET", "Estonian"},
                                  {45, "EU", "Basque"},
                                  {56, "FO", "Faeroese"},
                                  {11, "FI", "Finnish"},
                                  {12, "FR", "French"},
                                  {41, "FA", "Persian"},
                                  {86, "GL", "Galician"},
                                  {71, "GU", "Gujarati"},
                                  {57, "HI", "Hindi"},
                                  {26, "HR", "Croatian"},
                                  {14, "HU", "Hungarian"},
                                  {43, "HY", "Armenian"},
                                  {33, "IN", "Indonesian"},
                                  {15, "IS", "Icelandic"},
                                  {16, "IT", "Italian"},
                                  {13, "IW", "Hebrew"},
                                  {17, "JA", "Japanese"},
                                  {55, "KA", "Georgian"},
                                  {63, "KK", "Kazakh"},
                                  {75, "KN", "Kannada"},
                                  {18, "KO", "Korean"},
                                  {96, "KS", "Kashmiri"},
                                  {87, "KOK", "Konkani"},
                                  {64, "KY", "Kirghiz"},
                                  {39, "LT", "Lithuanian"},
                                  {38, "LV", "Latvian - Lettish"},
                                  {47, "MK", "Macedonian"},
                                  {76, "ML", "Malayalam"},
                                  {88, "MNI", "Manipuri"},
                                  {80, "MN", "Mongolian"},
                                  {78, "MR", "Marathi"},
                                  {62, "MS", "Malay"},
                                  {97, "NE", "Nepali"},
                                  {19, "NL", "Dutch"},
                                  {20, "NO", "Norwegian"},
                                  {72, "OR", "Oriya"},
                                  {70, "PA", "Punjabi"},
                                  {21, "PL", "Polish"},
                                  {22, "PT", "Portuguese"},
                                  {24, "RO", "Romanian"},
                                  {25, "RU", "Russian"},
                                  {79, "SA", "Sanskrit"},
                                  {89, "SD", "Sindhi"},
                                  {27, "SK", "Slovak"},
                                  {36, "SL", "Slovenian"},
                                  {26, "SR", "Serbian"},
                                  {29, "SV", "Swedish"},
                                  {65, "SW", "Swahili"},
                                  {90, "SYR", "Syriac"},
                                  {73, "TA", "Tamil"},
                                  {74, "TE", "Tegulu"},
                                  {30, "TH", "Thai"},
                                  {31, "TR", "Turkish"},
                                  {68, "TT", "Tatar"},
                                  {34, "UK", "Ukrainian"},
                                  {32, "UR", "Urdu"},
                                  {67, "UZ", "Uzbek"},
                                  {42, "VI", "Vietnamese"},
                                  {4, "ZH", "Chinese"}};

// ISO 639 codes of the locale to platform language codes.
struct IsoLanguage {
  const char* iso;
  SInt16 language;
};
// Several codes may share a number, as no, nb and nn do with 9. The older iw and in must stay
// beside he and id, because kLanguages spells its codes IW and IN and looks them up here.
const IsoLanguage kIsoLanguages[] = {
    {"en", 0},  {"fr", 1},  {"de", 2},  {"it", 3},  {"nl", 4},   {"sv", 5},   {"es", 6},
    {"da", 7},  {"pt", 8},  {"no", 9},  {"nb", 9},  {"nn", 9},   {"he", 10},  {"iw", 10},
    {"ja", 11}, {"ar", 12}, {"fi", 13}, {"el", 14}, {"is", 15},  {"mt", 16},  {"tr", 17},
    {"hr", 18}, {"th", 22}, {"ko", 23}, {"lt", 24}, {"pl", 25},  {"hu", 26},  {"et", 27},
    {"lv", 28}, {"fo", 30}, {"fa", 31}, {"ru", 32}, {"zh", 33},  {"sq", 36},  {"ro", 37},
    {"cs", 38}, {"sk", 39}, {"sl", 40}, {"sr", 42}, {"mk", 43},  {"bg", 44},  {"uk", 45},
    {"be", 46}, {"vi", 80}, {"id", 81}, {"in", 81}, {"eu", 129}, {"ca", 130}, {"af", 141}};

const UInt8 kWindowsToMac[128] = {
    0xDB, 0xB0, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0xDE, 0xDC, 0xCE, 0xB2, 0xB3, 0xB6,
    0xB7, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0xDF, 0xDD, 0xCF, 0xBA, 0xFD, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0xBD, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0xF0, 0xA8, 0xF8,
    0xA1, 0xB1, 0xC3, 0xC5, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0xC6, 0xBC, 0xC8, 0xF9, 0xDA, 0xD7, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0xF5, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0xFB, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0xFA, 0xB8, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0xFE, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0xFF, 0xB9, 0xD8};

const UInt8 kMacToWindows[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8,
    0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE, 0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xB9, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0x80, 0x8B, 0x9B, 0x8A, 0x9A,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xAD, 0xD2, 0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xFD};

// Calls f(dialect, script, layout) for each 'XDLC' entry until it answers
// true; false when the resource is missing or no entry was taken. Once the
// framework's resource file exists the resource is fetched through it and
// stays loaded; before, each walk loads and releases it.
template <class F>
bool WalkDialects(F f) {
  // Decided once and kept, so that the unlocking below matches the way the handle was fetched,
  // even if f were to change the framework's state.
  const bool viaFrameworkFile = Framework().resFile != nullptr;
  Handle h = viaFrameworkFile ? Framework().resFile->GetResource('XDLC', 128, nullptr)
                              : ::GetResource('XDLC', 128);
  if (!h) return false;
  const UInt8* p = static_cast<const UInt8*>(viaFrameworkFile ? Framework().resFile->LockResource(h)
                                                              : (HLock(h), *h));
  const SInt64 size = GetHandleSize(h);
  bool taken = false;
  // The resource is a big-endian 16-bit count followed by entries of 22 bytes; without two bytes
  // for the count there is nothing to walk.
  if (p && size >= 2) {
    const SInt64 count = platform::ReadBE16(p);
    // An entry is read if it lies wholly inside the handle, whatever the count says: 46 bytes hold
    // 2 + 2 * 22, so a count of 3 still ends after two entries.
    for (SInt64 i = 0; i < count && 2 + (i + 1) * 22 <= size && !taken; ++i) {
      // The dialect is at offset 0 of the entry, the script at 4 and the layout at 8; the
      // remaining bytes are not read here.
      const UInt8* e = p + 2 + i * 22;
      taken = f(SInt32(platform::ReadBE32(e)), SInt16(platform::ReadBE16(e + 4)),
                SInt16(platform::ReadBE16(e + 8)));
    }
  }
  if (viaFrameworkFile) {
    Framework().resFile->UnlockResource(h);
  } else {
    HUnlock(h);
    ::ReleaseResource(h);
  }
  return taken;
}

// The first entry of the dialect decides. A script of -1 ends the walk too, but answers false and
// leaves *script alone, which is why found is kept apart from the walk's own answer.
bool ScriptOfFirstEntry(SInt32 dialect, SInt16* script) {
  bool found = false;
  WalkDialects([&](SInt32 d, SInt16 s, SInt16) {
    if (d != dialect) return false;
    if (s != -1) {
      *script = s;
      found = true;
    }
    return true;
  });
  return found;
}

// The comparison ignores case, so the upper-case codes of kLanguages match as well. -128 stands
// for an unknown language, and GetSystemLanguageCode and ResolveSystemDialect test for it.
SInt16 LanguageOfIso(const std::string& iso) {
  for (const IsoLanguage& l : kIsoLanguages)
    if (strcasecmp(l.iso, iso.c_str()) == 0) return l.language;
  return -128;
}

}  // namespace

SInt32 GetConverterNumberForDialect(SInt32 dialect) {
  if (std::find(std::begin(kWestern), std::end(kWestern), dialect) != std::end(kWestern)) return 0;
  SInt32 n;
  return Find(kOtherConverters, dialect, &n) ? n : -1;
}

// Answers true in each case; an unknown language shows in *language instead, as -1 from the tables
// or as the -128 that the system's own language may give.
bool GetMacLanguageForDialect(SInt32 dialect, SInt16* language) {
  if (dialect >= -2 && dialect <= 0) {
    *language = GetSystemLanguageCode();
    return true;
  }
  SInt32 v;
  if (Find(kMacLanguages, dialect, &v)) {
    *language = SInt16(v);
    return true;
  }
  const SInt32 primary = PrimaryLanguageDefault(dialect);
  *language = primary != dialect && Find(kMacLanguages, primary, &v) ? SInt16(v) : SInt16(-1);
  return true;
}

// Falls back to the primary default when the dialect has no entry or its first entry has script
// -1. If both tries fail, *script keeps its old value.
bool GetScriptForDialect(SInt32 dialect, SInt16* script) {
  if (ScriptOfFirstEntry(dialect, script)) return true;
  return ScriptOfFirstEntry(PrimaryLanguageDefault(dialect), script);
}

// Takes the layout from the dialect's first entry, and unlike GetScriptForDialect does not try the
// primary default. An entry with script -1 counts as having no layout, whatever its layout word
// holds.
bool GetKeyboardForDialect(SInt32 dialect, SInt16* layout) {
  bool found = false;
  WalkDialects([&](SInt32 d, SInt16 s, SInt16 k) {
    if (d != dialect) return false;
    if (s != -1) {
      *layout = k;
      found = true;
    }
    return true;
  });
  return found;
}

// Walks the entries the other way round: the first one with this script gives its dialect, reduced
// to the primary default. -2 means none, and ResolveSystemDialect relies on that value.
SInt32 GetDialectForScript(SInt16 script) {
  SInt32 dialect = -2;
  WalkDialects([&](SInt32 d, SInt16 s, SInt16) {
    if (s != script) return false;
    dialect = PrimaryLanguageDefault(d);
    return true;
  });
  return dialect;
}

// Expects a primary language number, not a full dialect. Zero or less stands for the default
// manager's language; without a manager 1033 & 0xFF is 9, which gives 0.
SInt32 GetWindowsCharsetForLanguage(SInt32 language) {
  if (language <= 0) {
    VIntlMgr* mgr = GetDefaultIntlMgr();
    language = (mgr ? mgr->GetDialect() : 1033) & 0xFF;
  }
  switch (language) {
    case 1:
    case 32:
    case 41: return 178;
    case 2:
    case 25:
    case 34:
    case 35:
    case 44:
    case 55:
    case 63:
    case 64:
    case 68:
    case 80: return 204;
    case 4: return 136;
    case 5:
    case 14:
    case 21:
    case 24:
    case 26:
    case 27:
    case 36:
    case 37:
    case 38:
    case 39:
    case 67: return 238;
    case 8: return 161;
    case 13: return 177;
    case 17: return 128;
    case 18: return 129;
    case 30: return 222;
    case 31:
    case 42: return 163;
    case 3:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
    case 19:
    case 20:
    case 22:
    case 28:
    case 29:
    case 33:
    case 43:
    case 45:
    case 47:
    case 54:
    case 56:
    case 57:
    case 62:
    case 65:
    case 86:
    case 87:
    case 88:
    case 89:
    case 90:
    case 96:
    case 97:
    case 101: return 0;
    // Unlisted numbers from 69 to 79 give 0 and others 1: 75 gives 0, 200 gives 1. The range ends
    // at 79 because 80 has its own case above.
    default: return language >= 69 && language <= 79 ? 0 : 1;
  }
}

SInt16 GetSystemScriptCode() { return GetSystemScript(); }

SInt16 GetApplicationScriptCode() { return GetSystemScript(); }

// Reads the environment on each call, so a changed locale is seen at once. First a short code is
// tried, then a full English name; -128 means that neither was recognised.
SInt16 GetSystemLanguageCode() {
  const char* locale = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale) return -128;
  std::string text(locale);
  // "fr_CA.UTF-8@euro": the language is what comes before '_', '.' or '@'.
  const std::string iso = text.substr(0, text.find_first_of("_.@"));
  // Other lengths cannot be a code: French goes on to the names below, while C matches nothing
  // there and ends as -128.
  if (iso.size() == 2 || iso.size() == 3) {
    // Chinese of Taiwan and Hong Kong is traditional Chinese.
    if (strcasecmp(iso.c_str(), "zh") == 0 &&
        (text.find("_TW") != std::string::npos || text.find("_HK") != std::string::npos))
      return 19;
    const SInt16 language = LanguageOfIso(iso);
    if (language != -128) return language;
  }
  // An English language name ("French"): its code names the language.
  for (const LanguageRow& row : kLanguages)
    if (strcasecmp(row.name, text.c_str()) == 0) return LanguageOfIso(row.code);
  return -128;
}

// -2, -1 and 0 stand for the system's dialect, and other values come back unchanged. A locale of
// zh_TW gives language 19 and so 1028; plain zh gives 33 and so 2052.
SInt32 ResolveSystemDialect(SInt32 dialect) {
  if (dialect == -2) dialect = 0;
  if (dialect != -1 && dialect != 0) return dialect;
  const SInt16 language = GetSystemLanguageCode();
  // Language 42 has two dialects and so no row in kDialectOfLanguage; the system script chooses, 7
  // for 3098.
  if (language == 42) return GetSystemScriptCode() == 7 ? 3098 : 2074;
  if (language == -128) {
    const SInt32 d = GetDialectForScript(GetSystemScriptCode());
    return d == -2 ? 1033 : d;
  }
  SInt32 d;
  // Some languages that the locale can name have no row: mt gives 16, and so 1033.
  return Find(kDialectOfLanguage, language, &d) ? d : 1033;
}

UInt8 WindowsToMacByte(UInt8 b) { return b < 0x80 ? b : kWindowsToMac[b - 0x80]; }

UInt8 MacToWindowsByte(UInt8 b) { return b < 0x80 ? b : kMacToWindows[b - 0x80]; }

namespace {

enum class DirectKind { kCopy, kTable, kThroughUnicode };

// Chooses whether bytes are copied unchanged, mapped through the two 128-byte tables or converted
// by the manager. An unlisted dialect takes the manager's way.
DirectKind DirectKindOf(SInt32 dialect) {
  switch (dialect) {
    case 1028:
    case 1041:
    case 1042:
    case 2052: return DirectKind::kCopy;
    case 1030:
    case 1031:
    case 1033:
    case 1036:
    case 1040:
    case 1044:
    case 1053:
    case 2070:
    case 3082: return DirectKind::kTable;
    default: return DirectKind::kThroughUnicode;
  }
}

// Converts up to count bytes and moves source and dest past what was read and written. False means
// that the conversion stopped short, as when dest reaches destEnd; no terminator is added here.
bool ConvertDirect(const UInt8*& source, UInt8*& dest, const UInt8* destEnd, SInt32 count,
                   bool toMac) {
  VIntlMgr* mgr = GetDefaultIntlMgr();
  const DirectKind kind = DirectKindOf(mgr ? mgr->GetDialect() : 1033);
  // Without a manager the dialect is 1033, which uses the tables, so the code after this block has
  // a manager to call.
  if (kind != DirectKind::kThroughUnicode || !mgr) {
    SInt32 n = 0;
    while (n < count && dest < destEnd) {
      const UInt8 b = *source++;
      *dest++ = kind == DirectKind::kCopy ? b : (toMac ? WindowsToMacByte(b) : MacToWindowsByte(b));
      ++n;
    }
    // With count 10 and room for 4, four bytes are written, source stands at the fifth and the
    // answer is false.
    return n == count;
  }
  // Through UTF-16 and the default manager's tables, at most as many bytes
  // as the destination has room for.
  const SInt32 room = SInt32(destEnd - dest);
  // A negative count or a dest already past destEnd becomes 0 here, before the number is cast to
  // size_t for the buffer.
  const SInt32 take = std::max<SInt32>(0, std::min(count, room));
  std::basic_string<UniChar> units(size_t(take) * 2 + 2, 0);
  UniChar* u = units.data();
  const UInt8* s = source;
  if (toMac)
    mgr->ConvertAnsiTextRun(s, u, units.data() + units.size(), take);
  else
    mgr->ConvertTextRun(s, u, units.data() + units.size(), take);
  const UniChar* from = units.data();
  const bool all = toMac ? mgr->ConvertUniCharsCR(from, dest, destEnd, SInt32(u - units.data()))
                         : mgr->ConvertUniCharsCRLF(from, dest, destEnd, SInt32(u - units.data()));
  source = s;
  // Finishing the taken bytes is not enough: with count 10 and room 4 the answer is false, because
  // six bytes were left out.
  return all && take == count;
}

}  // namespace

// The two pairs of entry points differ in how the caller passes its pointers, by reference here
// and by pointer below; in both the caller's own pointers move.
bool ConvertAnsiToMac(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count) {
  return ConvertDirect(src, dst, limit, count, true);
}

bool ConvertMacToAnsi(const UInt8*& src, UInt8*& dst, const UInt8* limit, SInt32 count) {
  return ConvertDirect(src, dst, limit, count, false);
}

bool AnsiToMacBytes(const UInt8** source, UInt8** dest, const UInt8* destEnd, SInt32 count) {
  return ConvertDirect(*source, *dest, destEnd, count, true);
}

bool MacToAnsiBytes(const UInt8** source, UInt8** dest, const UInt8* destEnd, SInt32 count) {
  return ConvertDirect(*source, *dest, destEnd, count, false);
}
