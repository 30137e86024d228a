// Application start-up: the program-wide state the whole run relies on, set
// once after the framework has started and before the session loop creates
// the first process. The work of subsystems that sit above the shell runs
// through their start-up steps (ApplicationSteps.h) at its place in the
// order; what is missing in a step keeps its default.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "shell/ApplicationGlobals.h"

namespace shell {

// The application's settings resource: 'INT4' 0, read as 17 big-endian
// 16-bit settings (34 bytes; a shorter resource is padded with zeros).
inline constexpr ResType kSettingsResType = 'INT4';
inline constexpr Size kSettingsBytes = 34;

// Reads 'INT4' 0 from the application's resources into the settings kept by
// InitApplication (fonts at positions 1 to 5, date and time at 15 to 17).
void ReadApplicationSettings();
// Setting at position `position` (1 to 17) of the last read; 0 outside.
SInt16 ApplicationSetting(SInt16 position);

// How start-up measures a line of text: the drawing layer's font metrics, which
// app/PreferenceServices.cpp installs (the shell draws nothing). Empty: the lines stay 0.
struct TextMeasureHooks {
  MeasuredLine (*measureLine)(SInt16 font, SInt16 size) = nullptr;
};
TextMeasureHooks& TextMeasuring();

// Sets up the application state; called once by the entry point after
// InitFramework and ReadApplicationSettings.
void InitApplication();

// The plug-in folder names: 'STR#' 10135 items 1 and 2, "ZorO7Z" and
// "WinQ7X" when an item is empty. Also called by the database opening.
void SetPluginFolderNames();

// Fills the two bit-mask tables: low[i] = 0xFFFFFFFF >> i, high[i] = ~low[i].
void FillBitMaskTables();

// Whether resource 'BROM' 128 is in the resource chain.
bool HasBromResource();

// Item `item` of the application's own string list `list` (not one a
// database or an extension file holds); empty when missing.
std::string ApplicationStringText(SInt16 list, SInt16 item);
// A note (an alert with only its OK button) showing that item; its source
// is "STR# <list> item <item>".
void ShowApplicationNote(SInt16 list, SInt16 item);
// Whether the application's own resource file holds that resource.
bool ApplicationHoldsResource(ResType type, SInt16 id);

// Copies the system patterns of 'PAT#' 0 into AppGlobals().systemPatterns
// (as many as it holds, at most 36; the rest stay white).
void CopySystemPatterns();
// Makes the two triangle polygons, (h, v) points (0,5) (5,0) (5,10) and
// (0,5) (5,0) (10,5); KillTrianglePolygons disposes them.
void BuildTrianglePolygons();
void KillTrianglePolygons();

}  // namespace shell
