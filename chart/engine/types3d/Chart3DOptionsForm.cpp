/*
 * Runs one options dialog from creation to disposal. Variables are set in two batches, one before
 * the form loads and one after, and come back through `read` only on acceptance. Once a dialog
 * exists, a failed load, a cancel and an acceptance all leave by the same disposal and port
 * restore at the end.
 */
#include "chart/engine/types3d/Chart3DOptionsForm.h"

#include "chart/base/ChartHostWrappers.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

bool Chart3DRunOptionsForm(const char* formName, SInt16 titleItem,
                           const Chart3DFormValue* beforeLoad, SInt16 beforeCount,
                           const Chart3DFormValue* afterLoad, SInt16 afterCount,
                           Chart3DFormValue* read, SInt16 readCount) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  ChartDialogRef dlg = ChartNewDialog();
  if (dlg == nullptr) return false;
  void* context = nullptr;
  ChartPushDialogContext(dlg, &context);
  for (SInt16 i = 0; i < beforeCount; ++i)
    ChartSetDialogLong(dlg, beforeLoad[i].name, beforeLoad[i].value);
  ChartPopDialogContext(dlg, context);

  Str255 title = {0};
  GetIndString(title, kChart3DTitlesStrId, titleItem);
  const Rect placement{0, 0, 0, 0};  // the form's own
  ChartDialogRef loaded = ChartLoadDialogForm(formName, title, &placement, 1, 5, 0, dlg);
  bool accepted = false;
  if (loaded != nullptr) {
    // From here `dlg` names what the load returned, so the disposal below frees that one; after a
    // failed load it still names the dialog made above.
    dlg = loaded;
    ChartEnterDialog(dlg);
    for (SInt16 i = 0; i < afterCount; ++i)
      ChartSetDialogLong(dlg, afterLoad[i].name, afterLoad[i].value);
    ChartLeaveDialog(dlg);
    Str255 object = {0};
    UInt8 cancelled = 1;
    bool finished = false;
    do {
      // Both answers are reset before each pass, so a pass that writes neither cannot be taken for
      // the previous one.
      object[0] = 0;
      cancelled = 1;
      finished = ChartOpenDialogWindow(dlg, object, &cancelled);
      // Every pass of a served dialog ends with an object's name or the
      // dialog's end; a pass with neither was not served, and waiting for
      // the next would wait for ever.
    } while (!finished && object[0] != 0);
    accepted = finished && cancelled == 0;
    if (accepted)
      for (SInt16 i = 0; i < readCount; ++i) read[i].value = ChartGetDialogLong(dlg, read[i].name);
  }
  ChartDisposeDialog(dlg);
  SetPort(savedPort);
  return accepted;
}
