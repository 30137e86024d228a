// The display-selection page: what a browser gets while a session process
// displays or modifies a selection of records in a list form. An HTML table
// with one row per record of the current page of the selection (a button
// picture that opens the record, then one cell per column of the list form,
// each drawn as a form page fragment), the list form's header area above it,
// its footer area below, and links to the other pages of the selection.
//
// The list form was split for the web into a detail layout (page 0 the
// header area, page 1 the footer area, every page from 2 one column) and a
// header layout (pages from 2 the column titles, WebFormLayout.h). Rows are
// drawn read-only: the table is put in read-only state, each row's record
// made current with form event 8, and the record released afterwards, so
// that a method run while drawing changes nothing.
//
// What the page asks of the session process (the selection, its settings,
// the records and events, the areas' fragments) goes through a
// DisplaySelectionSource, which the session implements over its list
// context and tests script.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

struct WebFormLayout;
struct WebFormPage;

// The row-button picture: the application's built-in one, or a picture of
// the structure by number.
inline constexpr SInt16 kBuiltInRowButtonPicture = 996;

// The form events the page raises.
inline constexpr SInt32 kSelectionHeaderEvent = 5;
inline constexpr SInt32 kSelectionRowShownEvent = 8;

// The display-selection settings of the session process.
struct DisplaySelectionSettings {
  // Below 1: every row on one page.
  SInt32 rowsPerPage = 0;
  SInt32 maxPageLinks = 0;
  // The first row shown, a 0-based position in the selection.
  SInt32 firstRow = 0;
  SInt16 buttonPicture = 0;
  bool builtInButton = false;
};

class DisplaySelectionSource {
 public:
  virtual ~DisplaySelectionSource() = default;

  // The table's current selection: its record count and the settings.
  virtual SInt32 RecordCount() = 0;
  virtual DisplaySelectionSettings Settings() = 0;
  // The list form's name (the title).
  virtual void GetFormName(Str255 out) = 0;
  // The form event, when the form method takes it.
  virtual void RunFormEvent(SInt32 event) = 0;
  // Rows: BeginRows puts the table in read-only state; ShowRow makes the
  // record at the position (0-based) current and raises form event 8;
  // EndRows releases the current record and restores the read-only state.
  virtual void BeginRows() = 0;
  virtual void ShowRow(SInt32 position) = 0;
  virtual void EndRows() = 0;
  // The row-button picture's frame; false when the picture is missing.
  virtual bool ButtonPictureFrame(bool builtIn, SInt16 number, SInt32* width, SInt32* height) = 0;
  // Writes a page of a layout as a fragment (part 1 above the table, 0 a
  // cell, 2 below); its result.
  virtual SInt16 RenderArea(const WebFormLayout& layout, SInt32 areaPage, SInt16 part,
                            HandleBuffer* output) = 0;
  // The session's nesting counter, raised while the page is built.
  virtual void Nest(SInt32 delta) = 0;
};

// Writes the display-selection page of the page in force (`page`: the style,
// the session suffix, the relative-URL mode, the reply head) for the two
// layouts: with fullPage the document and its reply head, else the table and
// the page links only. The browser kind is the same after the call as
// before. Answers the output buffer's error.
SInt16 RenderDisplaySelectionPage(WebFormPage& page, DisplaySelectionSource& source, bool fullPage,
                                  const WebFormLayout& detailLayout,
                                  const WebFormLayout& headerLayout, HandleBuffer* output);

}  // namespace server
