// Loading a form resource ('FOQ7') into records (FormRecords.h): a layout
// chunk stream goes to the layout reader through FormLoadingHooks; the
// compact form format (docs/formats/compact-form.md) is read here.
//
// The compact bytes come from a stored file, so every count and length in
// them is checked against the bytes left (in 64 bits) before anything is read
// or allocated. A form whose bytes end inside an item, or whose groups nest
// deeper than kMaxCompactGroupDepth, is refused whole: no form, error 9001,
// and a log line naming the form's id.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace forms {

inline constexpr ResType kFormResourceType = 'FOQ7';
inline constexpr UInt8 kCompactFormVersion = 13;
inline constexpr OSErr kBadFormError = 9001;
// No layout reader is installed: a chunk stream does not load.
inline constexpr OSErr kNoLayoutReaderError = -4;
inline constexpr SInt32 kMaxCompactGroupDepth = 32;

// Form ids already merged in one load (stops cycles of inheritance).
using FormIdList = std::vector<SInt16>;

// The services of other subsystems the loading needs. An empty member does
// what its comment says.
// Installed by app/FormsRuntimeServices.cpp (paletteColor) and
// app/LayoutObjectServices.cpp (readLayoutStream). The process
// record's flags and the break manager lie below and are called directly.
struct FormLoadingHooks {
  // The packed colours of a foreground and a background palette index.
  // Empty: both are -1 (automatic).
  void (*paletteColor)(SInt16 foreground, SInt16 background, SInt32* foregroundOut,
                       SInt32* backgroundOut) = nullptr;
  // Reads a whole layout chunk stream into a form record. Empty: no form.
  Handle (*readLayoutStream)(const UInt8* data, Size length, OSErr* err) = nullptr;
};
FormLoadingHooks& GetFormLoadingHooks();

// Reads a compact form from its stored bytes, as the running process's
// record asks: in application-forms mode font 1 at 12 points becomes 10,
// references are resolved unless the process keeps them, and pictures take
// a unique number when the process numbers them. The form record, or null with
// the error in *err (9001 for bytes that are not a sound compact form, or
// the memory error); nothing of a refused form is left behind. `formId`
// names the form in the log.
Handle ReadCompactForm(const UInt8* data, Size length, SInt16 formId, OSErr* err);

// Loads the form of that id from the structure (in application-forms mode
// from the application's resources) and, with mergeInherited, merges its
// inherited forms; `visited` may be null. Leaves the form in
// LastLoadedForm (null on failure) and the error in LastFileError (0, a
// resource or memory error, 9001, or -4 for a chunk stream without a layout
// reader). Answers the form's home resource file in application-forms mode,
// else 0. An id of 0 loads nothing. The loaded form is registered with the
// break manager under its id; disposing of its records unregisters it.
SInt16 LoadFormResource(SInt16 formId, FormIdList* visited, bool mergeInherited);

// Merges the pages 0 and 1 of the form this one inherits from in front of
// its page 0.
void MergeInheritedForm(Handle form, FormIdList* visited);

// Gives the variable objects of a loaded form (plug-in areas apart) the
// compiled references of their names, for methods that run as native code.
// Such code runs only through a native code module's runner, which this
// platform never installs (foreign executable code never runs), so every
// variable keeps its name: it changes nothing. LoadFormResource calls it on
// every form it loads.
void BindFormVariablesToCompiledCode(Handle form);

// `LastLoadedForm`.
Handle LastLoadedForm();

}  // namespace forms
