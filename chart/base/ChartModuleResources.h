// The chart module's look and voice outside its objects: its preference and
// menu-style resources, error messages and questions (through the host's
// alerts, which the Responder answers), its one classic dialog placed on the
// screen, characters of its character lists, common pen patterns and the
// zoom-box icon of an area's menu bar.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"

struct ChartArea;
struct ChartGlobals;

// Resource ids.
inline constexpr SInt16 kChartPrefsID = 14500;           // 'DPRF', 'MSTL', 'Tmpl'
inline constexpr SInt16 kChartMessagesID = 14510;        // 'STR#' of messages, 'CHR#'
inline constexpr SInt16 kChartOSErrorsID = 14520;        // 'STR#' of system errors
inline constexpr SInt16 kChartModuleErrorsID = 14521;    // 'STR#' of codes 1 to 66
inline constexpr SInt16 kChartNoteAlertID = 14536;       // 'ALRT'
inline constexpr SInt16 kChartProgressDialogID = 14514;  // 'DLOG'
inline constexpr SInt16 kChartZoomBoxIconID = 9054;      // 'cicn'
inline constexpr SInt16 kChartFirstCursorID = 14500;     // 'CURS' 14500 to 14506
inline constexpr SInt16 kChartConfirmKind = 14531;
inline constexpr SInt16 kChartAlertKind = 14532;

// 'DPRF' 14500 into drawPrefs (defaults without it), then the menu style.
void LoadModulePreferences(ChartGlobals* globals);
void LoadMenuStyle(ChartGlobals* globals);
// The object layer's start-up step: nothing, answers its argument.
SInt32 ObjectLayerStartup(SInt32 argument);

// The message of an error code shown through the host's alert; the current
// port is the same afterwards.
void ShowModuleError(ChartArea* area, SInt16 code);
// The message ShowModuleError shows.
void ChartModuleErrorText(SInt16 code, StringPtr text);
// 1 or 2: kind 14531 asks a confirmation (1 when accepted), 14532 shows an
// alert (2); another kind shows nothing (2).
SInt16 AskUserIndexed(ChartArea* area, SInt16 ignored, SInt16 kind, SInt16 index);
SInt16 AskUser(ChartArea* area, SInt16 ignored, SInt16 kind, ConstStr255Param text);

// The module's own dialog ('DLOG' and 'DITL' id), placed on the screen and
// made the current port; nil when a template is missing.
DialogRef OpenModuleDialog(ChartArea* area, GDHandle device, SInt16 id, void* storage);
// Disposes of it and flushes pending clicks and keys.
void CloseModuleDialog(DialogRef dialog);
// For 'DLOG' and 'ALRT': places the template's rectangle (frame included)
// and writes it back; *rect (when given) receives it, else the empty one.
void PlaceDialogResource(ChartArea* area, GDHandle device, ResType type, SInt16 id, Rect* rect);
// A third of the free height above, two thirds below, centred across; the
// size kept. Answers the new top.
SInt16 PlaceRectOnScreen(ChartArea* area, GDHandle device, Rect* rect);

// The index-th character (1-based) of 'CHR#' id; 0 when missing or outside.
UInt8 GetListChar(ChartArea* area, SInt16 index, SInt16 id);

void PenPatLightGray();
void PenPatGray();
void PenPatBlack();
void SetPatternBlack(ChartArea* area, Pattern* pattern);
void SetPatternWhite(ChartArea* area, Pattern* pattern);
void ClipToPort();
// The 9 x 9 zoom box of an area's menu bar: top + 2 .. top + 11, right - 13
// .. right - 4 of the bar's rectangle.
void ChartZoomBoxIconRect(const Rect& bar, Rect* out);
void DrawZoomBoxIcon(ChartArea* area);
