// The quick report commands of the language: the offscreen report areas a
// method makes and deletes (735, 754), the report's kind, table, columns,
// cells, sorts, breaks, styles, borders, page texts, output and HTML
// template (736 to 776, 790 to 798), running it (746), storing it in a BLOB
// and loading it back (770, 771), QUICK REPORT of a stored document (197)
// and CHECK EMPTY SELECTION (216).
//
// The areas, documents and outputs belong to the quick report package
// above the language, reached through QuickReportHooks
// (QuickReportHooks.h). A routine reads its parameters, finds the area of
// the running process, checks the numbers in the order of the parameters
// and calls one hook; the first failed check raises its error and changes
// nothing.
#pragma once

#include <string>

#include "language/commands/QuickReportHooks.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The errors of the quick report commands.
enum : SInt16 {
  kErrNoQuickReportArea = 9850,  // the number names no area of this process
  kErrNotOffscreenArea = 9851,   // 754 on an area a form shows
  kErrQuickReportRange = 9852,   // column, kind, flag, output, table, level, part
  kErrQuickReportRow = 9853,     // row code, empty formula, directions not an array
  kErrQuickReportChoice = 9854,  // attribute or border choice
  kErrQuickReportValue = 9855,   // attribute value or line value
  kErrSelectionNotEmpty = 51,    // 216 with records selected
};

// A real rounded to the nearest 32-bit integer, halves away from zero;
// beyond the range (or not a number) the nearest end.
SInt32 RoundToLong(double value);

// The report's kind in the document's numbering (0 list, 1 cross table);
// -1 without hooks.
SInt32 GetReportKind(QuickReportArea area);
void SetReportTable(QuickReportArea area, SInt16 table);
SInt16 GetReportTable(QuickReportArea area);
// Break level n (1-based) setting: the first column's; set in every column.
SInt16 GetBreakSetting(QuickReportArea area, SInt16 level);
void SetBreakSetting(QuickReportArea area, SInt16 level, SInt16 value);
QuickReportTextStyle GetCellTextStyle(QuickReportArea area, SInt32 index, SInt16 lineCode);
void SetCellTextStyle(QuickReportArea area, SInt32 index, SInt16 lineCode,
                      const QuickReportTextStyle& style);
// Page text p (1 header, 2 footer), parts 0 to 2.
std::string GetPageText(QuickReportArea area, SInt16 page, SInt16 part);
void SetPageText(QuickReportArea area, SInt16 page, SInt16 part, const std::string& text);
SInt16 GetPageTextHeight(QuickReportArea area, SInt16 page);
void SetPageTextHeight(QuickReportArea area, SInt16 page, SInt16 height);
Handle GetPagePicture(QuickReportArea area, SInt16 page, SInt32* alignment);
void SetPagePicture(QuickReportArea area, SInt16 page, SInt32 alignment, Handle picture);
bool GetRowHidden(QuickReportArea area, SInt16 lineCode);
void SetRowHidden(QuickReportArea area, SInt16 lineCode, bool flag);
void GetSelectedCells(QuickReportArea area, SInt32* left, SInt32* top, SInt32* right,
                      SInt32* bottom);
void SelectReportCells(QuickReportArea area, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);
std::string GetColumnSourceText(QuickReportArea area, SInt32 index);
// The document read from / written into a handle: 0 or the error.
SInt32 ReadReportDocument(QuickReportArea area, Handle bytes);
SInt32 WriteReportDocument(QuickReportArea area, Handle bytes);
void RedrawReportArea(QuickReportArea area);

void Command735(CommandArgs* args, const CommandConstants& constants);
void Command736(CommandArgs* args, const CommandConstants& constants);
void Command737(CommandArgs* args, const CommandConstants& constants);  // 737, 740, 741
void Command738(CommandArgs* args, const CommandConstants& constants);
void Command739(CommandArgs* args, const CommandConstants& constants);
void Command742(CommandArgs* args, const CommandConstants& constants);
void Command743(CommandArgs* args, const CommandConstants& constants);
void Command744(CommandArgs* args, const CommandConstants& constants);
void Command745(CommandArgs* args, const CommandConstants& constants);
void Command746(CommandArgs* args, const CommandConstants& constants);
void Command747(CommandArgs* args, const CommandConstants& constants);
void Command748(CommandArgs* args, const CommandConstants& constants);
void Command749(CommandArgs* args, const CommandConstants& constants);
void Command750(CommandArgs* args, const CommandConstants& constants);
void Command751(CommandArgs* args, const CommandConstants& constants);
void Command752(CommandArgs* args, const CommandConstants& constants);
void Command753(CommandArgs* args, const CommandConstants& constants);
void Command754(CommandArgs* args, const CommandConstants& constants);
void Command755(CommandArgs* args, const CommandConstants& constants);
void Command756(CommandArgs* args, const CommandConstants& constants);
void Command764(CommandArgs* args, const CommandConstants& constants);
void Command765(CommandArgs* args, const CommandConstants& constants);
void Command766(CommandArgs* args, const CommandConstants& constants);
void Command767(CommandArgs* args, const CommandConstants& constants);
void Command768(CommandArgs* args, const CommandConstants& constants);
// The area commands.
void Command757(CommandArgs* args, const CommandConstants& constants);
void Command758(CommandArgs* args, const CommandConstants& constants);
void Command759(CommandArgs* args, const CommandConstants& constants);
void Command760(CommandArgs* args, const CommandConstants& constants);
void Command761(CommandArgs* args, const CommandConstants& constants);
void Command762(CommandArgs* args, const CommandConstants& constants);
void Command763(CommandArgs* args, const CommandConstants& constants);
void Command769(CommandArgs* args, const CommandConstants& constants);
void Command770(CommandArgs* args, const CommandConstants& constants);
void Command771(CommandArgs* args, const CommandConstants& constants);
void Command772(CommandArgs* args, const CommandConstants& constants);
void Command773(CommandArgs* args, const CommandConstants& constants);
void Command774(CommandArgs* args, const CommandConstants& constants);
void Command775(CommandArgs* args, const CommandConstants& constants);
void Command776(CommandArgs* args, const CommandConstants& constants);
void Command790(CommandArgs* args, const CommandConstants& constants);
void Command791(CommandArgs* args, const CommandConstants& constants);
void Command792(CommandArgs* args, const CommandConstants& constants);
void Command793(CommandArgs* args, const CommandConstants& constants);
void Command794(CommandArgs* args, const CommandConstants& constants);
void Command795(CommandArgs* args, const CommandConstants& constants);
void Command796(CommandArgs* args, const CommandConstants& constants);
void Command797(CommandArgs* args, const CommandConstants& constants);
void Command798(CommandArgs* args, const CommandConstants& constants);
// QUICK REPORT (197) and CHECK EMPTY SELECTION (216).
void Command197(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
