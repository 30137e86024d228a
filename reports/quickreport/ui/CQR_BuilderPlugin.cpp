/*
 * Runs a quick report editor inside a plug-in area: one document, a list view and a cross-table
 * view over it, and the tool bars and status bar around them. Built with a setup record it gets
 * scrollers, bars and shortcuts; built without one it keeps bare views and refuses the tool bar
 * commands. The document's reportKind decides which view is current. Messages enter through
 * HandleMessage, which drops disabled commands, keeps the tool bar toggles here and passes other
 * commands to the current view. The flags in toolBarShown and statusBarShown hold the wanted state
 * of the bars, and commandEnabled the state of the commands.
 */
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"

#include <algorithm>
#include <string>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VHandleStream.h"
#include "framework/ui/controls/bars/VStatusBar.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VViewScroller.h"
#include "language/core/MethodLookup.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "reports/quickreport/ui/CQR_BuilderListView.h"
#include "reports/quickreport/ui/CQR_BuilderXView.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

// The language's symbols a callback call is written with: 'STR#' 104
// items 7 (the opening parenthesis), 1 (the parameter separator) and 8
// (the closing one).
constexpr SInt16 kQRLanguageSymbolsList = 104;

// The component's edit commands share one value object; the tool bar
// commands 30 to 33 (the bars dialog and its kin) start enabled.
constexpr SInt32 kQRSharedValueFirst = 1;
constexpr SInt32 kQRSharedValueLast = 6;
constexpr SInt32 kQRBarCommandsFirst = 30;
constexpr SInt32 kQRBarCommandsLast = 33;
// The framework message the list view sends itself once the window is
// built, so that it lays itself out in its scroller.
constexpr SInt32 kQRFrameMsgBuilt = -1994;

// A null document counts as a list report, so GetCurrentView falls back to the list view.
bool IsCrossDocument(const CQR_Document* document) {
  return document != nullptr && document->reportKind == kQRCrossTable;
}

// GetIndString counts the items of a string list from 1, so index is the item number itself.
VStr<255> LanguageSymbol(SInt16 index) {
  Str255 item = {0};
  GetIndString(item, kQRLanguageSymbolsList, index);
  VStr<255> out;
  out.FromPStringInCharSet(item, kCharSetMacRoman);
  return out;
}

// VString positions run from 1 to GetLength() inclusive, hence the loop bounds.
void AppendText(VString& out, const VString& part) {
  for (SInt32 i = 1; i <= part.GetLength(); ++i) out.AppendUniChar(part.GetUniChar(i));
}

// The Pascal string carries its length in bytes[0], so the text starts one byte later and needs no
// terminator.
std::string CallbackLogText(const VString& text) {
  Str255 bytes = {0};
  text.ToPString(bytes, 255, kCharSetMacRoman);
  return platform::LogTextFromStructure(
      std::string_view(reinterpret_cast<const char*>(bytes + 1), bytes[0]));
}

}  // namespace

CQR_BuilderPlugin::CQR_BuilderPlugin(const VString& name, AreaSetupRecord* setup)
    : VPlugIn(nullptr, name, setup) {
  // The package's next* fields are one-shot parameters for the editor about to be created. They
  // are copied and then cleared, so that an editor created later does not inherit this one's
  // table, document or owner dialog.
  CQuickReportPackage& package = GetQuickReportPackage();
  const SInt16 announcedTable = package.nextTable;
  Handle announcedDocument = package.nextDocument;
  owningDialog = package.nextOwnerDialog;
  package.nextTable = -1;
  package.nextDocument = nullptr;
  package.nextOwnerDialog = nullptr;
  SetActive(true);

  dragProperties.RemoveAllFlavors();
  VStr<31> flavor;
  flavor.FromCString(kQRDragFlavor, kCharSetMacRoman);
  dragProperties.AddFlavor(0, 1, flavor);

  // Must come before the build calls below: BuildWithoutDock switches the tool bar commands off,
  // and a later fill would switch them on again.
  commandEnabled.fill(1);
  noDock = setup == nullptr ? 1 : 0;
  // The component's own table number is 0 for a designated -1: the report
  // has no table 0 and takes the first.
  SInt16 table = 1;
  const SInt16 windowTable = table;
  // An announced table counts only when positive: 5 stays 5, while 0 or the cleared value -1 gives
  // table 1.
  document =
      std::make_unique<CQR_Document>(this, announcedTable > 0 ? announcedTable : windowTable);
  document->SetMeasure(ReportPainterMeasure());
  if (announcedDocument != nullptr) {
    VHandleStream stream(&announcedDocument);
    // Load answers nonzero on failure. The document is then reset, so the editor opens on a reset
    // report instead of a partly read one.
    if (document->Load(stream) != 0) document->Reset();
  }

  // The list holds CQR_ReportArea pointers, so this is cast before it is compared. The destructor
  // removes the entry with the same cast; an entry left behind would dangle.
  if (std::find(package.openEditors.begin(), package.openEditors.end(),
                static_cast<const CQR_ReportArea*>(this)) == package.openEditors.end())
    package.openEditors.push_back(this);

  // The document has to exist by now, since BuildWithDock ends by reading its reportKind to choose
  // the view.
  if (noDock != 0)
    BuildWithoutDock();
  else
    BuildWithDock();
}

// Without a dock the views were created with no parent frame, so they are deleted here. Views
// created under a scroller are left alone.
CQR_BuilderPlugin::~CQR_BuilderPlugin() {
  if (noDock != 0) {
    delete listView;
    delete crossView;
  }
  // Cleared before the document goes, so that GetCurrentView answers null if anything asks for a
  // view while the document is being destroyed.
  listView = nullptr;
  crossView = nullptr;
  CQuickReportPackage& package = GetQuickReportPackage();
  auto& open = package.openEditors;
  open.erase(std::remove(open.begin(), open.end(), static_cast<const CQR_ReportArea*>(this)),
             open.end());
  if (package.currentEditor == this) package.currentEditor = nullptr;
  document.reset();
  // Still null when there is no dock or none of the sharing commands was found; delete accepts
  // that.
  delete sharedEditValue;
}

// Answers null for a null area and for an area of another class, so callers must test the result.
CQR_BuilderPlugin* CQR_BuilderPlugin::FromArea(const CQR_ReportArea* area) {
  return dynamic_cast<CQR_BuilderPlugin*>(const_cast<CQR_ReportArea*>(area));
}

// Creates both views without scrollers or bars. The tool bar commands are switched off, which
// makes HandleMessage drop them before they reach a toggle.
void CQR_BuilderPlugin::BuildWithoutDock() {
  if (VResourceFile* app = Framework().resFile) LoadCommands(app, kQRBuilderCommandsId);
  listView = new CQR_BuilderListView(nullptr, this);
  crossView = new CQR_BuilderXView(nullptr, this);
  for (SInt32 c = kQRCmdToolBarFirst; c <= kQRCmdToolBarLast; ++c)
    SetCommandEnabled(c, false, false);
}

// The order matters: commands are loaded before they are looked up, the dock is built from its
// resource before its tool bars are searched for, and both scrollers exist before the one for the
// document's kind is shown.
void CQR_BuilderPlugin::BuildWithDock() {
  VResourceFile* app = Framework().resFile;
  if (app != nullptr) {
    LoadCommands(app, kQRBuilderCommandsId);
    LoadShortcuts(app, kQRBuilderShortcutsId);
  }
  for (SInt32 c = kQRSharedValueFirst; c <= kQRSharedValueLast; ++c) {
    VCommand* command = FindCommand(c);
    if (command == nullptr) continue;
    // Created on the first command found and then given to the others, so that they all read and
    // write the same value.
    if (sharedEditValue == nullptr) sharedEditValue = new VStr<4>();
    command->SetValue(nullptr, static_cast<VValue*>(sharedEditValue), false, 0);
  }
  for (SInt32 c = kQRBarCommandsFirst; c <= kQRBarCommandsLast; ++c)
    SetCommandEnabled(c, true, false);

  listScroller = new VViewScroller(this, true, true, false);
  listView = new CQR_BuilderListView(listScroller, this);
  listScroller->SetScrolledView(listView, false);
  crossScroller = new VViewScroller(this, true, true, false);
  crossView = new CQR_BuilderXView(crossScroller, this);
  crossScroller->SetScrolledView(crossView, false);
  crossScroller->SetVisible(false);
  // The list starts as the main view with the cross-table scroller hidden. For a cross table, the
  // ShowQuickReportEditorForKind call below swaps the two.
  SetMainView(listScroller);

  if (app != nullptr) {
    // ReleasePainter pairs with a successful GetPainter, so it stays inside this test.
    if (VPainter* own = GetPainter()) {
      BuildFromResource(own, app, kQRBuilderDockId);
      ReleasePainter();
    }
  }
  statusBarShown = 1;
  // An entry can be null if the bar is not found; code that uses toolBars tests for that.
  for (size_t i = 0; i < kQRToolBarIds.size(); ++i) toolBars[i] = FindToolBar(kQRToolBarIds[i]);

  // The command's target is a one-entry list whose text is item 1 of the string list
  // kQRBuilderValuesList.
  if (VCommand* altColor = FindCommand(kQRCmdAltBackColor)) {
    Str255 item = {0};
    GetIndString(item, kQRBuilderValuesList, 1);
    VStr<255> text;
    text.FromPStringInCharSet(item, kCharSetMacRoman);
    auto* values = new VArrayString(0);
    values->AppendStringObject(new VStr<255>(text), false);
    altColor->SetTarget(values, false);
  }

  // The flags must be set before UpdateToolBarMarks at the end copies them into the commands.
  toolBarShown.fill(1);
  statusBarShown = 1;
  contextualMenusOn = 1;
  listView->HandleMessage(listView, kQRFrameMsgBuilt, 0);
  ShowQuickReportEditorForKind(document->reportKind);
  UpdateToolBarMarks();
}

CQR_BuilderView* CQR_BuilderPlugin::GetCurrentView() const {
  if (IsCrossDocument(document.get())) return crossView;
  return listView;
}

// An index outside the array gives null, as a missing bar does, so one test covers both cases.
VToolBar* CQR_BuilderPlugin::GetToolBar(SInt32 index) const {
  return index >= 0 && index < SInt32(toolBars.size()) ? toolBars[size_t(index)] : nullptr;
}

// Reads the wanted state, not the bar itself; GetQuickReportElementShown asks the bar whether it
// is visible.
bool CQR_BuilderPlugin::IsToolBarFlagSet(SInt32 index) const {
  return index >= 0 && index < SInt32(toolBarShown.size()) && toolBarShown[size_t(index)] != 0;
}

bool CQR_BuilderPlugin::IsToolBarShown(SInt32 index) const { return IsToolBarFlagSet(index); }

// ---- Showing.

void CQR_BuilderPlugin::SetVisible(bool visible) {
  // The previous value is kept and put back at the end, rather than writing 0, so that a call made
  // while the document is already loading does not end that state early.
  const UInt8 wasLoading = document != nullptr ? document->loading : 0;
  if (document != nullptr) document->loading = 1;
  VPlugIn::SetVisible(visible);
  if (visible && noDock == 0) {
    const bool cross = IsCrossDocument(document.get());
    // The base call can change the visibility of the child frames, so what should stay hidden is
    // hidden again afterwards: the scroller of the other report kind, the tool bars whose flag is
    // 0 and, likewise, the status bar.
    if (VViewScroller* other = cross ? listScroller : crossScroller) other->SetVisible(false);
    for (size_t i = 0; i < toolBars.size(); ++i)
      if (toolBars[i] != nullptr && toolBarShown[i] == 0) toolBars[i]->SetVisible(false);
    if (statusBarShown == 0 && GetStatusBar() != nullptr) GetStatusBar()->SetVisible(false);
  }
  if (document != nullptr) document->loading = wasLoading;
}

// Does nothing without a dock, where there are no scrollers to swap. ReplaceDocument depends on
// this call when the new document is of another kind.
void CQR_BuilderPlugin::ShowQuickReportEditorForKind(SInt32 kind) {
  if (noDock != 0 || listScroller == nullptr || crossScroller == nullptr) return;
  VViewScroller* shown = kind == kQRCrossTable ? crossScroller : listScroller;
  VViewScroller* hidden = kind == kQRCrossTable ? listScroller : crossScroller;
  // The swap runs if the wanted scroller is hidden or the other one still shows. When both are
  // already right, only the repaint request at the end is made.
  if (!shown->GetOwnVisible() || hidden->GetOwnVisible()) {
    // The incoming scroller takes the position and size of the outgoing one before it is shown, so
    // it appears in the same place.
    shown->MoveTo(hidden->GetLeft(), hidden->GetTop(), false);
    shown->ResizeTo(hidden->GetWidth(), hidden->GetHeight(), false);
    hidden->SetVisible(false);
    shown->SetVisible(true);
    if (kind == kQRCrossTable)
      crossView->EndCellEditing();
    else
      listView->EndCellEditing();
    // The main view is replaced without being deleted: both scrollers
    // stay the window's children.
    mainView = shown;
    // Works on mainView, so it must follow the assignment.
    PlaceMainView();
  }
  Invalidate(kInvalPending);
}

// ---- Commands.

void CQR_BuilderPlugin::SetCommandEnabled(SInt32 command, bool enabled, bool redraw) {
  // Two records are kept: the VCommand for what the user sees and commandEnabled for what
  // HandleMessage tests. The table is updated even when no such command is found, and a number
  // outside the table changes the VCommand alone.
  if (VCommand* c = FindCommand(command)) c->SetEnabled(enabled, redraw ? 1 : 0);
  if (command >= 0 && command < kQRCommandTableSize)
    commandEnabled[size_t(command)] = enabled ? 1 : 0;
}

// A number outside the table reads as disabled.
bool CQR_BuilderPlugin::IsCommandEnabled(SInt32 command) const {
  return command >= 0 && command < kQRCommandTableSize && commandEnabled[size_t(command)] != 0;
}

void CQR_BuilderPlugin::UpdateToolBarMarks() {
  // Flag i belongs to command kQRCmdToolBarFirst + i; the flags and the command numbers must keep
  // the same order.
  for (SInt32 i = 0; i < SInt32(toolBarShown.size()); ++i)
    if (VCommand* c = FindCommand(kQRCmdToolBarFirst + i))
      c->SetLongValue(nullptr, toolBarShown[size_t(i)] != 0 ? 1 : 0, 1);
}

// Callers store the new flag first; this carries it to the bar and to the command's mark. A
// non-null bar also proves that the index is in range. Layout runs because showing or hiding a bar
// changes the room left for the view.
void CQR_BuilderPlugin::ApplyToolBarFlag(SInt32 index) {
  VToolBar* bar = GetToolBar(index);
  if (bar != nullptr) {
    bar->SetVisible(toolBarShown[size_t(index)] != 0);
    Layout();
  }
  UpdateToolBarMarks();
}

// Does not test commandEnabled or run the callback hook; for tool bar commands HandleMessage does
// both before calling here. The result tells whether the command was taken.
bool CQR_BuilderPlugin::DoCommand(SInt32 command) {
  if (command < 1 || command > 9999) return false;
  if (command >= kQRCmdToolBarFirst && command <= kQRCmdToolBarLast) {
    if (noDock != 0) return false;
    const SInt32 index = command - kQRCmdToolBarFirst;
    // A toggle: command kQRCmdToolBarFirst + 2 turns toolBarShown[2] from 1 to 0, and the next
    // such command turns it back to 1.
    toolBarShown[size_t(index)] = toolBarShown[size_t(index)] != 0 ? 0 : 1;
    ApplyToolBarFlag(index);
    return true;
  }
  CQR_BuilderView* view = GetCurrentView();
  return view != nullptr && view->DoCommand(command, 0);
}

// The first bar answers to two ids, kQRToolBarMainCloseId and its own entry in kQRToolBarIds. An
// unknown id gives -1.
SInt32 CQR_BuilderPlugin::ToolBarIndexOfCloseId(intptr_t id) {
  if (id == kQRToolBarMainCloseId) return 0;
  for (size_t i = 0; i < kQRToolBarIds.size(); ++i)
    if (id == kQRToolBarIds[i]) return SInt32(i);
  return -1;
}

SInt32 CQR_BuilderPlugin::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // Tested before the general command range: the chosen format's text is copied into the
  // kQRCmdSetFormat command, and the message is sent again under that number. The enabled flag of
  // the chosen format command itself is therefore not consulted here.
  if (message >= kQRCmdFormatFirst && message <= kQRCmdFormatLast) {
    VCommand* format = FindCommand(message);
    VCommand* setFormat = FindCommand(kQRCmdSetFormat);
    if (format != nullptr && setFormat != nullptr) {
      VStr<255> text;
      format->GetValueText(text);
      setFormat->SetStringValue(nullptr, text, 0);
    }
    return HandleMessage(sender, kQRCmdSetFormat, param);
  }
  if (message >= 1 && message < kQRCommandTableSize) {
    // A command the report commands switched off is dropped whoever sent
    // it: a menu, a tool bar button or a shortcut.
    if (!IsCommandEnabled(message)) return 0;
    if (message >= kQRCmdToolBarFirst && message <= kQRCmdToolBarLast) {
      if (noDock != 0) return 0;
      // When the hook takes the command the bar is not toggled, but the message still counts as
      // handled.
      if (!RunCallbackHook(message)) DoCommand(message);
      return 1;
    }
    CQR_BuilderView* view = GetCurrentView();
    return view != nullptr ? view->HandleMessage(sender, message, param) : 0;
  }
  // A tool bar reports its own closing by id. Only the flag and the mark are brought up to date;
  // an id that matches no bar goes on to the base class.
  if (message == kPlugInMsgDoCommand) {
    const SInt32 index = ToolBarIndexOfCloseId(param);
    if (index >= 0) {
      toolBarShown[size_t(index)] = 0;
      UpdateToolBarMarks();
      return 1;
    }
  }
  return VPlugIn::HandleMessage(sender, message, param);
}

// ---- The callback hook.

void CQR_BuilderPlugin::SetCallbackMethodName(const VString& name) {
  // A longer name is cut to kQRWindowCallbackNameLength characters. An empty name leaves the
  // window without its own callback, and RunCallbackHook then uses the package's.
  const SInt32 kept = std::min<SInt32>(name.GetLength(), kQRWindowCallbackNameLength);
  callbackMethodName.Clear();
  for (SInt32 i = 1; i <= kept; ++i) callbackMethodName.AppendUniChar(name.GetUniChar(i));
}

// True means that the command has been handed over and the caller must not run it; false means
// that it should run as usual. The window's own name takes precedence over the package's.
bool CQR_BuilderPlugin::RunCallbackHook(SInt32 command) {
  CQuickReportPackage& package = GetQuickReportPackage();
  if (callbackMethodName.GetLength() == 0 && package.callbackMethodName.GetLength() == 0)
    return false;
  // The one-character form is recognised in the window's own name, not in the package's. It calls
  // nothing: the command is stored in the package as pending.
  if (callbackMethodName.GetLength() == 1 &&
      callbackMethodName.GetUniChar(1) == kQRCallbackToForm) {
    package.pendingAreaCommand = command;
    package.pendingAreaAction = kQRPendingAreaActionCommand;
    return true;
  }
  const VString& method = callbackMethodName.GetLength() > 0
                              ? static_cast<const VString&>(callbackMethodName)
                              : static_cast<const VString&>(package.callbackMethodName);
  // Only a method of the structure is called: the name never becomes
  // anything but a call, and a name that names none is ignored once per
  // command with a line in the log, the command then running as without
  // a hook.
  Str255 pname = {0};
  method.ToPString(pname, 255, kCharSetMacRoman);
  language::ProjectMethodListState& methods = language::ProjectMethodList();
  if (language::FindMethodByName(methods.table, methods.count, pname, true) == 0) {
    platform::Log(platform::LogLevel::kWarning, "Quick report: the callback method \"" +
                                                    CallbackLogText(method) +
                                                    "\" is not a method of the database; command " +
                                                    std::to_string(command) + " runs without it");
    return false;
  }
  // Builds the source text of a call with two parameters, the area reference and the command
  // number. With a method named Hook, area 3, command 30 and the symbols ( ; and ) it reads
  // Hook(3;30).
  VStr<255> call;
  AppendText(call, method);
  AppendText(call, LanguageSymbol(7));
  VStr<31> number;
  number.FromLong(GetAreaReference());
  AppendText(call, number);
  AppendText(call, LanguageSymbol(1));
  number.FromLong(command);
  AppendText(call, number);
  AppendText(call, LanguageSymbol(8));
  // The value returned by the evaluated call is not used, so it is deleted at once; deleting null
  // does nothing.
  if (Framework().engine != nullptr) delete Framework().engine->EvaluateText(call);
  return true;
}

// ---- Drags.

CQR_BuilderView* CQR_BuilderPlugin::ViewUnder(const VPoint& point, VPoint* viewPoint) {
  // A hit on a scroller counts as a hit on the view inside it.
  VFrame* frame = FindClickableFrameAt(point, false);
  CQR_BuilderView* view = nullptr;
  if (frame == listView || frame == listScroller)
    view = listView;
  else if (frame == crossView || frame == crossScroller)
    view = crossView;
  if (view == nullptr || !view->IsVisible()) return nullptr;
  // Turns a window point into a point of the view's scrolled content. With a window origin of 10,
  // a view origin of 60 and a scroll of 200, x = 80 becomes 80 + 10 - 60 + 200 = 230. On a null
  // result viewPoint is left untouched.
  SInt32 h = 0, v = 0, vh = 0, vv = 0;
  GetOrigin(&h, &v);
  view->GetOrigin(&vh, &vv);
  *viewPoint = VPoint(point.GetX() + h - vh + view->GetScrollH(),
                      point.GetY() + v - vv + view->GetScrollV());
  return view;
}

void CQR_BuilderPlugin::DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase,
                                         VPainter* painter, void* data) {
  VPoint local;
  if (CQR_BuilderView* view = ViewUnder(point, &local))
    view->DrawDragFeedback(dragger, local, phase, painter, data);
}

// The view found at the drag's grab point decides; where there is no visible view the drag is
// refused.
bool CQR_BuilderPlugin::CanAcceptDrag(VDragger* drag, void* data) {
  VPoint grab;
  if (drag != nullptr) drag->GetGrabPoint(grab);
  VPoint local;
  CQR_BuilderView* view = ViewUnder(grab, &local);
  return view != nullptr && view->CanAcceptDrag(drag, data);
}

void CQR_BuilderPlugin::ReceiveDrop(VDragger*, const VPoint&, void*) {}

// Points to a member, so the caller must not delete it, and it lasts only as long as the editor.
VDragDropProperties* CQR_BuilderPlugin::GetDragDropProperties() { return &dragProperties; }

// ---- Elements.

void CQR_BuilderPlugin::SetQuickReportElementShown(SInt32 element, bool shown) {
  if (noDock != 0) return;
  if (element == kQRElementContextualMenus) {
    contextualMenusOn = shown ? 1 : 0;
    return;
  }
  if (element == kQRElementStatusBar) {
    // Stored even when there is no status bar; SetVisible reads the flag again each time the
    // docked window is shown.
    statusBarShown = shown ? 1 : 0;
    if (GetStatusBar() != nullptr) GetStatusBar()->SetVisible(shown);
    Layout();
    return;
  }
  if (element >= kQRElementFirstToolBar && element <= kQRElementLastToolBar) {
    const SInt32 index = element - kQRElementFirstToolBar;
    toolBarShown[size_t(index)] = shown ? 1 : 0;
    ApplyToolBarFlag(index);
  }
}

// The contextual menus are answered from their flag, the bars from their actual visibility. A
// missing bar gives 0 and an unknown element -1.
SInt32 CQR_BuilderPlugin::GetQuickReportElementShown(SInt32 element) const {
  if (element == kQRElementContextualMenus) return contextualMenusOn;
  if (element == kQRElementStatusBar)
    return GetStatusBar() != nullptr && GetStatusBar()->IsVisible() ? 1 : 0;
  if (element >= kQRElementFirstToolBar && element <= kQRElementLastToolBar) {
    const VToolBar* bar = GetToolBar(element - kQRElementFirstToolBar);
    return bar != nullptr && bar->IsVisible() ? 1 : 0;
  }
  return -1;
}

// ---- The document.

void CQR_BuilderPlugin::ReplaceDocument(std::unique_ptr<CQR_Document> replacement) {
  // A null replacement leaves the current document in place, so the editor is not left without
  // one.
  if (replacement == nullptr) return;
  // An edit open over the old document must not store into it.
  if (listView != nullptr) listView->EndCellEditing();
  if (crossView != nullptr) crossView->EndCellEditing();
  // The assignment destroys the old document, so pointers to it obtained earlier are invalid from
  // here on.
  document = std::move(replacement);
  document->owner = this;
  // A measure the replacement already has is kept.
  if (document->measure == nullptr) document->SetMeasure(ReportPainterMeasure());
  ShowQuickReportEditorForKind(document->reportKind);
}

// Repaints the current view alone; the other one is invalidated by ShowQuickReportEditorForKind
// when it is brought up in a docked window.
void CQR_BuilderPlugin::DocumentChanged(const CQR_Document&) {
  if (CQR_BuilderView* view = GetCurrentView()) view->Invalidate(kInvalPending);
}

void CQR_BuilderPlugin::ShowEditorForKind(SInt32 kind) { ShowQuickReportEditorForKind(kind); }

// ---- What the views ask.

VCommand* CQR_BuilderPlugin::FindWindowCommand(SInt32 command) { return FindCommand(command); }

VCommand* CQR_BuilderPlugin::AddWindowCommand(SInt32 command, const VString& name) {
  return SetCommand(command, name);
}

void CQR_BuilderPlugin::RemoveWindowCommand(SInt32 command) { RemoveCommand(command); }

VResourceFile* CQR_BuilderPlugin::GetMenuFile() { return nullptr; }

SInt32 CQR_BuilderPlugin::GetAreaReference() const { return areaReference; }

// Brings the tool bar marks in line with their flags, then lets the current view update its own
// commands.
void CQR_BuilderPlugin::DocumentCommandsChanged() {
  UpdateToolBarMarks();
  if (CQR_BuilderView* view = GetCurrentView()) view->UpdateCommands();
}

}  // namespace quickreport
