#include "server/web/forms/ui/SessionFormPages.h"

#include <string>

#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "language/core/StructureLookups.h"
#include "platform/Log.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/forms/ui/WebFormPages.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// What the page takes of the request a web process is answering: the
// browser's name and host, whether it came secure, and the reply's head.
void FillFromRequest(WebTaskFields& fields, WebFormPage* page) {
  if (fields.context == nullptr) return;
  VWebContext& request = *fields.context;
  std::string value;
  if (request.HasHeaderField("User-Agent", &value)) page->userAgent = value;
  if (request.HasHeaderField("Host", &value)) page->host = value;
  page->secure = request.IsSecure(fields);
  page->replyHead = &request.ReplyHead();
}

// A request without a session (a dialog a method opened for it): the page
// goes out once from the web process itself, with no session in its URLs.
bool FillRequestFormPage(forms::VFormContext* form, shell::taskuser& self, WebFormPage* page) {
  WebTaskFields* own = CurrentWebFields();
  if (own == nullptr) return false;
  page->form = form;
  if (form->table != nullptr) {
    page->tableNumber = form->table->TableNumber();
    const UInt8* entry = nullptr;
    page->formPosition = language::FindFormById(form->table, form->formId, &entry);
  }
  page->formName.assign(reinterpret_cast<const char*>(form->formName + 1), form->formName[0]);
  page->dialogMode = true;
  page->browserKind = self.formToHtmlMode;
  page->contextual = false;
  page->entryChecks = CurrentWebSettings().WebJSControl != 0;
  page->webCharSet = WebCharacterSets().charSet;
  page->sessionKey = own->sessionKey;
  page->pageCounter = own->pageCounter;
  FillFromRequest(*own, page);
  page->pendingError = &own->pendingError;
  return true;
}

}  // namespace

bool FillSessionFormPage(void* formContext, WebFormPage* page) {
  auto* form = static_cast<forms::VFormContext*>(formContext);
  WebSession* session = CurrentSession();
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (form == nullptr || self == nullptr) return false;
  if (session == nullptr) return FillRequestFormPage(form, *self, page);
  page->form = form;
  if (form->table != nullptr) {
    page->tableNumber = form->table->TableNumber();
    const UInt8* entry = nullptr;
    page->formPosition = language::FindFormById(form->table, form->formId, &entry);
  }
  page->formName.assign(reinterpret_cast<const char*>(form->formName + 1), form->formName[0]);
  page->dialogMode = form->GetFormDialog() != nullptr;
  page->browserKind = self->formToHtmlMode;
  page->relativeUrls = session->cookies;
  page->plainPage = session->plainPages;
  page->refreshTicks = session->refreshTicks;
  // -- the shown form's timer is the page's refresh period --
  // SET TIMER in the form's method sets the data-entry context's timer; the
  // page reloads its refresh URL after that period, whose request runs the
  // timer event.
  if (auto* input = dynamic_cast<forms::saisierec*>(form))
    if (forms::IsInputContextAlive(input) && input->timerPeriod > 0)
      page->refreshTicks = input->timerPeriod;
  // -- end of the refresh period --
  page->openWindow = session->openWindow;
  page->windowProcess = session->windowProcess;
  page->contextual = true;
  page->entryChecks = CurrentWebSettings().WebJSControl != 0;
  page->webCharSet = WebCharacterSets().charSet;
  WebTaskFields* holder = session->holderFields;
  if (holder != nullptr) {
    page->sessionKey = holder->sessionKey;
    page->pageCounter = holder->pageCounter;
    FillFromRequest(*holder, page);
  } else {
    page->sessionKey = session->key;
    page->pageCounter = session->pageCounter;
  }
  if (WebTaskFields* own = CurrentWebFields()) page->pendingError = &own->pendingError;
  return true;
}

void RenderSessionFormPage(void* formContext, HandleBuffer* reply) {
  WebFormPage page;
  if (!FillSessionFormPage(formContext, &page)) return;
  // A new record's objects take its (default) values before they are placed.
  if (auto* input = dynamic_cast<forms::saisierec*>(page.form))
    if (input->recordNumber < 0 && forms::IsInputContextAlive(input))
      forms::RefreshFormValues(input);
  const SInt16 result = RenderFormPage(page, true, 0, nullptr, reply);
  if (result != noErr)
    platform::Log(platform::LogLevel::kWarning,
                  "the form page could not be written: error " + std::to_string(result));
  // Without a usable Host every later URL of the session carries the suffix.
  if (!page.relativeUrls && CurrentSession() != nullptr) CurrentSession()->cookies = false;
}

void InstallWebFormPages() { CurrentWebFormHooks().renderFormPage = &RenderSessionFormPage; }

}  // namespace server
