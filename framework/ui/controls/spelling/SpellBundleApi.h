// The entry points of a spelling bundle, shared by the bundles and the host
// that loads them (VNLSAPISpellState). One source builds both bundles: the
// default bundle exports the functions below as the compiler encodes their
// names (C++ linkage, the parameter types below), the Norwegian bundle
// "nlsapinb" exports the same functions under their plain names (C linkage,
// Q7_SPELL_PLAIN_NAMES defined). kSpellEncodedNames lists the encoded names
// the host looks for; a test resolves each of them in the built bundle, so
// a change of a parameter type cannot pass unnoticed.
//
// The ABI is this program's own, 64-bit and host order: SIS and SRS are
// plain structures whose pointer fields are pointer-wide, not the 12- and
// 20-byte big-endian records of a 32-bit host. Every call answers a 16-bit
// status, 0 for success. Words and suggestions are zero-terminated Mac
// Roman bytes; a file is handed over as a zero-terminated POSIX path.
//
// Check calls (Spell_Check, mode argument):
//   0  finds the next word of the input that needs the user: result code 1
//      (misspelled), 2 (an automatic change, its replacement the first
//      string of the work buffer), or 14 (the rest of the chunk is fine);
//   1  suggestions for the input's first `length` bytes (the word), 2 the
//      next batch: `count` zero-terminated strings from the work buffer's
//      start, never past its area; result code 7 once none are left.
#pragma once

#include <cstdint>

// The input of a check: the part of the chunk not yet checked.
struct SIS {
  uint16_t length = 0;  // bytes at `next` not yet checked
  uint16_t pad1 = 0;
  const uint8_t* next = nullptr;
  uint16_t mode = 0;  // 2 when a check starts, 1 once a word has been found
  uint16_t pad2 = 0;
};

// What a check answers.
struct SRS {
  uint16_t wordOffset = 0;  // from `next` of the input
  int16_t wordLength = 0;   // a negative length counts as 1
  uint16_t result = 0;      // the codes below
  uint16_t count = 0;       // suggestions in the work buffer
  uint16_t zero = 0;
  uint16_t areaSize = 0;       // 3600
  uint8_t* buffer = nullptr;   // the work buffer, kSpellWorkBufferSize bytes
  uint8_t* areaEnd = nullptr;  // buffer + areaSize
};

enum : uint16_t {
  kSpellResultNothingMore = 0,
  kSpellResultMisspelled = 1,
  kSpellResultAutoChange = 2,
  kSpellResultNoMoreSuggestions = 7,
  kSpellResultEndOfChunk = 14,
};
constexpr uint32_t kSpellWorkBufferSize = 4096;
constexpr uint16_t kSpellSuggestionArea = 3600;
// The session's own user dictionaries: words to ignore, and word and
// replacement pairs changed without asking.
constexpr uint16_t kSpellIgnoreList = 0xFFFE;
constexpr uint16_t kSpellChangeList = 0xFFFD;
// A status the bundles answer for an unknown session, dictionary or file.
constexpr uint16_t kSpellStatusFailed = 1;

// A file given to an open call.
struct SpellFileRef {
  const char* posixPath = nullptr;
};

#ifdef Q7_SPELL_PLAIN_NAMES
#define Q7_SPELL_LINKAGE extern "C"
#else
#define Q7_SPELL_LINKAGE
#endif
#define Q7_SPELL_ENTRY Q7_SPELL_LINKAGE __attribute__((visibility("default"))) uint16_t

// version: a record of 4 bytes (major, minor, two zero bytes), two outputs.
Q7_SPELL_ENTRY Spell_Version(uint8_t* record, uint16_t* major, uint16_t* minor);
Q7_SPELL_ENTRY Spell_Initialize(uint32_t* session, uint32_t applicationId);
// definitions: 256 bytes, 1 for each Mac Roman byte that is a word character.
Q7_SPELL_ENTRY Spell_Character_Definitions(uint32_t session, uint8_t* definitions);
Q7_SPELL_ENTRY Spell_Get_Supported_Options(uint32_t session, uint32_t* first, uint32_t* second);
Q7_SPELL_ENTRY Spell_Get_Options(uint32_t session, uint32_t* first, uint32_t* second);
Q7_SPELL_ENTRY Spell_Set_Options(uint32_t session, uint32_t first, uint32_t second);
Q7_SPELL_ENTRY Spell_Open_Main_Dictionary(uint32_t session, uint32_t language,
                                          const SpellFileRef* file, uint16_t* id, uint16_t* kind,
                                          uint8_t* buffer, uint32_t bufferSize);
Q7_SPELL_ENTRY Spell_Close_Main_Dictionary(uint32_t session, uint16_t id);
Q7_SPELL_ENTRY Spell_Open_User_Dictionary(uint32_t session, uint32_t language,
                                          const SpellFileRef* file, uint16_t one, uint16_t kind,
                                          uint16_t* id);
Q7_SPELL_ENTRY Spell_Close_User_Dictionary(uint32_t session, uint16_t id, uint32_t flag);
Q7_SPELL_ENTRY Spell_Add_User_Dictionary(uint32_t session, uint16_t id, uint8_t* word,
                                         uint8_t* replacement);
Q7_SPELL_ENTRY Spell_Del_User_Dictionary(uint32_t session, uint16_t id, uint8_t* word);
Q7_SPELL_ENTRY Spell_Clear_User_Dictionary(uint32_t session, uint16_t id);
Q7_SPELL_ENTRY Spell_Get_Entries_User_Dictionary(uint32_t session, uint16_t id, uint16_t* count);
// Lists entries from `first` (0-based), at most `max`, zero-terminated, into
// a buffer of `size` bytes.
Q7_SPELL_ENTRY Spell_List_User_Dictionary(uint32_t session, uint16_t id, uint16_t first,
                                          uint16_t max, uint16_t size, uint8_t* buffer);
Q7_SPELL_ENTRY Spell_Check(uint32_t session, uint16_t mode, SIS* input, SRS* result);
Q7_SPELL_ENTRY Spell_Terminate(uint32_t session);

// The 17 entry points in the host's order.
enum SpellEntry : int {
  kSpellVersion,
  kSpellInitialize,
  kSpellCharacterDefinitions,
  kSpellGetSupportedOptions,
  kSpellGetOptions,
  kSpellSetOptions,
  kSpellOpenMainDictionary,
  kSpellCloseMainDictionary,
  kSpellOpenUserDictionary,
  kSpellCloseUserDictionary,
  kSpellAddUserDictionary,
  kSpellDelUserDictionary,
  kSpellClearUserDictionary,
  kSpellGetEntriesUserDictionary,
  kSpellListUserDictionary,
  kSpellCheck,
  kSpellTerminate,
  kSpellEntryCount
};

inline constexpr const char* kSpellPlainNames[kSpellEntryCount] = {
    "Spell_Version",
    "Spell_Initialize",
    "Spell_Character_Definitions",
    "Spell_Get_Supported_Options",
    "Spell_Get_Options",
    "Spell_Set_Options",
    "Spell_Open_Main_Dictionary",
    "Spell_Close_Main_Dictionary",
    "Spell_Open_User_Dictionary",
    "Spell_Close_User_Dictionary",
    "Spell_Add_User_Dictionary",
    "Spell_Del_User_Dictionary",
    "Spell_Clear_User_Dictionary",
    "Spell_Get_Entries_User_Dictionary",
    "Spell_List_User_Dictionary",
    "Spell_Check",
    "Spell_Terminate",
};

// The same entry points as the compiler encodes the declarations above.
inline constexpr const char* kSpellEncodedNames[kSpellEntryCount] = {
    "_Z13Spell_VersionPhPtS0_",
    "_Z16Spell_InitializePjj",
    "_Z27Spell_Character_DefinitionsjPh",
    "_Z27Spell_Get_Supported_OptionsjPjS_",
    "_Z17Spell_Get_OptionsjPjS_",
    "_Z17Spell_Set_Optionsjjj",
    "_Z26Spell_Open_Main_DictionaryjjPK12SpellFileRefPtS2_Phj",
    "_Z27Spell_Close_Main_Dictionaryjt",
    "_Z26Spell_Open_User_DictionaryjjPK12SpellFileRefttPt",
    "_Z27Spell_Close_User_Dictionaryjtj",
    "_Z25Spell_Add_User_DictionaryjtPhS_",
    "_Z25Spell_Del_User_DictionaryjtPh",
    "_Z27Spell_Clear_User_Dictionaryjt",
    "_Z33Spell_Get_Entries_User_DictionaryjtPt",
    "_Z26Spell_List_User_DictionaryjttttPh",
    "_Z11Spell_CheckjtP3SISP3SRS",
    "_Z15Spell_Terminatej",
};

// Function types the host calls through.
using SpellInitializeProc = uint16_t (*)(uint32_t*, uint32_t);
using SpellSetOptionsProc = uint16_t (*)(uint32_t, uint32_t, uint32_t);
using SpellOpenMainProc = uint16_t (*)(uint32_t, uint32_t, const SpellFileRef*, uint16_t*,
                                       uint16_t*, uint8_t*, uint32_t);
using SpellCloseMainProc = uint16_t (*)(uint32_t, uint16_t);
using SpellOpenUserProc = uint16_t (*)(uint32_t, uint32_t, const SpellFileRef*, uint16_t, uint16_t,
                                       uint16_t*);
using SpellCloseUserProc = uint16_t (*)(uint32_t, uint16_t, uint32_t);
using SpellAddUserProc = uint16_t (*)(uint32_t, uint16_t, uint8_t*, uint8_t*);
using SpellCheckProc = uint16_t (*)(uint32_t, uint16_t, SIS*, SRS*);
using SpellTerminateProc = uint16_t (*)(uint32_t);

// The main dictionary file ("English.dic"; docs/formats/spelling.md): a
// 24-byte header starting with kSpellDictionaryMagic, the language as a
// big-endian 32-bit value at byte 24, then the zero-terminated relative
// path (without extension) of the Hunspell pair it stands for.
inline constexpr char kSpellDictionaryMagic[8] = {'Q', '7', 'S', 'P', 'D', 'I', 'C', 'T'};
constexpr uint32_t kSpellDictionaryLanguageOffset = 24;
constexpr uint32_t kSpellDictionaryNameOffset = 28;
