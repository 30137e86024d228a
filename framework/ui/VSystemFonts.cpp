/*
 * Collects the platform's font families into parallel name and number lists, visible and hidden,
 * and answers lookups from them. BuildFontLists fills the lists, then sorts them and drops
 * duplicates; the string arrays are made from the result when first asked for. Lookups try the
 * visible list, then the hidden one, then the platform. The hooks let the framework run the
 * building and the release, so they must be installed before it starts.
 */
#include "framework/ui/VSystemFonts.h"

#include <algorithm>
#include <numeric>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"

namespace {

std::u16string ToUnits(const std::string& macRoman) {
  std::u16string units;
  for (unsigned char c : macRoman) units.push_back(MacRomanToUnicode(c));
  return units;
}

// The framework's string order, diacritics ignored.
SInt32 CompareNames(const std::string& a, const std::string& b) {
  const std::u16string ua = ToUnits(a), ub = ToUnits(b);
  if (VIntlMgr* mgr = GetDefaultIntlMgr())
    return mgr->CompareStrings(reinterpret_cast<const UniChar*>(ua.c_str()),
                               reinterpret_cast<const UniChar*>(ub.c_str()), false);
  // Without an international manager the bytes are compared, so names that differ only in a
  // diacritic count as different.
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::string FromPascal(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Sorts the names with their partner columns, then drops every entry whose
// name equals the one before it.
template <typename... Partners>
void SortAndDeduplicate(std::vector<std::string>& names, Partners&... partners) {
  // Sorts indexes instead of names, so that one order can be applied to each column. The columns
  // must be as long as the names.
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Stable, so of equal names the one that came first in the list is kept.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return CompareNames(names[x], names[y]) < 0; });
  std::vector<size_t> kept;
  // Equal names are neighbours after the sort, so comparing with the last one kept is enough.
  for (size_t i : order)
    if (kept.empty() || CompareNames(names[kept.back()], names[i]) != 0) kept.push_back(i);
  const auto pick = [&kept](auto& column) {
    std::remove_reference_t<decltype(column)> out;
    for (size_t i : kept) out.push_back(column[i]);
    column.swap(out);
  };
  (pick(partners), ...);
  pick(names);
}

}  // namespace

void VSystemFonts::BuildFontLists() {
  ReleaseNameArrays();
  fFontNames.clear();
  fFontNames2.clear();
  fFontNumbers.clear();
  fHiddenFontNames.clear();
  fHiddenFontNumbers.clear();
  // The application ships no font files of its own, so there is nothing to
  // activate before the walk: the platform's families are all there are.
  FMFontFamilyIterator it;
  // A failure here leaves the lists empty, as they were cleared above.
  if (FMCreateFontFamilyIterator(nullptr, nullptr, 0, &it) != noErr) return;
  FMFontFamily family = 0;
  while (FMGetNextFontFamily(&it, &family) == noErr) {
    Str255 pname;
    if (FMGetFontFamilyName(family, pname) != noErr) continue;
    const std::string name = FromPascal(pname);
    if (!name.empty() && (name[0] == '%' || name[0] == '.')) {
      // Inserting at the front reverses the walk, so of two families with equal names the one
      // walked last survives: numbers 5 then 9 are listed as 9, 5, and 9 is kept.
      fHiddenFontNames.insert(fHiddenFontNames.begin(), name);
      fHiddenFontNumbers.insert(fHiddenFontNumbers.begin(), family);
      continue;
    }
    std::string second;
    ATSFontFamilyGetName(ATSFontFamilyFindFromQuickDrawName(pname), &second);
    fFontNames.insert(fFontNames.begin(), name);
    // Added even when it is empty, because the three lists must stay in step by index.
    fFontNames2.insert(fFontNames2.begin(), second);
    fFontNumbers.insert(fFontNumbers.begin(), family);
  }
  FMDisposeFontFamilyIterator(&it);
  // The second names and the numbers follow the order of the first names; the second names are not
  // sorted by themselves.
  SortAndDeduplicate(fFontNames, fFontNames2, fFontNumbers);
  SortAndDeduplicate(fHiddenFontNames, fHiddenFontNumbers);
}

namespace {

std::shared_ptr<VArrayString> NewNameArray(const std::vector<std::string>& names, SInt32 charSet) {
  auto array = std::make_shared<VArrayString>();
  for (const std::string& name : names) {
    auto* text = new VStr<255>;
    text->FromCString(name.c_str(), charSet);
    array->AppendStringObject(text, false);
  }
  return array;
}

}  // namespace

const VArrayString& VSystemFonts::GetFontNameArray() {
  if (!fNameArray) fNameArray = NewNameArray(fFontNames, kCharSetMacRoman);
  return *fNameArray;
}

// The type system names its families in UTF-8.
const VArrayString& VSystemFonts::GetFontNameArray2() {
  if (!fNameArray2) fNameArray2 = NewNameArray(fFontNames2, kCharSetUTF8);
  return *fNameArray2;
}

void VSystemFonts::ReleaseNameArrays() {
  fNameArray.reset();
  fNameArray2.reset();
}

SInt16 VSystemFonts::GetFontNumber(const std::string& name) const {
  for (size_t i = 0; i < fFontNames.size(); ++i)
    if (CompareNames(fFontNames[i], name) == 0) return fFontNumbers[i];
  for (size_t i = 0; i < fHiddenFontNames.size(); ++i)
    if (CompareNames(fHiddenFontNames[i], name) == 0) return fHiddenFontNumbers[i];
  Str255 pname;
  // A Pascal string holds at most 255 characters, so a longer name is cut before the platform is
  // asked.
  const size_t n = std::min<size_t>(name.size(), 255);
  pname[0] = UInt8(n);
  std::copy_n(name.data(), n, pname + 1);
  SInt16 number = 0;
  GetFNum(pname, &number);
  return number;
}

void VSystemFonts::GetFontName(SInt16 number, std::string* name) const {
  if (!name) return;
  if (number == systemFont) number = GetSysFont();
  if (number == applicationFont) number = GetAppFont();
  // The list is sorted by name, not number, so it is searched from end to end. A family dropped as
  // a duplicate is not in it, and its number goes on to the platform below.
  for (size_t i = 0; i < fFontNumbers.size(); ++i) {
    if (fFontNumbers[i] == number) {
      *name = fFontNames[i];
      return;
    }
  }
  for (size_t i = 0; i < fHiddenFontNumbers.size(); ++i) {
    if (fHiddenFontNumbers[i] == number) {
      *name = fHiddenFontNames[i];
      return;
    }
  }
  // The call needs its leading :: because inside the class the plain name means this method.
  Str255 pname;
  ::GetFontName(number, pname);
  *name = FromPascal(pname);
}

namespace {
VSystemFonts gSystemFonts;
}  // namespace

VSystemFonts& SystemFonts() { return gSystemFonts; }

SInt16 SysFontSize() { return GetDefFontSize(); }

void InstallFrameworkUiHooks() {
  // Only stores the two calls; no font is looked at until the framework runs them.
  HostHooks().buildFontLists = [] { SystemFonts().BuildFontLists(); };
  HostHooks().endFontLists = [] { SystemFonts().ReleaseNameArrays(); };
}

void framework_ui::ResetForTests() {
  SystemFonts() = VSystemFonts{};
  // The guard's count shares this state with the palette, so it goes back to zero too.
  ToolboxHelpers() = ToolboxHelperState{};
}
