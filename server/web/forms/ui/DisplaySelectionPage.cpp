/*
 * Writes the HTML for one page of a record selection: a title row, one row per record with a
 * linked button picture, and links to the other pages. RenderDisplaySelectionPage first fixes the
 * range of rows from the source's count and settings, then writes the table from top to bottom,
 * asking the source to draw each cell. A fragment goes straight into the caller's buffer, while a
 * full page is gathered in a buffer of its own and handed on at the end. The browser kind and the
 * source's nesting counter are changed during the call and put back on both ways out.
 */
#include "server/web/forms/ui/DisplaySelectionPage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/web/forms/ui/WebFormLayout.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/forms/ui/WebFormPages.h"
#include "server/web/pages/ContextualPages.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

constexpr const char* kSelectionLineEnd = "\r\n";

void PutText(HandleBuffer* out, const std::string& text) {
  (void)PutBufferCString(out, text.c_str());
}
void PutTextLine(HandleBuffer* out, const std::string& text) {
  PutText(out, text);
  PutText(out, kSelectionLineEnd);
}

// FindTextInBlock answers above 0 for a match, even when the mark opens the agent text. Lengths
// are passed explicitly, so the agent text is searched by its size.
bool AgentNamesMozilla(const std::string& agent) {
  for (const char* mark : {"Mozilla/4", "Mozilla/5"})
    if (FindTextInBlock(mark, agent.data(), SInt32(std::strlen(mark)), SInt32(agent.size())) > 0)
      return true;
  return false;
}

// Whether a layout page holds objects.
bool AreaHolds(const WebFormLayout& layout, SInt32 areaPage) {
  // The bound is tested first, so AreaObjects is never asked for a page the layout lacks.
  return areaPage < layout.AreaCount() && layout.AreaObjects(areaPage) != nullptr;
}

void WriteDocumentHead(WebFormPage& page, DisplaySelectionSource& source,
                       const WebFormLayout& detail, HandleBuffer* out) {
  PutTextLine(out, page.browserKind == kBrowserPositioned40
                       ? "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">"
                       : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">");
  PutTextLine(out, "<HTML>");
  ContextualPageState state = WebFormHeadState(page);
  std::string head;
  WriteContextualHead(&head, state);
  PutText(out, head);
  PutTextLine(out, "<META NAME=\"GENERATOR\" CONTENT=\"Q7base - Q7\">");
  PutText(out, "<TITLE>Display Selection: ");
  Str255 name;
  source.GetFormName(name);
  (void)PutBufferPStringAs(out, name, kWebConvertHtml);
  PutTextLine(out, "</TITLE>");
  PutTextLine(out, "</HEAD>");
  // The background comes from the objects of the header area, page 0. Without a picture the body
  // writer gets a null pointer, not an empty URL.
  const std::string background =
      detail.AreaCount() > 0 ? GetBackgroundPictureUrl(detail.AreaObjects(0)) : std::string();
  std::string body;
  WriteContextualBody(&body, state, background.empty() ? nullptr : &background, nullptr);
  PutText(out, body);
}

}  // namespace

SInt16 RenderDisplaySelectionPage(WebFormPage& page, DisplaySelectionSource& source, bool fullPage,
                                  const WebFormLayout& detail, const WebFormLayout& header,
                                  HandleBuffer* output) {
  source.Nest(1);
  const SInt32 savedBrowserKind = page.browserKind;
  // Here the browser kind only chooses the document type.
  if (page.browserKind == kBrowserAutomatic && AgentNamesMozilla(page.userAgent))
    page.browserKind = kBrowserPositioned40;
  const std::string suffix = page.relativeUrls ? std::string() : WebFormSessionSuffix(page);

  HandleBuffer fresh{};
  HandleBuffer* out = output;
  if (fullPage) {
    // If the page's own buffer can't be made, nothing has been written to the caller's, and the
    // kind and the nesting must be undone here too.
    if (InitHandleBuffer(&fresh, 0, 0) != noErr) {
      page.browserKind = savedBrowserKind;
      source.Nest(-1);
      return memFullErr;
    }
    out = &fresh;
    WriteDocumentHead(page, source, detail, out);
  }

  const SInt32 count = std::max<SInt32>(source.RecordCount(), 0);
  const DisplaySelectionSettings settings = source.Settings();
  SInt32 first = std::max<SInt32>(settings.firstRow, 0);
  // A selection that shrank still shows its last record: with 45 records, a first row of 50
  // becomes 44 and one row is shown.
  if (count > 0 && first >= count) first = count - 1;
  SInt64 shown = count == 0 ? 0 : SInt64(count) - first;
  if (settings.rowsPerPage >= 1) shown = std::min<SInt64>(shown, settings.rowsPerPage);
  // The count and settings were copied before this event, so what the form method changes in them
  // does not alter the rows of this page.
  source.RunFormEvent(kSelectionHeaderEvent);

  if (fullPage) {
    if (AreaHolds(detail, 0)) (void)source.RenderArea(detail, 0, 1, out);
    PutTextLine(out, "<BR><BR>");
    PutText(out, kSelectionLineEnd);
  }
  PutTextLine(out, "<TABLE Border Cellpadding=\"10\">");
  if (header.AreaCount() > 2) {
    PutTextLine(out, "<TR>");
    PutTextLine(out, "<TH>");
    PutTextLine(out, "</TH>");
    for (SInt32 k = 2; k < header.AreaCount(); ++k) {
      // A page without objects gets no cell at all, not an empty one. The row loop tests the
      // detail layout in the same way.
      if (!AreaHolds(header, k)) continue;
      PutTextLine(out, "<TH>");
      (void)source.RenderArea(header, k, 0, out);
      PutTextLine(out, "</TH>");
    }
    PutTextLine(out, "</TR>");
  }

  // Built once, as it is the same for each row. It continues after the opening quote of the Src
  // attribute and also closes the link that the row opens.
  std::string image = settings.builtInButton
                          ? "/Q7img/Q7trueres/" + std::to_string(kBuiltInRowButtonPicture) + "\""
                          : "/Q7img/q7res/" + std::to_string(settings.buttonPicture) + "\"";
  SInt32 width = 0, height = 0;
  if (source.ButtonPictureFrame(settings.builtInButton, settings.buttonPicture, &width, &height))
    image += " Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\"";
  image += " Border=\"0\" alt=\"Image Field\"></A>";

  if (shown > 0) source.BeginRows();
  for (SInt64 j = 0; j < shown; ++j) {
    const SInt32 position = SInt32(first + j);
    PutTextLine(out, "<TR>");
    // The record must be current before the cells are drawn, since RenderArea is not told the
    // position.
    source.ShowRow(position);
    PutTextLine(out, "<TD>");
    PutText(out, std::string("<A Href=\"") + (page.relativeUrls ? "Q7disprec/" : "/Q7disprec/") +
                     std::to_string(position) + suffix + "\"><IMG Src=\"");
    PutTextLine(out, image);
    PutTextLine(out, "</TD>");
    for (SInt32 k = 2; k < detail.AreaCount(); ++k) {
      if (!AreaHolds(detail, k)) continue;
      PutTextLine(out, "<TD>");
      (void)source.RenderArea(detail, k, 0, out);
      PutTextLine(out, "</TD>");
    }
    PutTextLine(out, "</TR>");
  }
  if (shown > 0) source.EndRows();
  PutTextLine(out, "</TABLE>");
  PutText(out, kSelectionLineEnd);

  const SInt32 r = settings.rowsPerPage;
  if (r >= 1 && r < count) {
    // Rounds up: 45 records by 20 give 64 / 20 = 3 pages. A first row of 40 gives 40 / 20 + 1, so
    // page 3 is current and stands as plain text.
    const SInt64 pages = (SInt64(count) + r - 1) / r;
    const SInt64 current = SInt64(first) / r + 1;
    // The limit cuts from the end. Links start at page 1 wherever the current page lies, so a
    // current page beyond the limit is not listed.
    const SInt64 last = std::min<SInt64>(pages, settings.maxPageLinks);
    for (SInt64 k = 1; k <= last; ++k) {
      if (k == current) {
        PutText(out, std::to_string(k) + " ");
        continue;
      }
      PutText(out, std::string("<A Href=\"") +
                       (page.relativeUrls ? "Q7DisplaySel/" : "/Q7DisplaySel/") +
                       std::to_string(k) + suffix + "\">" + std::to_string(k) + "</A> ");
    }
    PutText(out, kSelectionLineEnd);
    PutText(out, kSelectionLineEnd);
  }

  if (fullPage) {
    if (AreaHolds(detail, 1)) (void)source.RenderArea(detail, 1, 2, out);
    // The finished page reaches the caller's buffer here, so the temporary one can be disposed
    // only afterwards.
    FinishWebFormFullPage(page, &fresh, output);
    DisposeHandleBuffer(&fresh);
  }
  page.browserKind = savedBrowserKind;
  source.Nest(-1);
  return output->error;
}

}  // namespace server
