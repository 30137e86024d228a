/*
 * Loads a spelling library at run time and keeps one session with it, along with the dictionaries
 * opened for the current language, in the shared gState. EnsureSpellState asks the host for a
 * checker, and AnswerSpellStateRequest serves such a request by loading a bundle when none is
 * held. Loading runs in a fixed order: library, entry points, session, main and user dictionaries,
 * then the personal dictionary. Unloading goes from the dictionaries back to the library.
 * SetSpellLanguage reuses the loaded bundle unless the change crosses between Norwegian and the
 * other languages, which use different bundles.
 */
#include "framework/ui/controls/spelling/VNLSAPISpellState.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/StringLists.h"
#include "framework/system/VEngine.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VLibrary.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/Files.h"

namespace {

SpellState gState;

// The application identifiers the two bundles are initialised with.
constexpr UInt32 kDefaultApplicationId = 'Q7SV';
constexpr UInt32 kNorwegianApplicationId = 7;
constexpr UInt32 kOptionsFirst = 133, kOptionsSecond = 414;
// Limits on the ids kept for closing later; OpenMain and OpenUser close a dictionary again at once
// when its list is full, and still return status 0.
constexpr size_t kMaxMainDictionaries = 20;
constexpr size_t kMaxUserDictionaries = 50;

// Indexed by the language family, the high 16 bits of a language code: 0x20001 >> 16 is 2, hence
// "German". The order is therefore fixed, and slot 0 only fills the place of a family that does
// not exist.
const char* const kFamilyFolders[] = {
    "",         "English",   "German",   "Spanish",      "French",    "Italian",       "Portuguese",
    "Dutch",    "Danish",    "Norsk",    "Finnish",      "Swedish",   "Icelandic",     "Lithuanian",
    "Estonian", "Latvian",   "Russian",  "Czech",        "Polish",    "CroatoSerbian", "Slovak",
    "Sloven",   "Bulgarian", "Rumanian", "Byelorussian", "Ukrainian", "Albanian",      "Greek",
    "Turkish",  "Catalan",   "Basque",   "Macedonian",   "Bosnian",   "Armenian",
};

// The low 16 bits are ignored, so 0x90000, 0x90100 and 0x90200 all count as Norwegian.
bool IsNorwegian(SInt32 code) { return (code >> 16) == 9; }

// Casts without checking: the slot is null until ResolveEntries has succeeded, so callers test
// gState.resolved first. Proc must match the signature of the entry point at that index.
template <typename Proc>
Proc Entry(SpellEntry e) {
  return reinterpret_cast<Proc>(gState.entries[e]);
}

// The resource text is a Pascal string with its length in byte 0 and its characters from byte 1.
// The zeroed buffer makes an item that was not filled in come back empty.
std::string ItemOf9004(SInt16 index) {
  Str255 text = {0};
  GetIndStringText(text, kSpellSettingsList, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// All or nothing: one missing symbol clears the whole table, so resolved being true means that
// each entry can be called.
bool ResolveEntries() {
  gState.resolved = false;
  if (!gState.bundle) return false;
  // The two bundles export their functions under different names, so norwegianBundle must be set
  // before this runs.
  const char* const* names = gState.norwegianBundle ? kSpellPlainNames : kSpellEncodedNames;
  for (int i = 0; i < kSpellEntryCount; ++i) {
    gState.entries[i] = gState.bundle->GetSymbolByCName(names[i]);
    if (!gState.entries[i]) {
      std::fill(std::begin(gState.entries), std::end(gState.entries), nullptr);
      return false;
    }
  }
  gState.resolved = true;
  return true;
}

UInt16 InitializeSession() {
  const UInt32 id = gState.norwegianBundle ? kNorwegianApplicationId : kDefaultApplicationId;
  uint32_t session = 0;
  UInt16 status = Entry<SpellInitializeProc>(kSpellInitialize)(&session, id);
  if (status != 0) return status;
  // Stored before the options are set, so that if setting them fails, UnloadSpellBundle still sees
  // a session to terminate.
  gState.session = session;
  return Entry<SpellSetOptionsProc>(kSpellSetOptions)(session, kOptionsFirst, kOptionsSecond);
}

std::string PosixPathOf(const VFile& file) {
  std::string path;
  (void)const_cast<VFile&>(file).GetPosixPath(&path);
  return path;
}

UInt16 OpenMain(const VFile& file, SInt32 language, UInt32 bufferSize) {
  std::vector<uint8_t> buffer(bufferSize);
  const std::string path = PosixPathOf(file);
  // The reference borrows the characters of path, which must stay alive and unchanged until the
  // call returns.
  const SpellFileRef ref{path.c_str()};
  uint16_t id = 0, kind = 0;
  const UInt16 status = Entry<SpellOpenMainProc>(kSpellOpenMainDictionary)(
      gState.session, UInt32(language), &ref, &id, &kind, buffer.data(), bufferSize);
  if (status == 0) {
    if (gState.mainDictionaries.size() < kMaxMainDictionaries)
      gState.mainDictionaries.push_back(id);
    else  // the list is full: a dictionary it cannot close again is not kept open
      (void)Entry<SpellCloseMainProc>(kSpellCloseMainDictionary)(gState.session, id);
  }
  return status;
}

UInt16 OpenUser(const VFile& file, SInt32 language, std::vector<UInt16>* list) {
  const std::string path = PosixPathOf(file);
  const SpellFileRef ref{path.c_str()};
  uint16_t id = 0;
  const UInt16 status = Entry<SpellOpenUserProc>(kSpellOpenUserDictionary)(
      gState.session, UInt32(language), &ref, 1, kSpellIgnoreList, &id);
  if (status == 0 && list) {
    if (list->size() < kMaxUserDictionaries)
      list->push_back(id);
    else
      (void)Entry<SpellCloseUserProc>(kSpellCloseUserDictionary)(gState.session, id, 0);
  }
  return status;
}

// Case-sensitive, and a path made up of the extension alone does not match, because the size must
// be strictly greater.
bool HasExtension(const std::string& path, const char* extension) {
  const size_t n = std::char_traits<char>::length(extension);
  return path.size() > n && path.compare(path.size() - n, n, extension) == 0;
}

// Takes what follows the last colon: "Disk:Spelling:norsk.dic" gives "norsk.dic".
std::string NameOf(const std::string& colonPath) {
  const size_t colon = colonPath.rfind(':');
  return colon == std::string::npos ? colonPath : colonPath.substr(colon + 1);
}

// Sorting makes the order of opening independent of how the folder lists its files, which also
// settles which ones are kept once a list reaches its limit.
std::vector<std::string> SortedFiles(VFolder& folder) {
  std::vector<std::string> files = folder.ListFilePaths(false);
  std::sort(files.begin(), files.end());
  return files;
}

// The language at byte 24 of a main dictionary; false when unreadable.
bool DictionaryLanguage(VFile& file, SInt32* language) {
  if (file.Open(fsRdPerm) != 0) return false;
  UInt8 bytes[4] = {0};
  SInt32 size = 4;
  // The size goes in as the number of bytes wanted and comes back as the number read, so a file
  // that ends too early is rejected.
  const bool read =
      file.GetDataAt(SInt32(kSpellDictionaryLanguageOffset), bytes, &size) == 0 && size == 4;
  (void)file.Close(false);
  // On failure the caller's language is left untouched. Otherwise the bytes are joined high byte
  // first: 00 02 00 01 becomes 0x20001.
  if (!read) return false;
  *language = SInt32(UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 |
                     UInt32(bytes[3]));
  return true;
}

// Norwegian goes by file name and ignores the language stored in the file. English needs the exact
// variant, so 0x10040 refuses a 0x10080 file. Other languages accept the whole family, so 0x20001
// takes a 0x20010 file.
bool WantsDictionary(SInt32 language, SInt32 fileLanguage, const std::string& name) {
  const SInt32 family = language >> 16;
  if (family == 9) return name == "norsk.dic";
  if (family == 1) return fileLanguage == language;
  return (fileLanguage >> 16) == family;
}

// The Norwegian bundle's own main dictionary, named by its Info.xml under
// its SharedSupport folder.
UInt16 OpenBundleDictionary(UInt16 status) {
  // Until a dictionary has been named, each early exit hands back the status passed in, so a
  // bundle without a usable Info.xml does not by itself turn success into failure.
  const VFile* file = gState.bundle ? gState.bundle->GetFile() : nullptr;
  if (!file) return status;
  std::string bundlePath;
  file->GetFullPath(&bundlePath);
  // Dropped because the paths below add their own colon, and a doubled one would change the path.
  if (!bundlePath.empty() && bundlePath.back() == ':') bundlePath.pop_back();
  VFile info(bundlePath + ":Contents:Info.xml");
  if (info.Open(fsRdPerm) != 0) return status;
  const SInt32 size = info.GetSize();
  // A negative size is clamped to 0, since converting it to size_t would request an enormous
  // string.
  std::string bytes(size_t(std::max<SInt32>(size, 0)), '\0');
  SInt32 got = size;
  const bool read = size > 0 && info.GetDataAt(0, bytes.data(), &got) == 0 && got == size;
  (void)info.Close(false);
  VXmlPrefs prefs;
  std::string component;
  // The key ends in 589824, which is 0x90000 in decimal. The component must be a bare file name: a
  // colon or slash would make it a path leading elsewhere than directly into SharedSupport.
  if (!read || !prefs.ParseBuffer(bytes.data(), size) ||
      !prefs.GetString("/Info/NLSAPILanguages/_589824", &component) || component.empty() ||
      component.find(':') != std::string::npos || component.find('/') != std::string::npos)
    return status;
  VFile dictionary(bundlePath + ":Contents:SharedSupport:" + component);
  return OpenMain(dictionary, kSpellLanguageNorwegian, 64);
}

// Closes in the reverse order of opening. The session and entry points must still be live;
// clearing the list keeps the ids from being closed twice.
void CloseUserList(std::vector<UInt16>* list) {
  for (auto it = list->rbegin(); it != list->rend(); ++it)
    (void)Entry<SpellCloseUserProc>(kSpellCloseUserDictionary)(gState.session, *it, 0);
  list->clear();
}

void CloseDictionaries() {
  for (auto it = gState.mainDictionaries.rbegin(); it != gState.mainDictionaries.rend(); ++it)
    (void)Entry<SpellCloseMainProc>(kSpellCloseMainDictionary)(gState.session, *it);
  gState.mainDictionaries.clear();
  CloseUserList(&gState.folderUserDictionaries);
  CloseUserList(&gState.languageUserDictionaries);
}

}  // namespace

SpellState& GetSpellState() { return gState; }

// The unload comes first because overwriting gState would lose the only pointers to the library
// and its session.
void ResetSpellStateForTests() {
  UnloadSpellBundle();
  gState = SpellState();
}

bool SpellSessionReady() { return gState.bundle && gState.resolved && gState.session != 0; }
SpellCheckProc SpellCheckEntry() { return Entry<SpellCheckProc>(kSpellCheck); }
SpellAddUserProc SpellAddEntry() { return Entry<SpellAddUserProc>(kSpellAddUserDictionary); }

// The two ranges include both ends: 0x30113 is supported, 0x30114 is not.
bool IsSupportedSpellLanguage(SInt32 code) {
  static const SInt32 kSingles[] = {0x10000, 0x10040, 0x10080, 0x10090, 0x10100, 0x10180, 0x10200,
                                    0x10280, 0x10290, 0x11000, 0x20000, 0x20001, 0x20010, 0x20011,
                                    0x20020, 0x20030, 0x20100, 0x20120, 0x20200, 0x20220, 0x30000,
                                    0x30201, 0x40000, 0x40010, 0x40011, 0x40020, 0x40021, 0x40030,
                                    0x40040, 0x40050, 0x40060, 0x40070, 0x90000, 0x90100, 0x90200};
  if (std::find(std::begin(kSingles), std::end(kSingles), code) != std::end(kSingles)) return true;
  return (code >= 0x30100 && code <= 0x30113) || (code >= 0x40080 && code <= 0x40091);
}

// The setting is decimal text, so "131072" gives 0x20000. Empty, non-numeric, zero or negative
// text falls back to 0x10000.
SInt32 DefaultSpellLanguage() {
  const std::string item = ItemOf9004(3);
  const long value = item.empty() ? 0 : std::strtol(item.c_str(), nullptr, 10);
  return value > 0 ? SInt32(value) : 0x10000;
}

// The caller owns the returned folder. Null means there is no engine, no configured name or no
// such folder on disk.
VFolder* NewSpellingFolder() {
  VEngine* engine = Framework().engine;
  const std::string name = ItemOf9004(1);
  if (!engine || name.empty()) return nullptr;
  std::unique_ptr<VFolder> extensions(static_cast<VFolder*>(engine->GetSpecialFolder(6, false)));
  if (!extensions) return nullptr;
  std::unique_ptr<VFolder> folder(VFolder::NewSubFolder(*extensions, name));
  if (!folder || !folder->CheckExists()) return nullptr;
  return folder.release();
}

// The host is asked once, even if it had nothing to offer; another attempt needs asked to be
// cleared, as SetSpellLanguage does when a switch fails.
bool EnsureSpellState() {
  if (!gState.asked) {
    AskHostForSpellState(0);
    gState.asked = true;
  }
  return gState.bundle != nullptr;
}

void AskHostForSpellState(SInt32 language) {
  VEngine* engine = Framework().engine;
  SInt32 session = 0, personal = 0, answered = 0;
  void* bundle =
      engine ? engine->GetSpellChecker(language, &session, &personal, &answered) : nullptr;
  if (!bundle) {
    UnloadSpellBundle();
    return;
  }
  // In this program the host serves the same state: what it answers is
  // what it loaded here, so only a bundle of its own is taken over.
  if (bundle != gState.bundle || !gState.resolved) {
    UnloadSpellBundle();
    gState.bundle = static_cast<VLibrary*>(bundle);
    gState.currentLanguage = answered;
    gState.norwegianBundle = IsNorwegian(answered);
    (void)ResolveEntries();
  }
  // The ids travel through the host as SInt32 and are cast back here. They are refreshed even when
  // the bundle is unchanged, as its session may have been replaced.
  gState.session = UInt32(session);
  gState.personalDictionary = UInt16(personal);
}

void LoadSpellBundle(SInt32 language) {
  std::unique_ptr<VFolder> folder(NewSpellingFolder());
  if (!folder) return;
  const bool norwegian = IsNorwegian(language);
  const std::string name = norwegian ? "nlsapinb" : ItemOf9004(2);
  if (name.empty()) return;
  std::string path;
  folder->GetFullPath(&path);
  if (!path.empty() && path.back() != ':') path += ':';
  VFile file(path + name + ".bundle");
  auto* library = new VLibrary(file);
  // Tested before the current bundle is dropped, so a library that fails to load leaves the
  // existing state alone.
  if (!library->IsLoaded()) {
    delete library;
    return;
  }
  UnloadSpellBundle();
  gState.bundle = library;
  gState.norwegianBundle = norwegian;
  // Starts as a failure so that unresolved entry points also lead to the unload at the end.
  UInt16 status = kSpellStatusMissing;
  if (ResolveEntries()) {
    gState.currentLanguage = language;
    status = InitializeSession();
    if (status == 0) status = OpenSpellDictionaries(folder.get(), language);
    if (status == 0) status = OpenPersonalDictionary(language);
  }
  if (status != 0) UnloadSpellBundle();
}

void UnloadSpellBundle() {
  if (!gState.bundle) return;
  // Everything in this block calls into the library, so it must run before Unload. Dictionaries
  // are closed while their session exists, and the session is terminated last.
  if (gState.resolved) {
    ClosePersonalDictionary();
    if (gState.session != 0) {
      CloseDictionaries();
      TerminateSpellSession();
    }
  }
  gState.mainDictionaries.clear();
  gState.folderUserDictionaries.clear();
  gState.languageUserDictionaries.clear();
  gState.bundle->Unload();
  delete gState.bundle;
  gState.bundle = nullptr;
  gState.currentLanguage = 0;
  gState.session = 0;
  gState.personalDictionary = 0;
  gState.resolved = false;
  std::fill(std::begin(gState.entries), std::end(gState.entries), nullptr);
}

bool SetSpellLanguage(SInt32 code) {
  // Without a bundle the current language is 0, so a Norwegian code asks
  // for its own bundle: the way back after a load that failed.
  if (IsNorwegian(code) != IsNorwegian(gState.currentLanguage)) {
    // Must precede the request, because AnswerSpellStateRequest loads a bundle only when none is
    // held.
    UnloadSpellBundle();
    AskHostForSpellState(code);
    gState.asked = true;
  }
  (void)EnsureSpellState();
  UInt16 status = kSpellStatusMissing;
  if (gState.bundle && gState.resolved && IsSupportedSpellLanguage(code)) {
    ClosePersonalDictionary();
    if (gState.session != 0) {
      CloseDictionaries();
      // This zeroes the session, which makes OpenSpellDictionaries start a new one for the new
      // language.
      TerminateSpellSession();
    }
    gState.currentLanguage = code;
    std::unique_ptr<VFolder> folder(NewSpellingFolder());
    status = folder ? OpenSpellDictionaries(folder.get(), code) : kSpellStatusMissing;
    if (status == 0) status = OpenPersonalDictionary(code);
    if (status != 0) {
      UnloadSpellBundle();
      // Lets the next EnsureSpellState ask the host again instead of settling for no bundle.
      gState.asked = false;
    }
  }
  return gState.asked && status == 0;
}

UInt16 OpenSpellDictionaries(VFolder* folder, SInt32 language) {
  if (!gState.resolved) return kSpellStatusMissing;
  UInt16 status = 0;
  // LoadSpellBundle arrives with a session already open, SetSpellLanguage without one.
  if (gState.session == 0) {
    status = InitializeSession();
    if (status != 0) return status;
  }
  if (language == kSpellLanguageNorwegian) status = OpenBundleDictionary(status);
  for (const std::string& path : SortedFiles(*folder)) {
    VFile file(path);
    if (HasExtension(path, ".dic")) {
      SInt32 fileLanguage = 0;
      if (DictionaryLanguage(file, &fileLanguage) &&
          WantsDictionary(language, fileLanguage, NameOf(path)))
        status = OpenMain(file, language, 256);
    } else if (HasExtension(path, ".txt")) {
      status = OpenUser(file, language, &gState.folderUserDictionaries);
    }
  }
  const SInt32 family = language >> 16;
  // Keeps the index inside the table: family 0 and families past the last name have no subfolder.
  if (family > 0 && family < SInt32(std::size(kFamilyFolders))) {
    std::unique_ptr<VFolder> sub(VFolder::NewSubFolder(*folder, kFamilyFolders[family]));
    if (sub && sub->CheckExists())
      for (const std::string& path : SortedFiles(*sub))
        if (HasExtension(path, ".txt"))
          status = OpenUser(VFile(path), language, &gState.languageUserDictionaries);
  }
  return status;
}

// Opens the user's own word list, one file per language code in decimal, such as "perso65536.dic"
// for 0x10000, and creates it if absent. With no structure folder the result is a failure, on
// which LoadSpellBundle and SetSpellLanguage drop the whole bundle.
UInt16 OpenPersonalDictionary(SInt32 language) {
  gState.personalDictionary = 0;
  VEngine* engine = Framework().engine;
  if (!engine || !gState.resolved) return kSpellStatusMissing;
  // The folder of the open structure file.
  Str255 folderPath = {0};
  engine->GetStructureFolderPath(folderPath);
  if (folderPath[0] == 0) return kSpellStatusMissing;
  const VFolder folder(std::string(reinterpret_cast<const char*>(folderPath + 1), folderPath[0]));
  VFile file(folder, "perso" + std::to_string(language) + ".dic");
  if (!file.CheckExists() && file.Create(false) != 0) return kSpellStatusMissing;
  const std::string path = PosixPathOf(file);
  const SpellFileRef ref{path.c_str()};
  uint16_t id = 0;
  const UInt16 status = Entry<SpellOpenUserProc>(kSpellOpenUserDictionary)(
      gState.session, UInt32(language), &ref, 1, kSpellIgnoreList, &id);
  if (status == 0) gState.personalDictionary = id;
  return status;
}

void ClosePersonalDictionary() {
  if (gState.session != 0 && gState.personalDictionary != 0 && gState.resolved) {
    auto close = Entry<SpellCloseUserProc>(kSpellCloseUserDictionary);
    // If the first close is refused, it is tried once more with the last argument set to 1. The id
    // is forgotten whatever the outcome.
    if (close(gState.session, gState.personalDictionary, 0) != 0)
      (void)close(gState.session, gState.personalDictionary, 1);
  }
  gState.personalDictionary = 0;
}

void TerminateSpellSession() {
  if (gState.session != 0 && gState.resolved)
    (void)Entry<SpellTerminateProc>(kSpellTerminate)(gState.session);
  gState.session = 0;
}

void* AnswerSpellStateRequest(SInt32 language, SInt32* session, SInt32* personalDictionary,
                              SInt32* currentLanguage) {
  // The order of these tests matters: -1 stands for the current language, which is 0 without a
  // bundle and then falls through to the default.
  if (language == -1) language = gState.currentLanguage;
  if (language == 0) language = DefaultSpellLanguage();
  // With a bundle already loaded the requested language has no effect; the caller learns the
  // actual one through currentLanguage. The returned pointer is the one gState holds and
  // UnloadSpellBundle deletes.
  if (!gState.bundle) LoadSpellBundle(language);
  if (session) *session = SInt32(gState.session);
  if (personalDictionary) *personalDictionary = gState.personalDictionary;
  if (currentLanguage) *currentLanguage = gState.currentLanguage;
  return gState.bundle;
}
