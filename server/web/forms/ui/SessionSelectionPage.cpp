/*
 * Writes the page of a list form into a reply. RenderSessionSelectionPage fills the page, splits
 * the form at its marker lines into a row layout and a header layout, and hands both to
 * RenderDisplaySelectionPage with a SessionSelectionSource, which supplies rows, settings and
 * events. The row calls go in order: BeginRows makes the table read-only, ShowRow loads a row and
 * runs its event, and EndRows releases the row and restores the table. A counter shared by all
 * sources records that a page is being built.
 */
#include "server/web/forms/ui/SessionSelectionPage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/forms/ui/FormObjectHtml.h"
#include "server/web/forms/ui/SessionFormPages.h"
#include "server/web/forms/ui/WebFormLayout.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/forms/ui/WebFormPages.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

SInt32 gSelectionPageNesting = 0;

// Null for a list without a table, so BeginRows and EndRows test the result before touching the
// read-only mark.
TableState* ListTableState(forms::VFormContext* list) {
  return list->table != nullptr ? GetTableState(list->table->TableNumber()) : nullptr;
}

}  // namespace

SInt32 SessionSelectionSource::RecordCount() {
  return list_->tableContext != nullptr ? list_->tableContext->GetRowCount() : 0;
}

DisplaySelectionSettings SessionSelectionSource::Settings() {
  DisplaySelectionSettings s;
  s.firstRow = firstRow_;
  // Without web fields for the current process the paging settings keep their defaults, and just
  // the first row is set.
  if (WebTaskFields* own = CurrentWebFields()) {
    s.rowsPerPage = own->recordsPerPage;
    s.maxPageLinks = own->maxPageLinks;
    s.buttonPicture = own->pagingPicture;
    s.builtInButton = own->builtInPagingPicture != 0;
  }
  return s;
}

void SessionSelectionSource::GetFormName(Str255 out) {
  // Copies the length byte and the characters it counts; the rest of `out` is left as it was.
  std::memcpy(out, list_->formName, size_t(list_->formName[0]) + 1);
}

void SessionSelectionSource::RunFormEvent(SInt32 event) {
  // A form that has not enabled the event runs no method; the method's result is ignored.
  if (list_->form != nullptr && forms::IsFormEventEnabled(list_->form, event))
    (void)list_->RunFormMethod(event, -1, nullptr);
}

void SessionSelectionSource::BeginRows() {
  if (TableState* state = ListTableState(list_)) {
    // The old mark is kept for EndRows, so the calls have to come in pairs: a second BeginRows in
    // between would save the 1 set here and lose the original.
    savedReadOnly_ = state->readOnlyTable;
    state->readOnlyTable = 1;
  }
}

void SessionSelectionSource::ShowRow(SInt32 position) {
  if (list_->tableContext == nullptr) return;
  // LoadRow stands on the left of the `||` so that it runs for each row; the other way round, the
  // first loaded row would stop later ones from loading. The flag stays true once a row has
  // loaded, even if a later load fails.
  rowLoaded_ = list_->tableContext->LoadRow(position, true, false) || rowLoaded_;
  // Sent after the load so that the form method sees this row's record as the current one.
  RunFormEvent(kSelectionRowShownEvent);
}

void SessionSelectionSource::EndRows() {
  if (list_->tableContext != nullptr && rowLoaded_) (void)list_->tableContext->ReleaseRow(false);
  // Cleared so that another EndRows does not release a row twice.
  rowLoaded_ = false;
  if (TableState* state = ListTableState(list_)) state->readOnlyTable = savedReadOnly_;
}

bool SessionSelectionSource::ButtonPictureFrame(bool builtIn, SInt16 number, SInt32* width,
                                                SInt32* height) {
  Handle picture = GetResource('PICT', builtIn ? kBuiltInRowButtonPicture : number);
  return PictureFrameSize(picture, width, height);
}

SInt16 SessionSelectionSource::RenderArea(const WebFormLayout& layout, SInt32 areaPage, SInt16 part,
                                          HandleBuffer* output) {
  if (page == nullptr) return noErr;
  // The page's object list is put back after the call, so drawing one area cannot leave a
  // different list for the next.
  Handle saved = page->objects;
  const SInt16 result = RenderFormPage(*page, false, part, layout.AreaObjects(areaPage), output);
  page->objects = saved;
  return result;
}

// A sum instead of a flag: when a nested page ends and the count falls from 2 to 1, the outer page
// still counts as being built.
void SessionSelectionSource::Nest(SInt32 delta) { gSelectionPageNesting += delta; }

bool SelectionPageBeingBuilt() { return gSelectionPageNesting > 0; }

void RenderSessionSelectionPage(void* formContext, HandleBuffer* reply) {
  auto* list = static_cast<forms::VFormContext*>(formContext);
  WebFormPage page;
  // Without a list or a filled page nothing is added to the reply.
  if (list == nullptr || !FillSessionFormPage(formContext, &page)) return;
  WebFormMarkers markers;
  markers.headerLine = list->markers[forms::kHeaderMarker];
  markers.detailLine = list->markers[forms::kDetailMarker];
  markers.footerTop = list->markers[forms::kBreakMarker];
  markers.footerBottom = list->markers[forms::kFooterMarker];
  WebFormLayout rows;
  WebFormLayout header;
  // The first row shown is the list loop's to keep (SET HTML PAGING moves it); until
  // the loop keeps one the page starts at the top.
  SessionSelectionSource source(list, 0);
  source.page = &page;
  // Holds if the split fails, so that case reaches the log below as an error too.
  SInt16 result = memFullErr;
  if (SplitFormForWeb(list->pageObjects, markers, list, &rows, &header))
    result = RenderDisplaySelectionPage(page, source, true, rows, header, reply);
  // Both layouts are disposed whether or not the split and the drawing succeeded.
  DisposeWebFormLayout(&rows);
  DisposeWebFormLayout(&header);
  if (result != noErr)
    platform::Log(
        platform::LogLevel::kWarning,
        "the display-selection page could not be written: error " + std::to_string(result));
}

void InstallWebSelectionPage() {
  CurrentWebFormHooks().renderSelectionPage = &RenderSessionSelectionPage;
}

}  // namespace server
