// The options dialog of a chart type: a form of the application's
// resources run as a modal dialog through the host's form dialogs, titled
// with an item of 'STR#' 14507. Every 2D and 3D type's dialog runs through
// this one class.
//
// A type's dialog may set variables before the form is loaded (inside the
// dialog's own context), loads its form, sets the form's variables from
// the chart's options inside Enter / Leave, runs the dialog until it ends
// (each click handed to the type, which may set other variables), reads
// the variables back when it was accepted and closes it. Headless, the
// daemon's policy answers the form's default button with the values as
// loaded, so a dialog nobody answers hands back what it was given. The
// current port is kept across the whole dialog.
#pragma once

#include <functional>
#include <string>

#include "chart/base/ChartHostWrappers.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// 'STR#' 14507, the dialogs' window titles, and the items of the types'
// options dialogs.
inline constexpr SInt16 kChartDialogTitlesID = 14507;
inline constexpr SInt16 kChart2DTitleArea = 17;
inline constexpr SInt16 kChart2DTitleColumn = 19;
inline constexpr SInt16 kChart2DTitleLine = 27;
inline constexpr SInt16 kChart2DTitlePicture = 31;
inline constexpr SInt16 kChart2DTitlePie = 32;
inline constexpr SInt16 kChart2DTitleXY = 41;

class ChartOptionsDialog {
 public:
  // Makes the dialog, runs `beforeLoad` (may be empty) inside the dialog's
  // context, and loads the form with the title of item `titleItem`.
  ChartOptionsDialog(const char* formName, SInt16 titleItem,
                     const std::function<void(ChartDialogRef)>& beforeLoad = {});
  // --- protocol: the window kind and the context of the area's dialogs ---
  // The same with the window kind given (5 titled, 1 a box without title;
  // title item 0 loads no title) and the context pushed around
  // `beforeLoad` only when `pushContext` (every dialog but three).
  ChartOptionsDialog(const char* formName, SInt16 titleItem, SInt32 windowKind, bool pushContext,
                     const std::function<void(ChartDialogRef)>& beforeLoad);
  // --- end protocol ---
  // Closes the dialog when Close was not called.
  ~ChartOptionsDialog();
  ChartOptionsDialog(const ChartOptionsDialog&) = delete;
  ChartOptionsDialog& operator=(const ChartOptionsDialog&) = delete;

  // False when the host made no dialog or has no such form: nothing else
  // does anything then, and Run answers not accepted.
  bool Loaded() const { return dialog_ != nullptr; }
  ChartDialogRef Dialog() const { return dialog_; }

  void Enter();
  void Leave();
  void SetLong(const char* name, SInt32 value);
  SInt32 GetLong(const char* name);
  void SetEnabled(const char* name, bool enabled);

  // Runs the dialog until it ends, calling `clicked` with the name of each
  // object clicked before that. True when it ended accepted. A host that
  // never ends the dialog cannot keep the chart waiting: a pass that names
  // no object without ending (nobody answered, or a host that did not
  // serve it) three times in a row, or 1000 passes, end it as cancelled,
  // logged.
  bool Run(const std::function<void(ConstStr255Param clicked)>& clicked);
  // --- protocol: steps with the module's event routine ---
  // The same, each step run with `filter` as the form's object-event
  // routine.
  bool RunWithFilter(HostObjectEventProc filter,
                     const std::function<void(ConstStr255Param clicked)>& clicked);
  // The name of the object that ended the dialog (empty until it ended,
  // or when nobody answered).
  ConstStr255Param EndedOn() const { return endedOn_; }
  // --- end protocol ---

  // Disposes of the dialog and makes the remembered port current again.
  void Close();

 private:
  ChartDialogRef dialog_ = nullptr;
  GrafPtr port_ = nullptr;
  bool closed_ = false;
  std::string form_;  // for the log
  Str255 endedOn_ = {0};
};
