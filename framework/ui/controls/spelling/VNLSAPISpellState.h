// The program-wide spelling state: the loaded spelling bundle (a VLibrary
// from the spelling folder inside the extensions folder), its session, the
// language the dictionaries were opened for, the main and user
// dictionaries, and the personal dictionary kept beside the database.
//
// The state is loaded lazily, by the first check or by the host's selector
// 565, for the default language ('STR#' 9004 item 3) or the one asked for,
// and lives until a language change fails, a switch between a Norwegian
// and another language reloads it, or the quit sequence unloads it.
// Everything a bundle answers is taken as a 16-bit status, 0 for success;
// a bundle missing one of its 17 entry points counts as status 256 and is
// never used.
#pragma once

#include <vector>

#include "framework/ui/controls/spelling/SpellBundleApi.h"
#include "platform/MacTypes.h"

class VFolder;
class VLibrary;

// 'STR#' 9004: the spelling folder's name, the default bundle's name and
// the default language (a decimal number).
constexpr SInt16 kSpellSettingsList = 9004;
constexpr SInt16 kSpellStatusMissing = 256;
constexpr SInt32 kSpellLanguageNorwegian = 0x90000;

struct SpellState {
  VLibrary* bundle = nullptr;
  UInt32 session = 0;
  UInt16 personalDictionary = 0;
  SInt32 currentLanguage = 0;
  bool asked = false;
  // The Norwegian bundle answers plain names and a 16-bit identifier.
  bool norwegianBundle = false;
  std::vector<UInt16> mainDictionaries;          // at most 20
  std::vector<UInt16> folderUserDictionaries;    // at most 50
  std::vector<UInt16> languageUserDictionaries;  // at most 50
  void* entries[kSpellEntryCount] = {};
  bool resolved = false;
};

// The one state. ResetSpellStateForTests unloads it and starts afresh.
SpellState& GetSpellState();
void ResetSpellStateForTests();

// True when the bundle's entry points are all resolved and a session is
// open: the calls below then reach the bundle.
bool SpellSessionReady();
SpellCheckProc SpellCheckEntry();
SpellAddUserProc SpellAddEntry();

bool IsSupportedSpellLanguage(SInt32 code);
// The default language of 'STR#' 9004 (65536 when the item is missing).
SInt32 DefaultSpellLanguage();
// The spelling folder (a new object the caller owns), null when the
// extensions folder or the spelling folder is missing.
VFolder* NewSpellingFolder();

// Asks the host once (selector 565, language 0) when not yet asked; true
// when a bundle is loaded.
bool EnsureSpellState();
void AskHostForSpellState(SInt32 language);
// Loads the bundle for the language; with any failure the state is
// unloaded again (see the file comment).
void LoadSpellBundle(SInt32 language);
void UnloadSpellBundle();
// True when the state was asked for and the dictionaries of the code were
// opened; false keeps the dictionaries for a code that is not supported.
bool SetSpellLanguage(SInt32 code);
UInt16 OpenSpellDictionaries(VFolder* folder, SInt32 language);
UInt16 OpenPersonalDictionary(SInt32 language);
void ClosePersonalDictionary();
void TerminateSpellSession();

// The host's side of selector 565 ('USID'): a language other than -1 is
// taken (0: the default); without a bundle LoadSpellBundle runs; then the
// bundle, session, personal dictionary id and current language are
// answered. app/SpellingServices.cpp serves selector 565 with it.
void* AnswerSpellStateRequest(SInt32 language, SInt32* session, SInt32* personalDictionary,
                              SInt32* currentLanguage);
