// The run of a 3D chart type's options dialog over the host's form dialogs:
// a new dialog, the variables the form reads before it loads (set inside
// the dialog's context), the form loaded from the application's forms under
// its window title (an item of 'STR#' 14507), the variables set after the
// load, one pass after another until the dialog ends, the variables read
// when it was accepted, the dialog disposed of and the caller's port made
// current again.
//
// A pass that ends with neither an object nor the dialog's end was not
// served (no host dialogs): the run stops there, cancelled.
//
// Headless, the daemon's policy answers the form's default button with the
// values as loaded; the callers store what the form returns, so an
// unanswered dialog leaves the chart as it was only when it is cancelled or
// gives back what it was shown.
#pragma once

#include "platform/MacTypes.h"

// One named dialog variable and its 32-bit value.
struct Chart3DFormValue {
  const char* name = nullptr;
  SInt32 value = 0;
};

// The item of 'STR#' 14507 that titles each 3D type's options dialog.
inline constexpr SInt16 kChart3DTitlesStrId = 14507;
inline constexpr SInt16 kChart3DAreaTitleItem = 9;
inline constexpr SInt16 kChart3DColumnTitleItem = 10;
inline constexpr SInt16 kChart3DLineTitleItem = 11;

// True when the dialog ended accepted; `read`'s values are then the
// variables' (left as given otherwise). False, with nothing read, when no
// dialog could be made or the form does not exist.
bool Chart3DRunOptionsForm(const char* formName, SInt16 titleItem,
                           const Chart3DFormValue* beforeLoad, SInt16 beforeCount,
                           const Chart3DFormValue* afterLoad, SInt16 afterCount,
                           Chart3DFormValue* read, SInt16 readCount);
