// The display-selection page of a contextual session: what the session's
// process does when a web process asks it for the page of the list it
// shows. The list form is split for the web (SplitFormForWeb), its rows come
// from the list context's table context, the paging settings from the
// process (SET HTML PAGING), and the page is written with its head into the
// reply that goes out as it is.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "server/web/forms/ui/DisplaySelectionPage.h"

namespace forms {
class VFormContext;
}

namespace server {

// The rows, settings and events of a list context in the running session
// process.
class SessionSelectionSource : public DisplaySelectionSource {
 public:
  // `firstRow`: the first row shown (0-based position in the selection).
  SessionSelectionSource(forms::VFormContext* list, SInt32 firstRow)
      : list_(list), firstRow_(firstRow) {}

  SInt32 RecordCount() override;
  DisplaySelectionSettings Settings() override;
  void GetFormName(Str255 out) override;
  void RunFormEvent(SInt32 event) override;
  void BeginRows() override;
  void ShowRow(SInt32 position) override;
  void EndRows() override;
  bool ButtonPictureFrame(bool builtIn, SInt16 number, SInt32* width, SInt32* height) override;
  SInt16 RenderArea(const WebFormLayout& layout, SInt32 areaPage, SInt16 part,
                    HandleBuffer* output) override;
  void Nest(SInt32 delta) override;

  // The page being written (RenderSessionSelectionPage sets it).
  WebFormPage* page = nullptr;

 private:
  forms::VFormContext* list_;
  SInt32 firstRow_;
  UInt8 savedReadOnly_ = 0;
  bool rowLoaded_ = false;
};

// Whether a display-selection page is being built in this process.
bool SelectionPageBeingBuilt();

// The selection page hook of the session waits: the page of the list
// `formContext` (a forms::VFormContext in list mode), head and page,
// appended to `reply`.
void RenderSessionSelectionPage(void* formContext, HandleBuffer* reply);

// Fills the selection page member of CurrentWebFormHooks() (app/ calls it).
void InstallWebSelectionPage();

}  // namespace server
