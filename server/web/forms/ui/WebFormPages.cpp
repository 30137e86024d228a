/*
 * Turns the objects of a form into a whole HTML page or into a fragment of one. RenderFormPage
 * chooses the style, and one of two writers then walks the objects: one lays them out with line
 * breaks or in a table of small cells, the other as absolutely positioned blocks. Both make the
 * page current while they work, leave each object's HTML to RenderObject and put the page's object
 * list back at the end. A whole page is first collected in a buffer of its own, because the reply
 * head in front of it states its length.
 */
#include "server/web/forms/ui/WebFormPages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "server/web/forms/ui/EntryChecks.h"
#include "server/web/forms/ui/FormObjectHtml.h"
#include "server/web/forms/ui/WebFormContextSource.h"
#include "server/web/forms/ui/WebFormLayout.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/pages/ContextualPages.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/WebReplySending.h"

namespace server {

namespace FormObjectRecord = forms::FormObjectRecord;

namespace {

constexpr const char* kLineEnd = "\r\n";
// The grid's cell, in pixels.
constexpr SInt32 kCell = 5;
// The most cells a layout grid may have: a larger form flows without a
// table, as one whose grid could not be allocated.
constexpr SInt64 kMostGridCells = SInt64(1) << 22;
// The "Expires" mode of now plus a day.
constexpr SInt16 kExpiresInADay = 2;

// The result is dropped here and in the helpers below; the page writers answer the output buffer's
// error field at the end instead.
void Put(HandleBuffer* buffer, const char* text) { (void)PutBufferCString(buffer, text); }
void Put(HandleBuffer* buffer, const std::string& text) {
  (void)PutBufferBytes(buffer, text.data(), SInt32(text.size()));
}
void PutLine(HandleBuffer* buffer, const char* text) {
  Put(buffer, text);
  Put(buffer, kLineEnd);
}
// A buffer that holds nothing adds nothing. The bytes are copied, and the source stays its owner's
// to free.
void PutBuffer(HandleBuffer* to, HandleBuffer* from) {
  if (from->data != nullptr && from->length > 0)
    (void)PutBufferBytes(to, LockBufferData(from), from->length);
}

// A buffer of its own for a part of the page; freed with the object.
struct OwnBuffer {
  HandleBuffer b;
  OwnBuffer() { (void)InitHandleBuffer(&b, 0, 0); }
  ~OwnBuffer() { DisposeHandleBuffer(&b); }
  // A copy would share the handle, and both destructors would dispose of it.
  OwnBuffer(const OwnBuffer&) = delete;
  OwnBuffer& operator=(const OwnBuffer&) = delete;
};

// The list as the page walks it, each record once.
std::vector<Handle> ListOf(Handle objects) {
  // The walk ends at the first record met a second time, so a chain that runs A, B, A gives A and
  // B instead of looping forever.
  std::vector<Handle> out;
  std::unordered_set<Handle> seen;
  for (Handle r = objects; r != nullptr && seen.insert(r).second;
       r = FormObjectRecord::next::GetHandle(r))
    out.push_back(r);
  return out;
}

bool IsVariableOfDisplayKind(Handle r, UInt8 kind) {
  // The kind is tested first because the display kind exists only in a variable object's record.
  return FormObjectRecord::kind::Get(r) == forms::kVariableObject &&
         forms::VariableObjectRecord::displayKind::Get(r) == kind;
}

// A tab control and a group box keep one grid row (one line on the page).
bool KeepsOneRow(Handle r) {
  // The table grid cuts such an object's height to 4 pixels and the positioned style sets it to
  // 20, so that its frame does not claim the space of the objects inside it.
  return IsVariableOfDisplayKind(r, 16) || FormObjectRecord::kind::Get(r) == forms::kGroupBoxObject;
}

// Rounds to the nearest multiple of 5: 12 gives 10 and 13 gives 15. The sum is made in 32 bits so
// that it cannot overflow a large coordinate; below 0 the division cuts towards 0, so -8 gives -5.
SInt16 SnapToCell(SInt16 value) { return SInt16((SInt32(value) + 2) / kCell * kCell); }

// The field's type, from its table (0: the form's) in the open structure;
// kFieldAlpha when the field is not found.
UInt8 FieldTypeOf(forms::VFormContext* context, Handle field) {
  const SInt16 tableNumber = forms::FieldObjectRecord::tableNumber::Get(field);
  TableStructure* table = tableNumber == 0 && context != nullptr
                              ? context->table
                              : OpenTableStructures().Structure(tableNumber);
  const SInt16 n = forms::FieldObjectRecord::fieldNumber::Get(field);
  // Fields are counted from 1, so 0, a negative number or one past the last field is caught before
  // the table is asked for it.
  if (table == nullptr || n < 1 || n > table->FieldCount()) return kFieldAlpha;
  return table->Field(n).Type();
}

bool ObjectCanTakeFocus(Handle r) {
  // A record without a form object counts as one that cannot take the focus.
  forms::VFormObject* object = forms::VFormObject::OfRecord(r);
  return object != nullptr && object->CanHaveFocus();
}

// What the object renderers write by for one page: the page's settings
// and its source (the page's own, else one over its form context).
class ObjectRendering {
 public:
  // The settings are copied once, so the page's browser kind must be in force before this is made.
  // The source may point at own_ inside this very object, which is why it has to be used in place
  // and not copied.
  explicit ObjectRendering(WebFormPage& page) : page_(page), own_(page) {
    rendering_.source = page.source != nullptr ? page.source : &own_;
    rendering_.relativeUrls = page.relativeUrls;
    rendering_.sessionKey = page.sessionKey;
    rendering_.pageCounter = page.pageCounter;
    rendering_.browserKind = SInt16(page.browserKind);
    rendering_.entryChecks = page.entryChecks;
    rendering_.webCharSet = page.webCharSet;
  }
  WebFormRendering& Get() {
    // The head may have turned relative URLs off (no usable Host).
    rendering_.relativeUrls = page_.relativeUrls;
    return rendering_;
  }
  // The line height of the next object's font.
  SInt32 UseFont(SInt16 font, SInt16 size) {
    // Only measures the font; the height is what the flowing layout later counts its line breaks
    // by.
    return rendering_.source->MeasureFont(font, size).lineHeight;
  }
  WebFormObjectSource& Source() { return *rendering_.source; }

 private:
  WebFormPage& page_;
  WebFormContextSource own_;
  WebFormRendering rendering_;
};

// Renders one object by kind into `buffer` with the page's line rectangle;
// updates the line height from the object's font. `rectangleMark`: the
// HTML 4.0 style's rectangles write a marker of their own.
void RenderObject(WebFormPage& page, ObjectRendering& port, Handle r, const Rect& line,
                  SInt32* lineHeight, HandleBuffer* buffer, bool rectangleMark) {
  // Fetched anew for each object, so that a change of the URL mode made by the head is seen.
  WebFormRendering& form = port.Get();
  // Lines, pictures and rectangles have no font and leave the line height of the object before
  // them.
  switch (FormObjectRecord::kind::Get(r)) {
    case forms::kFieldObject:
      *lineHeight = port.UseFont(forms::FieldObjectRecord::fontNumber::Get(r),
                                 forms::FieldObjectRecord::fontSize::Get(r));
      RenderFieldHtml(line, buffer, r, form);
      break;
    case forms::kTextObject:
    case forms::kGroupBoxObject:
      *lineHeight = port.UseFont(forms::TextObjectRecord::fontNumber::Get(r),
                                 forms::TextObjectRecord::fontSize::Get(r));
      RenderStaticTextHtml(line, buffer, r, form);
      break;
    case forms::kLineObject: {
      const Rect box = FormObjectRecord::GetRect(r);
      // Only a nearly flat line becomes a rule; a line that spans 5 pixels or more from top to
      // bottom writes nothing. The absolute value covers a line whose bottom lies above its top.
      if (std::abs(SInt32(box.bottom) - box.top) < 5) PutLine(buffer, "<HR>");
      break;
    }
    case forms::kVariableObject:
      *lineHeight = port.UseFont(forms::VariableObjectRecord::fontNumber::Get(r),
                                 forms::VariableObjectRecord::fontSize::Get(r));
      (void)RenderVariableHtml(line, buffer, r, form);
      break;
    case forms::kPictureObject:
    case forms::kLibraryPictureObject:
      // The picture renderer gets the whole object list, so the writer must have set page.objects
      // before the first object is rendered.
      RenderPictureHtml(form, line, buffer, r, page.objects);
      break;
    case forms::kRectObject:
      // The positioned writer drops a block whose HTML is empty. This marker keeps the rectangle's
      // block alive, since its border and fill come from the style rule alone.
      if (rectangleMark) Put(buffer, "<B></B>");
      break;
    default: break;
  }
}

ContextualPageState HeadStateOf(const WebFormPage& page) {
  ContextualPageState state;
  state.host = page.host;
  state.secure = page.secure;
  state.plainPage = page.plainPage;
  // This flag carries the relative-URL mode into the head writer, and WriteDocumentStart reads it
  // back afterwards.
  state.cookies = page.relativeUrls;
  // Key 7 and counter 3 give "7.3", without the "/%23%23" that WebFormSessionSuffix puts in front.
  state.suffixText = std::to_string(page.sessionKey) + "." + std::to_string(page.pageCounter);
  state.sessionKey = page.sessionKey;
  state.openWindow = page.openWindow;
  state.windowProcess = page.windowProcess;
  state.refreshTicks = page.refreshTicks;
  state.browserKind = SInt16(page.browserKind);
  return state;
}

// The document frame up to the body and the entry-check script; the style
// block (HTML 4.0) goes between the title and the head's end.
void WriteDocumentStart(WebFormPage& page, ObjectRendering& /*rendering*/, HandleBuffer* out,
                        bool html40, Handle objects, const std::string& styleBlock) {
  PutLine(out, html40 ? "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">"
                      : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">");
  PutLine(out, "<HTML>");
  // The same state serves the head and then the body, so whatever the head writer changes in it
  // holds for the body as well.
  ContextualPageState state = HeadStateOf(page);
  std::string head;
  WriteContextualHead(&head, state);
  Put(out, head);
  // Without a usable Host the head has no base URL: every URL of the page
  // then carries the session suffix.
  if (!state.cookies) page.relativeUrls = false;
  PutLine(out, "<META NAME=\"GENERATOR\" CONTENT=\"Q7base - Q7\">");
  if (page.dialogMode) {
    Put(out, "<TITLE>Q7 Dialog");
  } else {
    Put(out, "<TITLE>Data Entry: ");
    // The form's name is turned into a Pascal string, cut at 255 bytes because its length byte can
    // count no more, and goes out through the HTML conversion.
    Str255 name;
    name[0] = UInt8(std::min<size_t>(page.formName.size(), 255));
    std::memcpy(name + 1, page.formName.data(), name[0]);
    (void)PutBufferPStringAs(out, name, kWebConvertHtml);
  }
  PutLine(out, "</TITLE>");
  // Empty for HTML 3.2, which has no style rules.
  Put(out, styleBlock);
  PutLine(out, "</HEAD>");
  // The background picture belongs to the body tag, which is why the writers leave it out of the
  // objects they place.
  const std::string background = GetBackgroundPictureUrl(objects);
  std::string body;
  WriteContextualBody(&body, state, background.empty() ? nullptr : &background, nullptr);
  Put(out, body);
  // A list page gets no entry checks even when the setting is on.
  if (page.entryChecks && !page.ListMode()) (void)WriteEntryCheckScript(out);
}

// Has to come after WriteDocumentStart, which may still turn relative URLs off. Table 2, form 1,
// key 7 and counter 3 give "/Q7dataentry/2/1/%23%237.3", or "Q7dataentry/2/1/" in relative mode.
void WriteFormStart(const WebFormPage& page, HandleBuffer* out) {
  Put(out, "<FORM Method=\"POST\" Action=\"");
  Put(out, page.relativeUrls ? "Q7dataentry/" : "/Q7dataentry/");
  Put(out, std::to_string(page.tableNumber) + "/" + std::to_string(page.formPosition));
  Put(out, page.relativeUrls ? "/" : WebFormSessionSuffix(page));
  Put(out, "\">");
  Put(out, kLineEnd);
}

// The end of a full page and its reply head: the head goes to `output`
// (when the page has one), then the page's bytes.
void FinishFullPage(WebFormPage& page, HandleBuffer* body, HandleBuffer* output) {
  PutLine(body, "</BODY>");
  PutLine(body, "</HTML>");
  if (page.replyHead != nullptr) {
    VHTTPHeader& head = *page.replyHead;
    head.SetLastModifiedNow(true);
    head.SetExpires(kExpiresInADay, true);
    head.SetField("Pragma", "no-cache", true);
    // Read only after the closing tags are in; bytes added to the body later would be missing from
    // the stated length.
    head.SetContentLength(body->length);
    head.SetHtmlContentType(true);
    (void)head.WriteReplyHead(output);
  }
  PutBuffer(output, body);
  // The callers answer output->error, so a failure while the body was collected is carried over,
  // but not over an error the output already has.
  if (body->error != noErr && output->error == noErr) output->error = body->error;
}

// The shown objects of a page, the background left out.
std::vector<Handle> PlacedObjects(Handle objects) {
  std::vector<Handle> out;
  // Looked up once for the whole list and then compared by handle.
  Handle background = FindBackgroundPicture(objects);
  for (Handle r : ListOf(objects))
    if (r != background && IsObjectShownOnWeb(r)) out.push_back(r);
  return out;
}

// The HTML 4.0 identity of an object: its place in the list, from 1, in
// upper-case hexadecimal (unique on the page, the same in rule and block).
std::string Identity(size_t place) {
  // Room for the 16 digits of a 64-bit number and the closing zero; place 26 gives "1A".
  char text[24];
  std::snprintf(text, sizeof text, "%zX", place);
  return text;
}

// ---- the HTML 3.2 layout grid

struct GridCell {
  // Collects the HTML of every object that falls into this cell, in list order.
  OwnBuffer html;
  Rect rect = {0, 0, 0, 0};
  // At() makes a cell before anything is in it, so this flag and not the cell's existence says
  // that it is filled.
  bool used = false;
};

// The cells taken by a table cell of more than one row, with both ends included.
struct RowSpan {
  SInt32 firstRow, lastRow, firstColumn, lastColumn;
};

class LayoutGrid {
 public:
  LayoutGrid(SInt32 rows, SInt32 columns) : rows_(rows), columns_(columns) {}
  SInt32 Rows() const { return rows_; }
  SInt32 Columns() const { return columns_; }
  // Creates the cell when it is missing, while Find does not. Writing the table uses Find, so
  // walking the empty cells does not fill the map.
  GridCell& At(SInt32 row, SInt32 column) { return cells_[Key(row, column)]; }
  GridCell* Find(SInt32 row, SInt32 column) {
    auto it = cells_.find(Key(row, column));
    return it == cells_.end() ? nullptr : &it->second;
  }

 private:
  // Unique as long as the column is below the column count: with 10 columns, row 2 and column 3
  // give 23.
  SInt64 Key(SInt32 row, SInt32 column) const { return SInt64(row) * columns_ + column; }
  SInt32 rows_, columns_;
  // Only cells that hold objects are stored, which keeps a large and mostly empty form cheap. The
  // map builds its cells in place, as they cannot be copied.
  std::unordered_map<SInt64, GridCell> cells_;
};

bool Covered(const std::vector<RowSpan>& spans, SInt32 row, SInt32 column) {
  for (const RowSpan& s : spans)
    if (s.firstRow <= row && row <= s.lastRow && s.firstColumn <= column && column <= s.lastColumn)
      return true;
  return false;
}

// Walks the grid row by row and turns it into table cells. Columns still covered by a taller cell
// from a row above get no cell of their own, as the browser would otherwise push the rest of the
// row to the right. Each run of empty cells becomes one wide spacer.
void WriteGrid(LayoutGrid& grid, SInt16 width, HandleBuffer* out) {
  Put(out, "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\" WIDTH=\"" +
               std::to_string(width) + "\">" + kLineEnd);
  std::vector<RowSpan> spans;  // the newest first
  for (SInt32 r = 0; r < grid.Rows(); ++r) {
    // Spans that ended above this row no longer cover anything and would only slow the tests
    // below.
    spans.erase(
        std::remove_if(spans.begin(), spans.end(), [r](const RowSpan& s) { return s.lastRow < r; }),
        spans.end());
    PutLine(out, "<TR>");
    SInt32 c = 0;
    while (c < grid.Columns()) {
      if (Covered(spans, r, c)) {
        ++c;
        continue;
      }
      // Counts the free columns from this one up to the next filled or covered cell, which is the
      // widest this cell may become.
      SInt32 u = 1;
      while (c + u < grid.Columns()) {
        const GridCell* next = grid.Find(r, c + u);
        if ((next != nullptr && next->used) || Covered(spans, r, c + u)) break;
        ++u;
      }
      GridCell* cell = grid.Find(r, c);
      // Stays 0 for an empty cell, so a spacer never spans rows.
      SInt32 v = 0;
      const bool used = cell != nullptr && cell->used;
      if (used) {
        // The width in cells, rounded to the nearest: 25 pixels give 27 / 5 = 5. It is then cut to
        // the free run, so a wide object cannot push its right neighbour out of place.
        const SInt32 w = (kCell / 2 + (SInt32(cell->rect.right) - cell->rect.left)) / kCell;
        // The height works the same way; the 4 pixels set for a tab control or a group box give 6
        // / 5 = 1, hence no row span.
        v = (kCell / 2 + (SInt32(cell->rect.bottom) - cell->rect.top)) / kCell;
        // A cell always spans itself: an object narrower than half a cell
        // must still move the walk on.
        u = std::max<SInt32>(1, std::min(u, w));
      }
      // The height on a spacer keeps an empty row as tall as one grid cell.
      Put(out, used ? "<TD VALIGN=\"TOP\"" : "<TD HEIGHT=\"5\"");
      if (u > 1) Put(out, " COLSPAN=\"" + std::to_string(u) + "\"");
      if (v > 1) {
        // Noted only for more than one row, because within the row the step by u already passes
        // the covered columns. A cell of 3 rows starting in row 4 covers rows 4 to 6.
        spans.insert(spans.begin(), RowSpan{r, r + v - 1, c, c + u - 1});
        Put(out, " ROWSPAN=\"" + std::to_string(v) + "\"");
      }
      Put(out, ">");
      if (used) PutBuffer(out, &cell->html.b);
      PutLine(out, "</TD>");
      c += u;
    }
    PutLine(out, "</TR>");
  }
  PutLine(out, "</TABLE>");
}

// The page style's choice for the page's browser kind and request.
bool ChoosesHtml40(WebFormPage& page) {
  // A list is written in HTML 3.2 even when the positioned style is set.
  if (page.ListMode()) return false;
  if (page.browserKind == kBrowserPositioned40) return true;
  if (page.browserKind != kBrowserAutomatic) return false;
  // The automatic style goes by the request's browser text; one without either mark gets HTML 3.2.
  const std::string& agent = page.userAgent;
  for (const char* mark : {"Mozilla/4", "Mozilla/5"})
    if (FindTextInBlock(mark, agent.data(), SInt32(std::strlen(mark)), SInt32(agent.size())) > 0)
      return true;
  return false;
}

}  // namespace

SInt16 RenderFormPage(WebFormPage& page, bool fullPage, SInt16 part, Handle objects,
                      HandleBuffer* output) {
  // Tested before anything is written, so the output is untouched when this result comes back.
  if (page.form == nullptr || page.form->table == nullptr) return kWebFormWithoutTable;
  const SInt32 browserKind = page.browserKind;
  SInt16 result;
  if (ChoosesHtml40(page)) {
    // The kind is set for the call because ObjectRendering hands it to the object renderers; the
    // caller's value is put back below.
    page.browserKind = kBrowserPositioned40;
    result = RenderFormPageHtml40(page, fullPage, part, objects, output);
  } else {
    // An automatic kind stays 0 here, which the HTML 3.2 writer treats like the style with a
    // layout table.
    result = RenderFormPageHtml32(page, fullPage, part, objects, output);
  }
  page.browserKind = browserKind;
  return result;
}

SInt16 RenderFormPageHtml32(WebFormPage& page, bool fullPage, SInt16, Handle objects,
                            HandleBuffer* output) {
  if (page.form == nullptr || page.form->table == nullptr) return kWebFormWithoutTable;
  // Without a list of its own, the call writes the form's current page.
  if (objects == nullptr) objects = page.form->pageObjects;
  const Handle pageObjectsBefore = page.objects;
  page.objects = objects;
  // In force before the document start is written, because GetBackgroundPictureUrl reads the
  // current page. It ends with the function, on the early return too.
  ScopedWebFormPage current(&page);
  const std::vector<Handle> placed = PlacedObjects(objects);
  // With nothing to place, nothing at all is written, not even a reply head.
  if (placed.empty()) {
    page.objects = pageObjectsBefore;
    return output->error;
  }
  OwnBuffer own;
  // A fragment goes straight to the output; a full page is held back until its head can be
  // written.
  HandleBuffer* out = fullPage ? &own.b : output;
  ObjectRendering port(page);
  if (fullPage) WriteDocumentStart(page, port, out, false, objects, "");
  // A full page is always a form. A fragment gets the form tags only when one of its objects needs
  // them.
  const bool withForm = fullPage || !FormAreaNeedsNoForm(page.form, objects);
  if (withForm) WriteFormStart(page, out);

  const WebFormObjectBounds bounds = GetFormObjectBounds(objects);
  // The grid is measured from 0 and not from the leftmost object, so the form's margins are kept.
  // A right edge of 203 gives columns 0 to 40, 41 in all.
  const SInt32 columns = std::max<SInt32>(1, bounds.bounds.right / kCell + 1);
  const SInt32 rows = std::max<SInt32>(1, bounds.bounds.bottom / kCell + 1);
  // A single object needs no table. The product is made in 64 bits before it is held against the
  // limit, about four million cells or a form some 10,000 pixels square.
  const bool useGrid = page.browserKind != kBrowserFlowing32 && bounds.count >= 2 &&
                       SInt64(columns) * rows <= kMostGridCells;
  LayoutGrid grid(useGrid ? rows : 0, useGrid ? columns : 0);

  Rect line = {0, 0, 0, 0};
  // Stands in until the first object with a font sets the height.
  SInt32 lineHeight = 12;
  bool placedAny = false;
  for (Handle r : placed) {
    const Rect box = FormObjectRecord::GetRect(r);
    HandleBuffer* target = out;
    if (useGrid) {
      Rect snapped = {SnapToCell(box.top), SnapToCell(box.left), SnapToCell(box.bottom),
                      SnapToCell(box.right)};
      // Less than one cell high, so WriteGrid gives it a single row.
      if (KeepsOneRow(r)) snapped.bottom = SInt16(snapped.top + 4);
      // Snapping can round past the last row: an object with top and bottom at 204 snaps to 205,
      // which is row 41, while the rows end at 40. Negative positions are brought to 0 in the same
      // way.
      const SInt32 row = std::clamp<SInt32>(snapped.top / kCell, 0, rows - 1);
      const SInt32 column = std::clamp<SInt32>(snapped.left / kCell, 0, columns - 1);
      GridCell& cell = grid.At(row, column);
      if (!cell.used) {
        cell.rect = snapped;
        cell.used = true;
      } else {
        // Objects that snap to the same cell share it; their HTML follows in list order and the
        // spans are taken from the union of their boxes.
        UnionRect(&cell.rect, &snapped, &cell.rect);
      }
      target = &cell.html.b;
    } else if (box.top > line.bottom) {
      const SInt32 gap = SInt32(box.top) - line.bottom;
      // One break ends the line and the rest fill the gap, rounded to whole lines. With the last
      // line ending at 20, an object at 60 and a line height of 12, this is (40 + 6) / 12 + 1 = 4
      // breaks.
      SInt32 breaks = (gap + lineHeight / 2) / std::max<SInt32>(1, lineHeight) + 1;
      // At the start of a fragment there is no line to end, so one break fewer is needed.
      if (!fullPage && line.bottom == 0 && !placedAny) --breaks;
      for (SInt32 i = 0; i < breaks; ++i) PutLine(out, "<BR>");
    }
    // The line is updated only afterwards, so the renderer sees the line as the objects before
    // left it; with a grid it stays all zero.
    RenderObject(page, port, r, line, &lineHeight, target, false);
    placedAny = true;
    if (!useGrid) {
      // The same test as for the breaks: an object below the line starts a new one. Any other
      // object joins the line, which grows in height and takes the sides of the newest object.
      if (box.top > line.bottom) {
        line = box;
      } else {
        line.top = std::min(line.top, box.top);
        line.bottom = std::max(line.bottom, box.bottom);
        line.left = box.left;
        line.right = box.right;
      }
    }
  }
  if (useGrid) WriteGrid(grid, bounds.bounds.right, out);
  if (withForm) PutLine(out, "</FORM>");
  // The closing form tag must already be in, as this adds the end of the document and measures the
  // whole.
  if (fullPage) FinishFullPage(page, out, output);
  page.objects = pageObjectsBefore;
  return output->error;
}

SInt16 RenderFormPageHtml40(WebFormPage& page, bool fullPage, SInt16, Handle objects,
                            HandleBuffer* output) {
  if (page.form == nullptr || page.form->table == nullptr) return kWebFormWithoutTable;
  if (objects == nullptr) objects = page.form->pageObjects;
  const Handle pageObjectsBefore = page.objects;
  page.objects = objects;
  ScopedWebFormPage current(&page);
  // The whole list is kept, hidden objects included, because an object's class name comes from its
  // place in it.
  const std::vector<Handle> list = ListOf(objects);
  const Handle background = FindBackgroundPicture(objects);
  struct Block {
    Handle record;
    Rect box;
    std::string identity;
  };
  std::vector<Block> blocks;
  // Skipped objects still count, so hiding one object does not rename the others.
  for (size_t i = 0; i < list.size(); ++i) {
    Handle r = list[i];
    if (r == background || !IsObjectShownOnWeb(r) || IsVariableOfDisplayKind(r, 18)) continue;
    Rect box = FormObjectRecord::GetRect(r);
    if (KeepsOneRow(r)) box.bottom = SInt16(box.top + 20);
    if (FormObjectRecord::kind::Get(r) == forms::kRectObject) {
      // A rectangle without width or height is really a line. One pixel saves it from the size
      // test below and picks the one-sided border in its style rule.
      if (box.right == box.left) box.right = SInt16(box.left + 1);
      if (box.bottom == box.top) box.bottom = SInt16(box.top + 1);
    }
    blocks.push_back(Block{r, box, Identity(i + 1)});
  }
  // As in the HTML 3.2 writer, no block means no output.
  if (blocks.empty()) {
    page.objects = pageObjectsBefore;
    return output->error;
  }

  std::string style;
  // The rules belong in the document's head, so they are made only for a full page.
  if (fullPage) {
    OwnBuffer rules;
    Put(&rules.b, "<STYLE TYPE=\"text/css\">");
    Put(&rules.b, kLineEnd);
    for (const Block& block : blocks) {
      const Rect& b = block.box;
      const SInt32 w = SInt32(b.right) - b.left, h = SInt32(b.bottom) - b.top;
      // The same limit as where the blocks are written, so a box without area gets neither a rule
      // nor a block.
      if (w < 1 || h < 1) continue;
      Handle r = block.record;
      Put(&rules.b, "DIV.x" + block.identity +
                        " { position: absolute; top: " + std::to_string(b.top) +
                        "px; left: " + std::to_string(b.left) + "px; height: " + std::to_string(h) +
                        "px; width: " + std::to_string(w) + "px; ");
      // Holds for texts, lines, pictures and group boxes; the other kinds choose their own below.
      const char* overflow = "hidden";
      switch (FormObjectRecord::kind::Get(r)) {
        case forms::kFieldObject:
          Put(&rules.b,
              "font-size: " + std::to_string(forms::FieldObjectRecord::fontSize::Get(r)) + "pt; ");
          overflow = "visible";
          break;
        case forms::kTextObject:
          Put(&rules.b,
              "font-size: " + std::to_string(forms::TextObjectRecord::fontSize::Get(r)) + "pt; ");
          break;
        case forms::kVariableObject: {
          Put(&rules.b, "font-size: " +
                            std::to_string(forms::VariableObjectRecord::fontSize::Get(r)) + "pt; ");
          const UInt8 kind = forms::VariableObjectRecord::displayKind::Get(r);
          Handle extra = forms::VariableObjectRecord::extraRecord::GetHandle(r);
          // An object without an extra record has no scroll bars.
          const bool scrolls =
              extra != nullptr && (forms::ObjectExtraRecord::verticalScrollBar::Get(extra) != 0 ||
                                   forms::ObjectExtraRecord::horizontalScrollBar::Get(extra) != 0);
          // Display kind 1 scrolls only when it has a bar. Of the other kinds, 0, 2 to 6, 21, 25,
          // 26 and 28 may run over their box, and the rest are cut off at its edge.
          if (kind == 1)
            overflow = scrolls ? "scroll" : "hidden";
          else if ((kind >= 7 && kind <= 20) || (kind >= 22 && kind <= 24) || kind == 27 ||
                   kind >= 29)
            overflow = "hidden";
          else
            overflow = "visible";
          break;
        }
        case forms::kRectObject: {
          OwnBuffer colour;
          (void)WriteHtmlColor(&colour.b, forms::ShapeObjectRecord::foreColor::Get(r));
          // Copied with its length, as the buffer's bytes have no closing zero.
          const std::string c(reinterpret_cast<const char*>(LockBufferData(&colour.b)),
                              size_t(colour.b.length));
          const SInt32 penW = forms::ShapeObjectRecord::penWidth::Get(r);
          const SInt32 penH = forms::ShapeObjectRecord::penHeight::Get(r);
          // One pixel wide means an upright line: only the left border is drawn, as thick as the
          // pen is wide. One pixel high uses the top border and the pen's height in the same way.
          if (w == 1) {
            Put(&rules.b, "border: solid " + c + "; border-left-width: " + std::to_string(penW) +
                              "px; " + " border-top-width: 0px;" + " border-bottom-width: 0px;" +
                              " border-right-width: 0px;");
          } else if (h == 1) {
            Put(&rules.b, "border: solid " + c + "; border-top-width: " + std::to_string(penH) +
                              "px; " + " border-left-width: 0px;" + " border-bottom-width: 0px;" +
                              " border-right-width: 0px;");
          } else {
            // One border width has to serve all four sides, so it is the mean of the pen's two
            // measures in whole pixels: 1 and 2 give 1. A filled rectangle uses the border's
            // colour inside too.
            Put(&rules.b, "border: solid " + c +
                              "; border-width: " + std::to_string((penW + penH) / 2) + "px; ");
            if (forms::ShapeObjectRecord::filled::Get(r) != 0)
              Put(&rules.b, "background: " + c + "; ");
          }
          overflow = "visible";
          break;
        }
        default: break;
      }
      Put(&rules.b, std::string("overflow: ") + overflow + "; }" + kLineEnd);
    }
    Put(&rules.b, "</STYLE>");
    Put(&rules.b, kLineEnd);
    // Copied out because the rules' buffer is freed at the end of this block.
    style.assign(reinterpret_cast<const char*>(LockBufferData(&rules.b)), size_t(rules.b.length));
  }

  OwnBuffer own;
  HandleBuffer* out = fullPage ? &own.b : output;
  ObjectRendering port(page);
  // May turn relative URLs off, so it runs before the form tag and before any object is rendered.
  if (fullPage) WriteDocumentStart(page, port, out, true, objects, style);
  const bool withForm = fullPage || !FormAreaNeedsNoForm(page.form, objects);
  if (withForm) WriteFormStart(page, out);

  SInt32 lineHeight = 12;
  // Places count from 1, so "0" names no rule; it is used only when no block was written.
  std::string lastIdentity = "0";
  for (const Block& block : blocks) {
    // Each object is rendered aside first, so that one which writes nothing leaves no empty block
    // behind.
    OwnBuffer html;
    // Here the line rectangle is the object's own box, not that of the objects before it.
    RenderObject(page, port, block.record, block.box, &lineHeight, &html.b, true);
    const Rect& b = block.box;
    if (html.b.length == 0 || b.right - b.left < 1 || b.bottom - b.top < 1) continue;
    Put(out, "<DIV CLASS=x" + block.identity + ">" + kLineEnd);
    PutBuffer(out, &html.b);
    PutLine(out, "</DIV>");
    lastIdentity = block.identity;
  }
  // The message takes the class of the last block written and so its position. It is put inside
  // the form, and the slot is emptied so that the next page does not repeat it.
  if (page.pendingError != nullptr && *page.pendingError != nullptr) {
    Handle text = *page.pendingError;
    Put(out, "<DIV CLASS=x" + lastIdentity + ">" + kLineEnd);
    PutLine(out, "<B>");
    // Escaped: the text may hold what a visitor posted.
    const SInt32 n = std::min<SInt32>(SInt32(GetHandleSize(text)), 255);
    Handle escaped = WebEscapeHtml(*text, n);
    if (escaped != nullptr) {
      (void)PutBufferBytes(out, *escaped, SInt32(GetHandleSize(escaped)));
      DisposeHandle(escaped);
    } else if (out->error == noErr) {
      // A null result is taken as lack of memory and does not replace an earlier error.
      out->error = memFullErr;
    }
    Put(out, kLineEnd);
    PutLine(out, "</B>");
    PutLine(out, "</DIV>");
    // The page disposes of the text even when escaping failed; the caller must not use the handle
    // afterwards.
    DisposeHandle(text);
    *page.pendingError = nullptr;
  }
  if (withForm) PutLine(out, "</FORM>");
  if (fullPage) FinishFullPage(page, out, output);
  page.objects = pageObjectsBefore;
  return output->error;
}

bool FormAreaNeedsNoForm(forms::VFormContext* formContext, Handle objects) {
  // Without a context the area counts as not being in list mode, which is the stricter case for
  // variables.
  const bool listMode = formContext != nullptr && formContext->listMode != 0;
  for (Handle r : ListOf(objects)) {
    if (!IsObjectShownOnWeb(r)) continue;
    switch (FormObjectRecord::kind::Get(r)) {
      case forms::kFieldObject:
        // Among fields only a Boolean one asks for a form; a field not found in its table counts
        // as alpha and does not.
        if (FieldTypeOf(formContext, r) == kFieldBoolean) return false;
        break;
      case forms::kVariableObject: {
        const UInt8 kind = forms::VariableObjectRecord::displayKind::Get(r);
        // Display kinds 0 and 1 need a form only when they can take the focus outside list mode; a
        // higher kind always does.
        if (kind > 1) return false;
        if (!listMode && ObjectCanTakeFocus(r)) return false;
        break;
      }
      default: break;
    }
  }
  // Reached as well for an empty list or one whose objects are all hidden.
  return true;
}

WebFormObjectBounds GetFormObjectBounds(Handle objects) {
  WebFormObjectBounds out;
  Handle background = FindBackgroundPicture(objects);
  // The first object sets the bounds outright. Starting from a zero rectangle would pull the top
  // and left edges to 0 for a form that begins further in.
  bool first = true;
  for (Handle r : ListOf(objects)) {
    if (r == background || !IsObjectShownOnWeb(r)) continue;
    const Rect b = FormObjectRecord::GetRect(r);
    const SInt16 w = SInt16(b.right - b.left), h = SInt16(b.bottom - b.top);
    if (first) {
      out.bounds = b;
      out.minWidth = w;
      out.minHeight = h;
      first = false;
    } else {
      out.bounds.top = std::min(out.bounds.top, b.top);
      out.bounds.left = std::min(out.bounds.left, b.left);
      out.bounds.bottom = std::max(out.bounds.bottom, b.bottom);
      out.bounds.right = std::max(out.bounds.right, b.right);
      out.minWidth = std::min(out.minWidth, w);
      out.minHeight = std::min(out.minHeight, h);
    }
    // Counts only the objects that take part in the layout; fewer than two make the HTML 3.2
    // writer do without a table.
    ++out.count;
  }
  return out;
}

Handle FindBackgroundPicture(Handle objects) {
  // The first match in list order is the background; a later one is placed like any other object.
  for (Handle r : ListOf(objects))
    if (IsObjectShownOnWeb(r) && IsBareButton(r)) return r;
  return nullptr;
}

std::string GetBackgroundPictureUrl(Handle objects) {
  Handle r = FindBackgroundPicture(objects);
  // The empty text tells WriteDocumentStart to write a body without a background.
  if (r == nullptr) return "";
  // Taken from the page in force, so the URL mode and session key are right only while a writer
  // has made its page current.
  const WebFormPage& page = WebFormPageInForce();
  const std::string number = std::to_string(forms::PictureObjectRecord::uniqueNumber::Get(r));
  // A library picture is named by library id and number, from the root and without a session
  // suffix, in both URL modes.
  if (FormObjectRecord::kind::Get(r) == forms::kLibraryPictureObject)
    return "/Q7img/Q7static/" + std::to_string(forms::PictureObjectRecord::libraryId::Get(r)) +
           "." + number;
  if (page.relativeUrls) return "Q7img/Q7layout/" + number;
  // Picture 12 under session key 7 gives "/Q7img/Q7layout/12/%23%237.12".
  return "/Q7img/Q7layout/" + number + "/%23%23" + std::to_string(page.sessionKey) + "." + number;
}

}  // namespace server

// -- shared with the display-selection page --
namespace server {

// Opens the helper of the unnamed namespace to the display-selection page, so that both kinds of
// page fill their head alike.
ContextualPageState WebFormHeadState(const WebFormPage& page) { return HeadStateOf(page); }

// The body must come without its closing tags, which are added here, and must be a different
// buffer from the output, since the head is written to the output before the body is copied behind
// it.
void FinishWebFormFullPage(WebFormPage& page, HandleBuffer* body, HandleBuffer* output) {
  FinishFullPage(page, body, output);
}

}  // namespace server
