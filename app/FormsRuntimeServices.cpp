#include "app/FormsRuntimeServices.h"

#include <algorithm>
#include <cstring>

#include "app/HierarchicalListServices.h"
#include "app/ListBoxFormObjects.h"
#include "app/PictureButtonServices.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/structure/StructureUpgrade.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/ui/AlertForms.h"
#include "forms/entry/ui/CallExternalArea.h"
#include "forms/entry/ui/ControlTextEntry.h"
#include "forms/entry/ui/FocusSpelling.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "forms/entry/ui/FormDialogRegistry.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormSaveEvent.h"
#include "forms/entry/ui/FormWindowCommands.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/HListLayout.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/RunningFormRequests.h"
#include "forms/entry/ui/TableFormDialogLoop.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/entry/ui/VFormObject_Array.h"
#include "forms/entry/ui/VFormObject_ComboBox.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VFormObject_List.h"
#include "forms/entry/ui/VFormObject_Plugin.h"
#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/layout/ui/WirelessBitmaps.h"
#include "forms/listbox/form/ui/ListBoxLanguage.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/runtime/FormObjectTextStyle.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/PictureGifConversion.h"
#include "forms/runtime/ui/FormObjectBestSize.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormObjectWalk.h"
#include "forms/runtime/ui/FormSizing.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/PStrings.h"
#include "framework/system/PictureGifHooks.h"
#include "framework/system/VPointer.h"
#include "framework/ui/PopUpMenus.h"
#include "framework/ui/ToolboxHelpers.h"
#include "language/commands/AdminCommands.h"
#include "language/commands/FormChoiceHooks.h"
#include "language/commands/FormObjectCommands.h"
#include "language/commands/WirelessBitmapHooks.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/commands/ui/WindowCommands.h"
#include "language/commands/ui/WindowManagementCommands.h"
#include "language/core/InlineCommands.h"
#include "language/core/MethodCalls.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/core/VariableAccess.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/draw/QuickDraw.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/DebugLog.h"
#include "server/web/forms/ui/WebFormLoops.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/AppWindows.h"

namespace app {

namespace {

void PaletteColor(SInt16 foreground, SInt16 background, SInt32* foregroundOut,
                  SInt32* backgroundOut) {
  PackedColor fore{}, back{};
  GetPaletteColor(foreground, background, &fore, &back);
  *foregroundOut = SInt32(fore);
  *backgroundOut = SInt32(back);
}

// A form passes the commands' check only when it loads whole, inherited
// forms merged. The form query asks a context of the table about it, as a
// window showing the form would.
bool FormLoads(SInt16 table, SInt16 formId, bool* usesRightToLeft) {
  if (usesRightToLeft == nullptr) {
    (void)forms::LoadFormResource(formId, nullptr, true);
    Handle form = forms::LastLoadedForm();
    if (form == nullptr) return false;
    forms::DisposeObjectList(form);
    return true;
  }
  *usesRightToLeft = false;
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return false;
  language::TableFormRef ref;
  ref.formId = formId;
  forms::VFormContext context(tables.Structure(table), false);
  (void)context.LoadForm(&ref, false);
  if (!context.HasForm()) return false;
  *usesRightToLeft = context.UsesRightToLeft();
  return true;
}

// What the window commands (674, 675) know of a table's form: it loads
// into a context of the table as a window would show it; the sizes are the
// form's own rules over its pages.
bool LoadFormWindowInfo(SInt16 table, ConstStr255Param name,
                        language::commands::FormWindowInfo* info) {
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return false;
  TableStructure* structure = tables.Structure(table);
  const SInt16 position = language::FindFormByName(structure, name);
  if (position <= 0) return false;
  const std::vector<UInt8>& list = structure->formList;
  const UInt8* entry = language::FormListEntryAt(list.data(), SInt32(list.size()), position);
  if (entry == nullptr) return false;
  language::TableFormRef ref;
  ref.formId = language::FormEntryId(entry);
  ref.name[0] = std::min<UInt8>(name[0], 31);
  std::memcpy(ref.name + 1, name + 1, ref.name[0]);
  forms::VFormContext context(structure, false);
  (void)context.LoadForm(&ref, false);
  if (!context.HasForm()) return false;
  info->formId = context.formId;
  info->pages = forms::FormRecord::pageCount::Get(context.form);
  SInt32 width = 0, height = 0;
  context.GetLargestPageSize(&width, &height);
  info->pageWidth = SInt16(std::clamp<SInt32>(width, 0, 32767));
  info->pageHeight = SInt16(std::clamp<SInt32>(height, 0, 32767));
  forms::ComputeFormWindowSize(context.form, context.pageObjects, &info->windowWidth,
                               &info->windowHeight);
  SInt16 minimum = 0, maximum = 0;
  info->fixedWidth = !forms::GetFormHorizontalSizing(&context, &minimum, &maximum);
  info->fixedHeight = !forms::GetFormVerticalSizing(&context, &minimum, &maximum);
  return true;
}

// The forms hand their contexts and objects to the method calls and the
// debug log as VObject pointers (forms/runtime/ui/FormEvents.cpp).
forms::VFormContext* AsContext(void* subject) {
  return dynamic_cast<forms::VFormContext*>(static_cast<VObject*>(subject));
}
forms::VFormObject* AsObject(void* subject) {
  return dynamic_cast<forms::VFormObject*>(static_cast<VObject*>(subject));
}
// The context a method's object runs in: an object's form, or the form
// itself for its form method and trigger.
forms::VFormContext* ContextOf(void* subject) {
  if (forms::VFormObject* object = AsObject(subject)) return object->GetContext();
  return AsContext(subject);
}

void* TargetFormContext(void* subject) { return static_cast<VObject*>(ContextOf(subject)); }

void FormObjectContext(void* subject, TableStructure** table, void** formContext,
                       SInt16* tableNumber) {
  forms::VFormContext* context = ContextOf(subject);
  *table = context != nullptr ? context->table : nullptr;
  *formContext = context != nullptr ? static_cast<VObject*>(context) : nullptr;
  *tableNumber = *table != nullptr && (*table)->TableNumber() > 0 ? (*table)->TableNumber() : 1;
}

void FormDescription(void* subject, SInt16* table, Str255 name) {
  forms::VFormContext* context = AsContext(subject);
  *table = context != nullptr && context->table != nullptr && context->tableContext != nullptr
               ? context->table->TableNumber()
               : 1;
  name[0] = 0;
  if (context != nullptr && context->form != nullptr) CopyPString(context->formName, name, 255);
}

bool ObjectName(void* subject, Str255 name) {
  forms::VFormObject* object = AsObject(subject);
  name[0] = 0;
  if (object == nullptr || object->GetObjectRecord() == nullptr) return false;
  forms::FormObjectRecord::name::Get(object->GetObjectRecord(), name);
  return true;
}

// A form context as a variable provider names the table of each scope; it
// holds no variable of its own, so its tables answer every read.
VQ7Variables* ProviderTable(VariableProvider* provider, UInt8 scope) {
  forms::VFormContext* context = AsContext(provider);
  return context != nullptr ? context->GetVariableTable(scope) : nullptr;
}
bool ProviderGet(VariableProvider*, UInt8, ConstStr255Param, LangValue*, UInt8*, UInt8*, UInt32*) {
  return false;
}

bool FormObjectIdentity(const void* subject, Str255 name, SInt16* sourceKind, SInt16* table,
                        SInt16* field) {
  forms::VFormObject* object = AsObject(const_cast<void*>(subject));
  name[0] = 0;
  *sourceKind = *table = *field = 0;
  if (object == nullptr || object->GetObjectRecord() == nullptr) return false;
  forms::FormObjectRecord::name::Get(object->GetObjectRecord(), name);
  PointerRecord source;
  object->GetDataSource(source);
  *sourceKind = VPointer(source).GetPointerKind();
  if (*sourceKind == kPointerToField) {
    // The unnamed pointer record's host-order field and table words.
    std::memcpy(field, source.bytes + 2, sizeof *field);
    std::memcpy(table, source.bytes + 4, sizeof *table);
  }
  return true;
}

// An object's pop-up menu: in the window of the frame that shows its form
// (up the subform chain), in the font its record draws its text in.
WindowRef PopUpObjectWindow(void* subject) {
  forms::VFormObject* object = AsObject(subject);
  forms::VFormContext* context = object != nullptr ? object->GetContext() : nullptr;
  forms::VFormWindow* frame = context != nullptr ? context->GetOwnerFrame() : nullptr;
  return frame != nullptr ? frame->GetWindowRef() : nullptr;
}
bool PopUpObjectTextStyle(void* subject, SInt16* font, SInt16* size, Style* style) {
  forms::VFormObject* object = AsObject(subject);
  return object != nullptr &&
         forms::GetObjectTextStyle(object->GetObjectRecord(), font, size, style);
}

// SaveCurrentRecord's form step: the form context comes as its VObject.
OSErr FormSave(SInt16, void* formContext) {
  forms::VFormContext* context = AsContext(formContext);
  return context != nullptr ? forms::RunFormSaveEvent(context) : OSErr(noErr);
}

// 717: an object of the method's form measured in the process's current
// window, its port put back after.
void BestObjectSize(void* objectRecord, SInt32 maxWidth, SInt32* width, SInt32* height) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (WindowRef window = language::ProcessCurrentWindow()) SetPortWindowPort(window);
  forms::GetBestObjectSize(forms::VFormObject::OfRecord(static_cast<Handle>(objectRecord)),
                           maxWidth, width, height);
  SetPort(saved);
}

// The form window commands: pages, focus, timer, size rules, the best size,
// and the window commands' resize, zoom and limits of a form window.
void InstallFormWindowCommands(bool on) {
  auto& entry = language::commands::RecordEntryHooks();
  entry.targetFormPages = on ? forms::ReadTargetFormPages : nullptr;
  entry.setPendingPage = on ? forms::SetTargetFormPendingPage : nullptr;
  entry.eventStartFocusSource = on ? forms::ReadEventStartFocusSource : nullptr;
  // GET DRAG AND DROP PROPERTIES and DROP POSITION read the form's pending drop.
  entry.pendingDrop = on ? forms::ReadPendingDrop : nullptr;
  entry.setFormTimer = on ? forms::SetTargetFormTimer : nullptr;
  entry.setFormSizeRule = on ? forms::SetTargetFormSizeRule : nullptr;
  entry.setFormResizing = on ? forms::SetTargetFormResizing : nullptr;
  // DRAWN ROW NUMBER reads the row of the running method's list form.
  entry.drawnRowNumber = on ? forms::DrawnRowOfRunningMethod : nullptr;
  // SCROLL LIST TO ROW scrolls the lists of the method's form.
  language::commands::AdminHooks().scrollListsToRow = on ? forms::ScrollListsToRow : nullptr;
  // GO TO OBJECT ELEMENT leaves the object and its element to the focus
  // step after the method.
  language::commands::AdminHooks().setPendingFocusElement =
      on ? forms::SetPendingFocusElement : nullptr;
  language::commands::FormObjectHooks().bestObjectSize = on ? BestObjectSize : nullptr;
  auto& windows = language::commands::CurrentWindowManagementHooks();
  windows.targetFormWindow = on ? forms::TargetFormWindow : nullptr;
  windows.formWindowResized = on ? forms::FormWindowResized : nullptr;
  windows.formMaximumSize = on ? forms::FormWindowMaximumSize : nullptr;
  windows.formSizeLimits = on ? forms::FormWindowSizeLimits : nullptr;
}

// -- CANCEL, ACCEPT, FIRST PAGE and LAST PAGE in the form a method runs in --
void InstallRunningFormCommands(bool on) {
  auto& seams = language::InlineCommandSeams();
  seams.runningForm = on ? forms::RunningFormForCommands : nullptr;
  seams.endRunningForm = on ? forms::EndRunningForm : nullptr;
  seams.requestRunningFormPage = on ? forms::RequestRunningFormPage : nullptr;
}
// -- end of the running form's commands --

// -- subforms: their objects, and their redraw after a subrecord command --
void MarkObjectForRedraw(void* objectRecord) {
  if (forms::VFormObject* object = forms::VFormObject::OfRecord(static_cast<Handle>(objectRecord)))
    object->MarkDirty(false);
}

void InstallSubforms(bool on) {
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kSubform)] =
      on ? forms::MakeSubformObject : nullptr;
  language::commands::FormObjectHooks().markForRedraw = on ? MarkObjectForRedraw : nullptr;
}

// RUN FORM DIALOG with a table form: run in the process's form window.
bool RunTableFormDialog(SInt16 table, ConstStr255Param formName) {
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return false;
  // -- a web process shows the dialog as pages to its browser --
  if (server::InWebMode())
    return server::RunWebTableFormDialogLoop(tables.Structure(table), formName);
  // -- end of the web dialog --
  return forms::RunTableFormDialogLoop(tables.Structure(table), formName);
}

void NotifyChoiceListSaved(SInt16 id) {
  server::NotifyStructureResourceChanged(forms::kChoiceListResType, id);
}

}  // namespace

void InstallFormsRuntimeServices() {
  forms::GetFormLoadingHooks().paletteColor = PaletteColor;
  language::commands::GetFormChoiceHooks().formLoads = FormLoads;
  language::commands::CurrentWindowCommandHooks().loadFormWindowInfo = LoadFormWindowInfo;
  language::MethodCallSeams().targetFormContext = TargetFormContext;
  language::MethodCallSeams().formObjectContext = FormObjectContext;
  language::MethodCallSeams().walkMatchingFormObjects = forms::WalkMatchingFormObjects;
  language::MethodCallSeams().formObjectIdentity = FormObjectIdentity;
  VariableAccessHooks().providerTable = ProviderTable;
  VariableAccessHooks().providerGet = ProviderGet;
  server::DebugLogSubjects().formDescription = FormDescription;
  server::DebugLogSubjects().objectName = ObjectName;
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kControl)] =
      forms::MakeControlObject;
  // A window whose list entry carries an input form context is served by
  // the form window's handler.
  shell::CurrentWindowKindHandlers().formContextActivate = forms::FormContextActivate;
  shell::CurrentWindowKindHandlers().formContextIsDialog = forms::FormContextIsDialog;
  language::commands::RecordEntryHooks().requestEntry = forms::RequestEntryForRunningMethod;
  // Pop-up menus of form objects.
  PopUpMenuHooks().objectWindow = PopUpObjectWindow;
  PopUpMenuHooks().objectTextStyle = PopUpObjectTextStyle;
  // The form's save event before a record of its table is saved.
  RecordLayerHooks().formSave = FormSave;
  InstallFormWindowCommands(true);
  InstallRunningFormCommands(true);
  language::commands::GetFormChoiceHooks().runTableFormDialog = RunTableFormDialog;
  // Form dialogs that stay open while their process works: the shell hands
  // their windows' events and idle turns to the open form-dialog list.
  shell::CurrentWindowKindHandlers().formDialog = forms::FormDialogWindowKind;
  shell::CurrentWindowKindHandlers().formDialogIdle = forms::FormDialogWindowIdle;
  // EDITED TEXT reads the form window's text entry.
  language::commands::EditedTextHooks().editedText = forms::EditedTextOfRunningForm;
  // 40 inside a program dialog runs a project form through the dialog loop.
  language::commands::GetFormChoiceHooks().runProjectFormDialog = forms::RunFormDialogLoop;
  // SPELL CHECK checks the focused object's text frame.
  language::commands::RecordEntryHooks().checkFocusSpelling = forms::CheckFocusSpelling;
  // The program's alerts run on the application's forms.
  shell::CurrentAlertFormHooks().runAlertForm = forms::RunAlertForm;
  // Subform objects and their lists.
  InstallSubforms(true);

  // Hierarchical lists: the rows keep their window's scroll bar.
  forms::HListView().setScrollBarRange = forms::SetHListScrollBarRange;
  forms::HListView().setScrollBarValue = forms::SetHListScrollBarValue;
  forms::HListInteraction().trackScrollBar = forms::TrackHListClickInScrollBar;

  // Hierarchical lists: their items edited in place.
  forms::InstallHListEditing(true);
  // Hierarchical lists: their rows drawn and scrolled in the window's port.
  forms::InstallHListDrawing(true);
  // Variable objects of display kind 23 show the list their variable names.
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kList)] = forms::MakeListObject;

  // Choice lists: the older ones taken in at opening, a saved one told to
  // the other client groups.
  forms::InstallChoiceListLayer();
  forms::ChoiceListNotices().listSaved = NotifyChoiceListSaved;
  // The language's hierarchical-list commands work on the forms' lists.
  InstallHierarchicalListServices(true);

  // Variable objects of display kind 25: combo boxes over their arrays.
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kComboBox)] =
      forms::MakeComboBoxObject;

  // Plug-in areas in forms: display kinds 10 and 11, and the notification
  // hooks their events go through.
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kPlugin)] =
      forms::MakePluginAreaObject;
  forms::InstallExternalAreaHooks(true);

  // Pictures as GIF images for the web, the picture commands and plug-ins.
  CurrentPictureGifHooks().convertPictureToGif =
      static_cast<OSErr (*)(Handle, Handle*)>(forms::ConvertPictureToGif);
  // -- pictures as wireless bitmaps for PICTURE TO BLOB --
  language::commands::CurrentWirelessBitmapHooks().pictureToWBMP =
      static_cast<OSErr (*)(Handle, Handle*)>(forms::PictureToWBMP);
  // -- end of the wireless bitmaps --

  // Scrollable areas: variable objects of display kind 6 show their array
  // one element a row.
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kArray)] =
      forms::MakeArrayObject;

  // Picture buttons, picture menus and bevel buttons.
  InstallPictureButtonObjects(true);

  // List boxes: the form object of records of kind 22.
  InstallListBoxFormObjects(true);

  // -- list boxes: the list box commands and the object commands reach them --
  forms::InstallListBoxLanguage(true);
  // -- end of the list boxes' language interface --

  // -- list boxes of stream forms: the layout readers' 'GDTL' maker --
  forms::InstallListBoxLayoutObjects(true);
  // -- end of the list boxes' layout objects --
}

void RemoveFormsRuntimeServices() {
  forms::GetFormLoadingHooks().paletteColor = nullptr;
  language::commands::GetFormChoiceHooks().formLoads = nullptr;
  language::commands::CurrentWindowCommandHooks().loadFormWindowInfo = nullptr;
  language::MethodCallSeams().targetFormContext = nullptr;
  language::MethodCallSeams().formObjectContext = nullptr;
  language::MethodCallSeams().walkMatchingFormObjects = nullptr;
  language::MethodCallSeams().formObjectIdentity = nullptr;
  VariableAccessHooks().providerTable = nullptr;
  VariableAccessHooks().providerGet = nullptr;
  server::DebugLogSubjects().formDescription = nullptr;
  server::DebugLogSubjects().objectName = nullptr;
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kControl)] = nullptr;
  shell::CurrentWindowKindHandlers().formContextActivate = nullptr;
  shell::CurrentWindowKindHandlers().formContextIsDialog = nullptr;
  language::commands::RecordEntryHooks().requestEntry = nullptr;
  PopUpMenuHooks().objectWindow = nullptr;
  PopUpMenuHooks().objectTextStyle = nullptr;
  RecordLayerHooks().formSave = nullptr;
  InstallFormWindowCommands(false);
  InstallRunningFormCommands(false);
  language::commands::GetFormChoiceHooks().runTableFormDialog = nullptr;
  shell::CurrentWindowKindHandlers().formDialog = nullptr;
  shell::CurrentWindowKindHandlers().formDialogIdle = nullptr;
  language::commands::EditedTextHooks().editedText = nullptr;
  language::commands::GetFormChoiceHooks().runProjectFormDialog = nullptr;
  language::commands::RecordEntryHooks().checkFocusSpelling = nullptr;
  shell::CurrentAlertFormHooks().runAlertForm = nullptr;
  InstallSubforms(false);

  forms::HListView().setScrollBarRange = nullptr;
  forms::HListView().setScrollBarValue = nullptr;
  forms::HListInteraction().trackScrollBar = nullptr;

  forms::InstallHListEditing(false);
  forms::InstallHListDrawing(false);
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kList)] = nullptr;
  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kComboBox)] = nullptr;

  CurrentChoiceListUpgradeHooks().convertOldList = nullptr;
  forms::ChoiceListNotices().listSaved = nullptr;
  InstallHierarchicalListServices(false);

  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kPlugin)] = nullptr;
  forms::InstallExternalAreaHooks(false);

  CurrentPictureGifHooks().convertPictureToGif = nullptr;
  // -- wireless bitmaps --
  language::commands::CurrentWirelessBitmapHooks().pictureToWBMP = nullptr;

  forms::FormObjectFactory().makers[size_t(forms::FormObjectClass::kArray)] = nullptr;

  InstallPictureButtonObjects(false);

  InstallListBoxFormObjects(false);
  // -- list boxes' language interface --
  forms::InstallListBoxLanguage(false);
  // -- list boxes' layout objects --
  forms::InstallListBoxLayoutObjects(false);
}

}  // namespace app
