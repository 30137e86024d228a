// How the language's quick report commands (QuickReportCommands.h) reach
// the report areas, documents and outputs of reports/quickreport and its
// package, which sit above the language.
//
// An area is named by the number a method holds; `findArea` turns it into
// an opaque area of the running process (null when the number names no
// area, or an area of another process: a method never reaches another
// client's report). Every other member works on such an area. Indexes are
// the document's (0-based columns, 0-based break levels), line codes the
// report's (-1 title, -2 detail, -3 grand total, n >= 1 break n, -4 and -5
// the page header and footer); the commands convert the language's numbers
// and check their ranges before calling. Texts are the language's bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace language::commands {

// An area as the package knows it; only the hooks look inside.
using QuickReportArea = void*;

// What deleteArea did.
enum class QuickReportDeletion : UInt8 { kDeleted, kUnknown, kInForm };

// A cell's text style as the commands read and write it whole; colours
// packed with red in the low byte, as the document keeps them.
struct QuickReportTextStyle {
  SInt16 fontNumber = 1;
  SInt16 fontSize = 12;
  UInt8 style = 0;  // 1 bold, 2 italic, 4 underline
  SInt32 textColor = 0;
  SInt16 justification = 0;  // 0 automatic, 9 right, 10 left, 11 centre
  SInt32 backColor = 0x00FFFFFF;
  SInt32 altBackColor = -1;
};

// app/QuickReportServices.cpp installs every member
// (InstallQuickReportServices). Empty members: findArea answers no area (so
// every command that names one raises 9850), newOffscreenArea answers 0,
// deleteArea answers unknown, getters answer 0, false, -1 or an empty text,
// setters change nothing, setOutput refuses (9852), runReport and
// runReportDocument run nothing.
struct QuickReportHooks {
  // --- Areas.
  // A new offscreen area owned by the running process; its number (> 0),
  // or 0 when none can be made.
  SInt32 (*newOffscreenArea)() = nullptr;
  QuickReportArea (*findArea)(SInt32 number) = nullptr;
  QuickReportDeletion (*deleteArea)(SInt32 number) = nullptr;
  // Redraws an area a form or window shows; nothing for an offscreen one.
  void (*redrawArea)(QuickReportArea area) = nullptr;

  // --- Document structure.
  SInt32 (*reportKind)(QuickReportArea area) = nullptr;  // 0 list, 1 cross table
  void (*setReportKind)(QuickReportArea area, SInt32 kind) = nullptr;
  SInt16 (*reportTable)(QuickReportArea area) = nullptr;
  void (*setReportTable)(QuickReportArea area, SInt16 table) = nullptr;
  SInt16 (*columnCount)(QuickReportArea area) = nullptr;
  SInt16 (*breakCount)(QuickReportArea area) = nullptr;
  void (*insertColumn)(QuickReportArea area, SInt32 position, const std::string& source) = nullptr;
  void (*deleteColumn)(QuickReportArea area, SInt32 index) = nullptr;
  std::vector<SInt16> (*sortList)(QuickReportArea area) = nullptr;
  void (*setSortList)(QuickReportArea area, const std::vector<SInt16>& list) = nullptr;

  // --- Columns and cells.
  void (*columnTitle)(QuickReportArea area, SInt32 index, std::string& out) = nullptr;
  void (*setColumnTitle)(QuickReportArea area, SInt32 index, const std::string& text) = nullptr;
  void (*columnSource)(QuickReportArea area, SInt32 index, std::string& out) = nullptr;
  void (*setColumnSource)(QuickReportArea area, SInt32 index, const std::string& text) = nullptr;
  bool (*columnHidden)(QuickReportArea area, SInt32 index) = nullptr;
  void (*setColumnHidden)(QuickReportArea area, SInt32 index, bool flag) = nullptr;
  // The width in use, negated for an automatic one; 0 or less sets automatic.
  SInt16 (*columnWidth)(QuickReportArea area, SInt32 index) = nullptr;
  void (*setColumnWidth)(QuickReportArea area, SInt32 index, SInt16 width) = nullptr;
  bool (*repeatValues)(QuickReportArea area, SInt32 index) = nullptr;
  void (*setRepeatValues)(QuickReportArea area, SInt32 index, bool flag) = nullptr;
  void (*columnFormat)(QuickReportArea area, SInt32 index, std::string& out) = nullptr;
  void (*setColumnFormat)(QuickReportArea area, SInt32 index, const std::string& text) = nullptr;
  // A cell row's text and computation flags (row = break level).
  void (*cellText)(QuickReportArea area, SInt32 index, SInt32 row, std::string& out) = nullptr;
  void (*setCellText)(QuickReportArea area, SInt32 index, SInt32 row,
                      const std::string& text) = nullptr;
  UInt8 (*cellFlags)(QuickReportArea area, SInt32 index, SInt32 row) = nullptr;
  void (*setCellFlags)(QuickReportArea area, SInt32 index, SInt32 row, SInt32 flags) = nullptr;

  // --- Lines, styles and borders.
  bool (*lineHidden)(QuickReportArea area, SInt16 lineCode) = nullptr;
  void (*setLineHidden)(QuickReportArea area, SInt16 lineCode, bool flag) = nullptr;
  SInt16 (*breakSetting)(QuickReportArea area, SInt16 level) = nullptr;
  void (*setBreakSetting)(QuickReportArea area, SInt16 level, SInt16 value) = nullptr;
  bool (*cellStyle)(QuickReportArea area, SInt32 index, SInt16 lineCode,
                    QuickReportTextStyle* out) = nullptr;
  void (*setCellStyle)(QuickReportArea area, SInt32 index, SInt16 lineCode,
                       const QuickReportTextStyle& style) = nullptr;
  // Every border the mask selects takes the line and, unless colour is -1,
  // the colour.
  void (*setBorders)(QuickReportArea area, SInt32 index, SInt16 lineCode, SInt32 mask, UInt8 line,
                     SInt32 colour) = nullptr;
  void (*border)(QuickReportArea area, SInt32 index, SInt16 lineCode, SInt32 bit, UInt8* line,
                 SInt32* colour) = nullptr;

  // --- Page header (header true) and footer.
  void (*pageText)(QuickReportArea area, bool header, SInt16 part, std::string& out) = nullptr;
  void (*setPageText)(QuickReportArea area, bool header, SInt16 part,
                      const std::string& text) = nullptr;
  SInt16 (*pageTextHeight)(QuickReportArea area, bool header) = nullptr;
  void (*setPageTextHeight)(QuickReportArea area, bool header, SInt16 height) = nullptr;
  // A new handle with a copy of the band's picture (the caller's), or null.
  Handle (*pagePicture)(QuickReportArea area, bool header, SInt32* alignment) = nullptr;
  // The handle stays the caller's; null removes the picture.
  void (*setPagePicture)(QuickReportArea area, bool header, SInt32 alignment,
                         Handle picture) = nullptr;

  // --- Output and running.
  // Replaces the output by one of the language's kind (1 printer, 2 file,
  // 3 spreadsheet, 4 graph, 5 HTML) with the document name when given;
  // false when the kind cannot be made (nothing changed).
  bool (*setOutput)(QuickReportArea area, SInt32 kind, const std::string* document) = nullptr;
  // The output's kind in the language's numbering; 0 without one.
  SInt32 (*outputKind)(QuickReportArea area) = nullptr;
  void (*outputDocument)(QuickReportArea area, std::string& out) = nullptr;
  // The template of an HTML output; other outputs ignore it, answer empty.
  void (*htmlTemplate)(QuickReportArea area, std::string& out) = nullptr;
  void (*setHtmlTemplate)(QuickReportArea area, const std::string& text) = nullptr;
  void (*runReport)(QuickReportArea area) = nullptr;
  // Loads the document from the handle's bytes (the handle stays the
  // caller's): 0, or the reader's error with the document as far as read.
  SInt32 (*loadDocument)(QuickReportArea area, Handle bytes) = nullptr;
  // Writes the document into the handle (resized): 0 or an error.
  SInt32 (*saveDocument)(QuickReportArea area, Handle bytes) = nullptr;
  // QUICK REPORT's run of a stored document for the table (its file name
  // as the method gave it); OK is the hook's.
  void (*runReportDocument)(SInt16 table, const std::string& document) = nullptr;

  // --- The editor.
  SInt32 (*option)(QuickReportArea area, SInt32 option) = nullptr;
  void (*setOption)(QuickReportArea area, SInt32 option, SInt32 value) = nullptr;
  // The report text setting: the callback method's name; a null area sets
  // the program-wide default.
  void (*setReportText)(QuickReportArea area, const std::string& text) = nullptr;
  void (*selection)(QuickReportArea area, SInt32* left, SInt32* top, SInt32* right,
                    SInt32* bottom) = nullptr;
  void (*setSelection)(QuickReportArea area, SInt32 left, SInt32 top, SInt32 right,
                       SInt32 bottom) = nullptr;
  SInt8 (*partShown)(QuickReportArea area, SInt32 part) = nullptr;
  void (*showPart)(QuickReportArea area, SInt32 part, SInt32 value) = nullptr;
  // Whether the editor took the command.
  bool (*runEditorCommand)(QuickReportArea area, SInt32 command) = nullptr;
  // The editor's state byte of a command and, when asked, its value text.
  UInt8 (*editorCommandState)(QuickReportArea area, SInt32 command, std::string* value) = nullptr;
  // The part last clicked, cleared by the reading.
  SInt32 (*takeClickedPart)(QuickReportArea area) = nullptr;
};

QuickReportHooks& GetQuickReportHooks();

}  // namespace language::commands
