// The framework's font lists: the platform's font families by name and
// number, sorted by name, with the families whose names start with '%' or '.'
// (the system's private ones) kept apart as hidden fonts that callers can
// still name but menus never show.
//
// The framework's one list (SystemFonts()) is built when the framework starts
// once InstallFrameworkUiHooks has run: the framework itself knows no fonts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

class VArrayString;

class VSystemFonts {
 public:
  // Walks the platform's font families into the lists: names starting with
  // '%' or '.' are hidden. Both lists are sorted by name and rid of
  // duplicate names (compared without diacritics). Running it again
  // rebuilds the lists.
  void BuildFontLists();
  // The visible names, and parallel to them the names that the type system
  // gives the same families.
  const std::vector<std::string>& GetFontNames() const { return fFontNames; }
  const std::vector<std::string>& GetFontNames2() const { return fFontNames2; }
  // The same two lists as string arrays, as the menus and drop-downs show
  // them: made on the first call after the lists were built and kept, the
  // same object, until BuildFontLists runs again (which invalidates them).
  const VArrayString& GetFontNameArray();
  const VArrayString& GetFontNameArray2();
  // Deletes both arrays (the next call makes them again). The arrays live
  // in framework memory: the framework's end drops them while that memory
  // is still there, or the program's exit would free them into a memory
  // manager already gone.
  void ReleaseNameArrays();
  // The number of the first listed name equal to it, else of the first equal
  // hidden name, else the platform's GetFNum (0 when unknown).
  SInt16 GetFontNumber(const std::string& name) const;
  // Numbers 0 and 1 stand for the system and application fonts. The name of
  // the first listed number equal to it, else of the first equal hidden
  // number, else the platform's name (empty when unknown).
  void GetFontName(SInt16 number, std::string* name) const;

 private:
  std::vector<std::string> fFontNames;
  std::vector<std::string> fFontNames2;
  std::vector<std::string> fHiddenFontNames;
  std::vector<SInt16> fFontNumbers;
  std::vector<SInt16> fHiddenFontNumbers;
  std::shared_ptr<VArrayString> fNameArray;
  std::shared_ptr<VArrayString> fNameArray2;
};

// The framework's font lists, built at start-up (see above).
VSystemFonts& SystemFonts();

// The platform's system font size.
SInt16 SysFontSize();

// Lets the framework build SystemFonts() when it starts and release its
// arrays when it ends (members of HostHooks()); the program runs it before
// InitFramework.
void InstallFrameworkUiHooks();

namespace framework_ui {
// Empties the font lists and forgets the application's palette (tests).
void ResetForTests();
}  // namespace framework_ui
