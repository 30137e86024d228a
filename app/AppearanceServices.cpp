#include "app/AppearanceServices.h"

#include "forms/entry/HListModel.h"
#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListLayout.h"
#include "forms/layout/ui/StaticObjectDrawing.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/ExternalAreaEvents.h"
#include "language/commands/ui/WindowCommands.h"
#include "language/core/LangValue.h"
#include "server/clients/DebugLog.h"
#include "shell/ApplicationSteps.h"
#include "shell/ui/AppWindows.h"

namespace app {

namespace {

// The handler a bridge names: the given one when it is an appearance
// handler (the forms hand in the framework's look handler where the record
// names none), else the look's (0: the current one).
forms::VI_Handler* HandlerFor(SInt32 look, void* handler) {
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  if (manager == nullptr) return nullptr;
  if (forms::VI_Handler* known = manager->KnownHandler(handler)) return known;
  forms::VI_Handler* chosen = look != 0 ? manager->GetHandler(SInt16(look)) : nullptr;
  return chosen != nullptr ? chosen : manager->currentHandler;
}

// A bridge's description drawn by a handler: the rectangles as areas of
// their interface type (its border style the frame), a gauge as a
// thermometer at its first value.
bool DrawDescription(SInt32 look, void* handler, const InterfaceDrawDescription& description) {
  forms::VI_Handler* drawer = HandlerFor(look, handler);
  if (drawer == nullptr) return false;
  forms::VIObj object;
  object.SetRect(description.bounds);
  object.borderStyle = description.frame;
  object.foreColour = -1;
  object.backColour = -2;
  object.flags = forms::kVIAvailable;
  // A gauge's range travels with it: without it a look that scales the
  // bar (the theme's progress bar) would show the value against nothing.
  forms::IndicatorParamBlock range;
  if (description.isGauge) {
    object.SetKind(12, true);
    object.realValue = description.values[0];
    object.flags |= forms::kVIEnterable;
    range.minimum = 0;
    range.maximum = description.maximum;
    object.indicator = &range;
  } else {
    object.SetKind(SInt8(description.kind), true);
  }
  drawer->DrawObject(object, 0, false, false);
  return true;
}

// The look's colour of a code: -2 the background, any other the foreground.
void ApplyLookColors(void* handler, SInt16 code) {
  forms::VI_Handler* drawer = HandlerFor(0, handler);
  if (drawer == nullptr) return;
  forms::VIObj object;
  object.category = forms::kLookBackground;
  object.foreColour = code == -2 ? -1 : code;
  object.backColour = -2;
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  drawer->GetDrawingColors(object, &fore, &back);
  if (code == -2)
    RGBBackColor(&back);
  else
    RGBForeColor(&fore);
}

void ApplyObjectColors(void* formObject, SInt16 objectKind) {
  forms::VIObj object(static_cast<forms::VFormObject*>(formObject));
  if (formObject == nullptr) object.SetKind(SInt8(objectKind), true);
  object.SetColors(0, nullptr);
}

void PaintInterfaceRect(void* lookHandler, SInt32 part, const Rect& r) {
  forms::VI_Handler* drawer = HandlerFor(0, lookHandler);
  if (drawer == nullptr) return;
  forms::VIObj object(SInt16(part), r);
  object.foreColour = -1;
  object.backColour = -2;
  drawer->DrawObject(object, 0, false, false);
}

SInt16 TrackControl(void* lookHandler, Handle record, Point start) {
  forms::VIObj object;
  object.SetFromRecordRef(record);
  if (!object.Track(start, HandlerFor(0, lookHandler))) return 0;
  return object.clickResult;
}

// A boolean object tracked by the look: its record's description, or a
// boolean field over the rectangle with the title, focused and available.
bool TrackBooleanObject(Handle record, const Rect& rect, ConstStr255Param title, bool threeStates,
                        Point start, SInt32* value) {
  forms::VIObj object(forms::kLookBooleanField, rect);
  if (record != nullptr) {
    object.SetFromRecordRef(record);
  } else {
    object.title = title;
  }
  object.value = *value;
  object.flags = UInt8((object.flags & ~forms::kVIThreeState) | forms::kVIHasFocus |
                       forms::kVIAvailable | (threeStates ? forms::kVIThreeState : 0));
  if (!object.Track(start, nullptr)) return false;
  *value = object.value;
  return true;
}

// The look number a plug-in area's event record carries: its object's
// appearance handler's, 0 for a slot that holds none of the manager's.
SInt16 AreaLookIndex(void* handler) {
  forms::VI_Manager* manager = forms::GetAppearanceManager();
  forms::VI_Handler* known = manager != nullptr ? manager->KnownHandler(handler) : nullptr;
  return known != nullptr ? known->GetLookNumber() : SInt16(0);
}

// -- the current item of pop-ups, for their descriptions --

// A pop-up's current item: of a hierarchical list (kind 24) its selected
// row, of an array its current element (element 0, the entered text, for a
// combo box).
bool CurrentItemText(forms::VFormObject* object, SInt8 type, Str255 out) {
  out[0] = 0;
  LangValue source;
  if (type == 24) {
    UInt8 flag = 0;
    if (!object->GetValue(&source, &flag, false)) return false;
    forms::HListRecord* list = forms::ChoiceSourceList(source);
    if (list == nullptr) return false;
    const SInt32 row = list->selectedRow;
    if (row < 1 || row > forms::CountChoiceItems(source)) return false;
    return forms::GetChoiceItemText(object->GetObjectRecord(), source, row, out);
  }
  if (!forms::IsFormObjectArrayVariable(object, &source)) return false;
  const SInt32 element = type == 25 ? 0 : source.array.current;
  return forms::GetChoiceElementText(object->GetObjectRecord(), source, element, out);
}

// -- the pictures of tabs --

void TabPictureSize(SInt32 reference, SInt16* height, SInt16* width) {
  (void)forms::GetPictureByRef(reference, height, width);
}

// A disabled tab's icon in its disabled transform; pictures as they are.
void DrawTabPicture(SInt32 reference, const Rect& r, bool enabled) {
  forms::DrawPictureByRef(reference, &r, true, !enabled, enabled ? 0 : 1);
}

}  // namespace

void ReloadLookSettings() {
  if (forms::VI_Manager* manager = forms::GetAppearanceManager()) manager->LoadLookSettings();
}

void StartWindowLayer() {
  shell::BuildWindowKindTable();
  forms::CreateAppearanceManager();
  server::InitDebugLogger();
}

void InstallAppearanceServices() {
  shell::SetQuitStep(shell::QuitStep::kDeleteAppearanceManager,
                     [](bool) { forms::DeleteAppearanceManager(); });
  DrawingUtilityHookSet& drawing = DrawingUtilityHooks();
  drawing.drawObject = DrawDescription;
  drawing.applyColors = ApplyLookColors;
  drawing.applyObjectColors = ApplyObjectColors;
  forms::FormLookServicesTable& looks = forms::FormLookServices();
  looks.drawInterfaceRect = PaintInterfaceRect;
  looks.trackControl = TrackControl;
  looks.trackBooleanObject = TrackBooleanObject;
  // The language's change of the interface look at run time.
  language::commands::CurrentWindowCommandHooks().selectLook = forms::VI_SelectLook;
  CurrentExternalAreaHooks().lookIndex = AreaLookIndex;
  forms::DescriptionFillHooks().currentItemText = CurrentItemText;
  forms::TabPictureHooks().pictureSize = TabPictureSize;
  forms::TabPictureHooks().drawPicture = DrawTabPicture;
  // -- the drawers of running forms' objects and values --
  // Static objects and values draw from their records, handing an object
  // with a look to the looks installed above.
  forms::InstallFormObjectDrawers();
  // -- end of the drawers of running forms' objects and values --
}

void RemoveAppearanceServices() {
  shell::SetQuitStep(shell::QuitStep::kDeleteAppearanceManager, nullptr);
  DrawingUtilityHookSet& drawing = DrawingUtilityHooks();
  drawing.drawObject = nullptr;
  drawing.applyColors = nullptr;
  drawing.applyObjectColors = nullptr;
  forms::FormLookServices() = forms::FormLookServicesTable{};
  language::commands::CurrentWindowCommandHooks().selectLook = nullptr;
  CurrentExternalAreaHooks().lookIndex = nullptr;
  forms::DescriptionFillHooks() = forms::VIObjFillHooks{};
  forms::TabPictureHooks() = forms::VITabPictureHooks{};
  forms::RemoveFormObjectDrawers();
  forms::DeleteAppearanceManager();
}

}  // namespace app
