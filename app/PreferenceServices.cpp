/*
 * Connects the settings code of the engine, framework and shell by filling shared hook tables with
 * small adapter functions. Start-up sets the preferences file path first, then installs the
 * readers, style sheet and font hooks, and only then makes the settings records and selects a sort
 * order. The adapters convert between the callers' types and the platform's, such as Pascal and
 * C++ strings or colon and POSIX paths. Shutdown disposes the records and style sheets and puts
 * the tables back to their defaults.
 */
#include "app/PreferenceServices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/structure/PrefResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/SortOrderSettings.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/PreferenceRecords.h"
#include "framework/system/StyleSheets.h"
#include "framework/system/VFolder.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextMetrics.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationFiles.h"
#include "shell/InitApplication.h"
#include "shell/ShellServices.h"

namespace app {

namespace {

// The two-way setting comes back as a word, 1 for four bytes and 0 otherwise. A null dateRange
// skips only that answer; the other two pointers go straight to the reader.
void ReadZeroAndDateRange(SInt16* first, SInt16* second, SInt16* dateRange) {
  bool fourBytes = false;
  ReadNumberFormSettings(first, second, &fourBytes);
  if (dateRange) *dateRange = fourBytes ? 1 : 0;
}

OSErr ReadKeysWords(SInt16 keys[6]) {
  ShortcutKeys read;
  const OSErr err = ReadShortcutKeys(&read);
  // All six words are copied whether or not the read succeeded, so the returned error is what
  // tells a caller if they count.
  for (int i = 0; i < 6; ++i) keys[i] = read.words[i];
  return err;
}

// One line of a font and size, plain: what start-up keeps for the interface
// fonts and what the structure's line heights are.
shell::MeasuredLine MeasureLine(SInt16 font, SInt16 size) {
  FontInfo info{};
  // The height is the sum of three metrics: ascent 12, descent 3 and leading 0 give 15.
  platform::FontMetricsFor(font, size, normal, &info);
  return {SInt16(info.ascent + info.descent + info.leading), info.widMax, info.ascent};
}

SInt16 MeasuredLineHeight(SInt16 font, SInt16 size) { return MeasureLine(font, size).height; }

std::string FontNameOf(SInt16 font) {
  Str255 name;
  GetFontName(font, name);
  // A Pascal string holds its length in byte 0 and its text from byte 1, with no terminator to
  // rely on.
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

SInt16 FontNumberOf(const std::string& name) {
  Str255 pname;
  // The length must fit in one byte, so a 300-byte name is looked up by its first 255 bytes.
  pname[0] = UInt8(std::min<size_t>(name.size(), 255));
  std::memcpy(pname + 1, name.data(), pname[0]);
  SInt16 number = 0;
  GetFNum(pname, &number);
  return number;
}

// The application data folder as a POSIX path; empty when there is none.
std::string AppDataFolderPosixPath() {
  std::unique_ptr<VFolder> folder = shell::GetAppDataFolder(true);
  if (!folder) return {};
  // Trailing colons are dropped before the conversion, so "Disk:Q7:" becomes "Disk:Q7"; the size
  // test keeps a lone colon from becoming an empty path.
  std::string colon = folder->GetPath();
  while (colon.size() > 1 && colon.back() == ':') colon.pop_back();
  FSRef ref;
  if (FSMakeRefFromColonPath(colon, &ref) != noErr) return {};
  return ref.posixPath;
}

// The style sheet table reaches the open structure through the shell's
// structure services, looked up at each call (the structure installs them
// when it opens).
Handle StructureStyleResource(ResType type, SInt16 id) {
  const auto get = shell::CurrentShellServices().getPseudoResource;
  return get ? get(type, id) : nullptr;
}

void AddStructureStyleResource(Handle block, ResType type, SInt16 id) {
  const auto add = shell::CurrentShellServices().addPseudoResource;
  if (add) {
    add(block, type, id);
  } else {
    // With no hook to take the block it is released here, so callers must not use the handle after
    // this call.
    DisposeHandle(block);
  }
}

OSErr SaveStructureStyles() {
  const auto save = shell::CurrentShellServices().saveStructurePreferences;
  // No installed hook counts as success, with nothing written.
  return save ? save() : OSErr(noErr);
}

// The style resource file beside the open structure, when there is one.
bool StyleResourceFileBesideStructure(FSRef* file) {
  FSRef structure;
  FSRef folder;
  const auto structureFile = shell::CurrentAppFolderHooks().structureFile;
  if (!structureFile || !structureFile(&structure) || FSGetParentRef(structure, &folder) != noErr)
    return false;
  // A folder bearing the file's name does not count. Callers should use the result only when the
  // answer is true, since it can be filled in before the last test fails.
  bool isFolder = false;
  return FSMakeChildRef(folder, kStyleResourceFileName, file) == noErr &&
         FSRefExists(*file, &isFolder) == noErr && !isFolder;
}

void SetUpApplicationPreferences() {
  const std::string folder = AppDataFolderPosixPath();
  // A missing data folder is turned into an error code so that both failures take the same path: a
  // warning, after which start-up goes on.
  const OSErr err = folder.empty() ? OSErr(fnfErr) : SetUpPreferencesFile(folder);
  if (err != noErr)
    platform::Logf(platform::LogLevel::kWarning,
                   "no preferences file (error %d): application settings take their defaults", err);
}

}  // namespace

void StartPreferenceServices() {
  // Before anything reads a preference of the application.
  SetUpApplicationPreferences();
  PreferenceRecordSources& sources = CurrentPreferenceRecordSources();
  sources.readZRNTAndSHDT = ReadZeroAndDateRange;
  sources.readDICS = ReadComparisonMode;
  sources.readKEYS = ReadKeysWords;
  sources.readPrefByte = ReadPrefByte;
  StyleSheetSources& styles = CurrentStyleSheetSources();
  styles.getResource = StructureStyleResource;
  styles.addResource = AddStructureStyleResource;
  styles.save = SaveStructureStyles;
  styles.styleResourceFile = StyleResourceFileBesideStructure;

  FontHooks().lineHeight = MeasuredLineHeight;
  // The same function stands behind the lineHeight hook, so the shell's lines and the structure's
  // line heights agree for a given font and size.
  shell::TextMeasuring().measureLine = MeasureLine;
  FontHooks().fontName = FontNameOf;
  FontHooks().fontNumber = FontNumberOf;

  // Index keys are built with the database's order.
  StructureIndexServices().currentSortOrder = [] { return CurrentSortOrderCode(true); };

  // Failure here is logged and does not stop start-up; the sort order is still selected.
  if (!InitPreferenceRecords())
    platform::Log(platform::LogLevel::kWarning, "the interface settings records cannot be made");
  SelectSortOrder(false);
}

void StopPreferenceServices() {
  DisposePreferenceRecords();
  SetPreferencesFilePath("");
  CurrentPreferenceRecordSources() = PreferenceRecordSources{};
  // The sheets are disposed while their sources are still installed; the sources are emptied
  // afterwards.
  DisposeStyleSheets();
  CurrentStyleSheetSources() = StyleSheetSources{};
  FontHooks() = FontSettingsHooks{};
  shell::TextMeasuring() = shell::TextMeasureHooks{};
  // This hook gets a function answering 0 instead of being emptied, so it can still be called
  // after shutdown.
  StructureIndexServices().currentSortOrder = [] { return SInt16(0); };
}

}  // namespace app
