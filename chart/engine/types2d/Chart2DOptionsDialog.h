// The options dialog of a 2D chart type: a form of the application's
// resources run as a modal dialog through the host's form dialogs, titled
// with an item of 'STR#' 14507.
//
// A type's dialog loads its form, sets the form's variables from the
// chart's options inside Enter / Leave, runs the dialog until it ends
// (each click handed to the type, which may set other variables), reads
// the variables back when it was accepted and closes it. Headless, the
// daemon's policy answers the form's default button with the values as
// loaded, so a dialog nobody answers hands back what it was given. The
// current port is kept across the whole dialog.
#pragma once

#include <functional>

#include "chart/base/ChartHostWrappers.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// 'STR#' 14507, the options dialogs' window titles, and the items of the
// 2D types.
inline constexpr SInt16 kChartDialogTitlesID = 14507;
inline constexpr SInt16 kChart2DTitleArea = 17;
inline constexpr SInt16 kChart2DTitleLine = 27;

class Chart2DOptionsDialog {
 public:
  // Makes the dialog and loads the form with the title of item `titleItem`.
  Chart2DOptionsDialog(const char* formName, SInt16 titleItem);
  // Closes the dialog when Close was not called.
  ~Chart2DOptionsDialog();
  Chart2DOptionsDialog(const Chart2DOptionsDialog&) = delete;
  Chart2DOptionsDialog& operator=(const Chart2DOptionsDialog&) = delete;

  // False when the host made no dialog or has no such form: nothing else
  // does anything then, and Run answers not accepted.
  bool Loaded() const { return dialog_ != nullptr; }

  void Enter();
  void Leave();
  void SetLong(const char* name, SInt32 value);
  SInt32 GetLong(const char* name);
  void SetEnabled(const char* name, bool enabled);

  // Runs the dialog until it ends, calling `clicked` with the name of each
  // object clicked before that. True when it ended accepted; a dialog that
  // has not ended after 1000 steps counts as cancelled.
  bool Run(const std::function<void(ConstStr255Param clicked)>& clicked);

  // Disposes of the dialog and makes the remembered port current again.
  void Close();

 private:
  ChartDialogRef dialog_ = nullptr;
  GrafPtr port_ = nullptr;
  bool closed_ = false;
};
