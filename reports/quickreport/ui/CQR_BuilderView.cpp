/*
 * Handles what any quick report editor view does whatever its layout: routing command messages,
 * running document-wide commands, keeping command states current and managing the in-place cell
 * editor. A command reaches HandleMessage, is offered to the window's callback hook and, if not
 * taken, goes to DoCommand, which ends by refreshing the command table through UpdateCommands.
 * Typing takes a slower path: the change message is parked in pendingMessage and Idle sends it
 * back as a store request for a derived view to act on. EndCellEditing must come before the
 * document or selection changes, because it also cancels that parked request.
 */
#include "reports/quickreport/ui/CQR_BuilderView.h"

#include <algorithm>

#include "framework/core/VUniString.h"
#include "framework/system/VFile.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/VariableAccess.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/CQR_DialHeadersFooters.h"
#include "reports/quickreport/ui/QROutput.h"

namespace quickreport {

// ---- CQR_CellEditor

CQR_CellEditor::CQR_CellEditor(CQR_BuilderView* view) : VTeTextEditor(view, false, false) {
  // The editor starts hidden and is shown once a derived view has placed it over a cell. Each
  // change it reports as kQRCmdEditorChanged ends up as a deferred store in HandleMessage.
  SetVisible(false);
  SetChangeMessage(kQRCmdEditorChanged);
}

void CQR_CellEditor::BecomeTarget() {
  VTeTextEditor::BecomeTarget();
  if (VTeTextZone* zone = GetZone()) zone->RequestTarget();
}

bool CQR_CellEditor::ContextualClick(VClic* /*clic*/) { return true; }

void CQR_CellEditor::UpdateStyleCommands() {}

// EndCellEditing asks this before hiding the editor, to know whether the keyboard target has to be
// moved back to the view. Without a zone the answer is false.
bool CQR_CellEditor::IsZoneTarget() const {
  const VTeTextZone* zone = GetZone();
  return zone != nullptr && zone->IsTarget();
}

// ---- CQR_BuilderView

CQR_BuilderView::CQR_BuilderView(VView* parent, CQR_BuilderWindowLink* link, const VRect* rect)
    : VScrolledView(parent, rect), window(link) {
  // Without a window or a dock cellEditor stays null, so code using it has to test the pointer
  // first.
  if (window != nullptr && window->HasDock()) cellEditor = new CQR_CellEditor(this);
}

// The cell editor is a child: the view's teardown deletes it.
CQR_BuilderView::~CQR_BuilderView() = default;

SInt16 CQR_BuilderView::GetRulerHeight() {
  VPainter* painter = GetPainter();
  // With no painter the height is estimated from the ruler's last known line height plus 4, for
  // example 11 gives 15, and it is 0 while no line height is known. ReleasePainter is skipped here
  // because nothing was obtained.
  if (painter == nullptr) return ruler.GetLineHeight() > 0 ? SInt16(ruler.GetLineHeight() + 4) : 0;
  const SInt16 height = ruler.GetHeight(*painter);
  ReleasePainter();
  return height;
}

bool CQR_BuilderView::OfferToHook(SInt32 command) {
  return window != nullptr && window->RunCallbackHook(command);
}

SInt32 CQR_BuilderView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message < 0) return VScrolledView::HandleMessage(sender, message, param);
  if (message == kQRCmdEditorChanged) {
    // The store waits for Idle, so several changes arriving before the next idle pass collapse
    // into one store of the latest text.
    pendingMessage = kQRCmdStoreEditedText;
    return 1;
  }
  const bool documentCommand =
      message == kQRCmdSortOrder || (message >= kQRCmdNew && message <= kQRCmdRun) ||
      (message >= kQRCmdOutputPrinter && message <= kQRCmdOutputHTML) ||
      message == kQRCmdMoveLeft || message == kQRCmdMoveRight || message == kQRCmdAutoWidth2;
  // The hook comes first, so a command the callback method took is not also done here. DoCommand's
  // result is not looked at: a refused command still counts as received.
  if (documentCommand && !OfferToHook(message)) DoCommand(message, param);
  // Every other command number stops here, done or not.
  return 1;
}

void CQR_BuilderView::Idle(bool eventPending) {
  if (pendingMessage != 0) {
    // The message is copied and the field cleared before dispatch. A handler that parks a new
    // message therefore keeps it for the next idle pass instead of having it wiped here.
    const SInt32 message = pendingMessage;
    pendingMessage = 0;
    HandleMessage(this, message, 0);
  }
  VScrolledView::Idle(eventPending);
}

void CQR_BuilderView::DrawDragFeedback(VDragger*, const VPoint&, SInt32, VPainter*, void*) {}
bool CQR_BuilderView::CanAcceptDrag(VDragger*, void*) { return false; }
void CQR_BuilderView::ReceiveDrop(VDragger*, const VPoint&, void*) {}
SInt32 CQR_BuilderView::GetHelpId(const VPoint&) { return 0; }

void CQR_BuilderView::ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) {
  VScrolledView::ScrollContentBy(painter, dh, dv);
  EndCellEditing();
}

SInt32 CQR_BuilderView::GetDropPosition() {
  // With an accepted position of -2 and a shown one of 0, the first call returns -2 and a second
  // call returns 0.
  const SInt32 position = acceptedDropPosition != 0 ? acceptedDropPosition : shownDragPosition;
  acceptedDropPosition = 0;
  return position;
}

void CQR_BuilderView::GetInnerBorderOptions(bool* vertical, bool* horizontal) {
  *vertical = false;
  *horizontal = false;
}

void CQR_BuilderView::EndCellEditing() {
  // Cleared before the early return, so the document pointer is dropped even when no editor exists
  // or it is already hidden.
  editedDocument = nullptr;
  if (cellEditor == nullptr || !cellEditor->GetOwnVisible()) return;
  // A text stored late would land in whatever cell is selected next.
  pendingMessage = 0;
  // The view takes the target back while the editor is still visible, so keystrokes do not stay
  // directed at a hidden zone. If something else holds the target, it is left alone.
  if (cellEditor->IsZoneTarget()) RequestTarget();
  cellEditor->SetVisible(false);
}

// Scrolls first, then clips what still does not fit. With a view 300 wide at scroll 0, a cell at
// left 250 and width 400 scrolls to 250, the visible right edge becomes 550 and the width is cut
// to 300. A scroll ends cell editing, so a caller opening an edit must place the editor before
// showing it and recording editedDocument.
void CQR_BuilderView::PlaceCellEditor(const VRect& rect) {
  if (cellEditor == nullptr) return;
  SInt32 left = rect.GetLeft(), top = rect.GetTop();
  SInt32 width = rect.GetWidth(), height = rect.GetHeight();
  // The visible area in content coordinates.
  if (left + width > GetScrollH() + GetWidth()) {
    ScrollTo(left, GetScrollV(), true, 0);
    // The edge is read again after scrolling, since the scroll may have stopped short of the
    // position asked for.
    const SInt32 right = GetScrollH() + GetWidth();
    if (left + width > right) width = std::max<SInt32>(0, right - left);
  }
  if (top + height > GetScrollV() + GetHeight()) {
    ScrollTo(GetScrollH(), top, true, 0);
    const SInt32 bottom = GetScrollV() + GetHeight();
    if (top + height > bottom) height = std::max<SInt32>(0, bottom - top);
  }
  cellEditor->MoveTo(left, top, true);
  cellEditor->ResizeTo(width, height, true);
}

// ---- the command table's states

void CQR_BuilderView::SetCommandState(SInt32 command, bool enabled) {
  VCommand* c = window != nullptr ? window->FindWindowCommand(command) : nullptr;
  // The current state is compared first because UpdateCommands runs often, and an unchanged
  // command is then not set again.
  if (c != nullptr && c->IsEnabled() != enabled) c->SetEnabled(enabled, 1);
}

void CQR_BuilderView::SetCommandMark(SInt32 command, bool marked) {
  VCommand* c = window != nullptr ? window->FindWindowCommand(command) : nullptr;
  // Any nonzero long value counts as marked, so a command holding 5 keeps its 5 when asked to be
  // marked.
  if (c != nullptr && (c->GetLongValue() != 0) != marked)
    c->SetLongValue(nullptr, marked ? 1 : 0, 1);
}

void CQR_BuilderView::SetCommandEnabledAndMark(SInt32 command, bool enabled, bool marked) {
  SetCommandState(command, enabled);
  SetCommandMark(command, marked);
}

SInt32 CQR_BuilderView::GetCommandLong(SInt32 command) {
  VCommand* c = window != nullptr ? window->FindWindowCommand(command) : nullptr;
  return c != nullptr ? c->GetLongValue() : 0;
}

void CQR_BuilderView::GetCommandText(SInt32 command, VString& out) {
  // Emptied first, so a command missing from the table yields an empty text rather than what the
  // caller had in it.
  out.SetEmpty(false);
  VCommand* c = window != nullptr ? window->FindWindowCommand(command) : nullptr;
  if (c != nullptr) c->GetValueText(out);
}

bool CQR_BuilderView::IsCommandAvailable(SInt32 command) {
  VCommand* c = window != nullptr ? window->FindWindowCommand(command) : nullptr;
  return c != nullptr && c->IsEnabled();
}

// ---- the document commands

void CQR_BuilderView::SetOutputKind(SInt32 command) {
  CQR_Document* document = GetDocument();
  if (document == nullptr || CurrentQROutputHooks().makeOutput == nullptr) return;
  if (command == kQRCmdOutputSpreadsheet && !IsSpreadsheetPlugInAvailable()) return;
  std::unique_ptr<CQR_Output> output = CurrentQROutputHooks().makeOutput(document, command);
  // A refused output leaves the document with its previous one, neither replaced nor marked as
  // changed.
  if (output == nullptr) return;
  if (command == kQRCmdOutputHTML) output->SetTemplate(CUniString());
  document->SetOutput(std::move(output));
  document->MarkChanged();
  if (window != nullptr) window->DocumentCommandsChanged();
}

// Returns false when there is no document, when the output lacks what the command needs, or when
// the number is unknown here, and these exits skip UpdateCommands. Derived views handle their own
// commands first and pass the rest down.
bool CQR_BuilderView::DoCommand(SInt32 command, intptr_t /*param*/) {
  CQR_Document* document = GetDocument();
  if (document == nullptr) return false;
  switch (command) {
    case kQRCmdNew:
      EndCellEditing();
      document->Reset();
      document->documentFile.reset();
      selection.Clear();
      Invalidate(kInvalPending);
      break;
    case kQRCmdOpen: {
      EndCellEditing();
      VStr<1> none;
      document->LoadFile(none);
      selection.Clear();
      Invalidate(kInvalPending);
      break;
    }
    case kQRCmdSave: document->SaveFile(); break;
    case kQRCmdSaveAs: document->SaveAs(); break;
    case kQRCmdRevert:
      EndCellEditing();
      document->Revert();
      selection.Clear();
      Invalidate(kInvalPending);
      break;
    case kQRCmdHeadersFooters:
      if (document->output == nullptr || !document->output->HasHeadersFooters()) return false;
      CQR_DialHeadersFooters::Edit(this, document);
      SetOKVariable();
      Invalidate(kInvalPending);
      break;
    case kQRCmdOutputSettings:
      if (document->output == nullptr || !document->output->HasOptionsDialog()) return false;
      // OK is set before it is tested: an accepted dialog gives 1 and marks the document changed,
      // a cancelled one gives 0 and leaves the modified state alone.
      ProcessOKValue() = document->output->RunOptionsDialog() ? 1 : 0;
      if (ProcessOKValue() != 0) document->MarkChanged();
      SetOKVariable();
      break;
    case kQRCmdPreview:
      // Editing ends before the output is examined, so even a preview that is then refused closes
      // the cell editor.
      EndCellEditing();
      if (document->output == nullptr || document->output->GetKind() != kQROutputPrinter)
        return false;
      document->ComputeToPreview();
      break;
    case kQRCmdRun: document->Compute(); break;
    default:
      if (command >= kQRCmdOutputPrinter && command <= kQRCmdOutputHTML) {
        SetOutputKind(command);
        break;
      }
      return false;
  }
  UpdateCommands();
  return true;
}

void CQR_BuilderView::UpdateCommands() {
  CQR_Document* document = GetDocument();
  if (window == nullptr || document == nullptr) return;
  // The index counts from 0 while the commands count from 2050, so index 3 marks command 2053.
  for (SInt32 i = 0; i <= kQRCmdToolBarLast - kQRCmdToolBarFirst; ++i)
    SetCommandMark(kQRCmdToolBarFirst + i, window->IsToolBarShown(i));
  CQR_Output* output = document->output.get();
  const bool canCompute = document->CanCompute();
  SetCommandState(kQRCmdNew, true);
  SetCommandState(kQRCmdOpen, true);
  SetCommandState(kQRCmdSave, document->modified != 0);
  SetCommandState(kQRCmdSaveAs, true);
  // The tests run left to right: the file pointer is checked before CheckExists is called on it,
  // and the disk is not consulted for an unmodified document.
  SetCommandState(kQRCmdRevert, document->modified != 0 && document->documentFile != nullptr &&
                                    document->documentFile->CheckExists());
  SetCommandState(kQRCmdHeadersFooters, output != nullptr && output->HasHeadersFooters());
  SetCommandState(kQRCmdOutputSettings, output != nullptr && output->HasOptionsDialog());
  SetCommandState(kQRCmdPreview,
                  output != nullptr && output->GetKind() == kQROutputPrinter && canCompute);
  SetCommandState(kQRCmdRun, canCompute);
  // The kind is compared directly with the output command numbers, so a kind of 2502 marks that
  // command alone. Without an output it is 0, which matches none of them.
  const SInt32 kind = output != nullptr ? output->GetKind() : 0;
  for (SInt32 c = kQRCmdOutputPrinter; c <= kQRCmdOutputHTML; ++c)
    SetCommandEnabledAndMark(c, c != kQRCmdOutputSpreadsheet || IsSpreadsheetPlugInAvailable(),
                             c == kind);
}

}  // namespace quickreport
