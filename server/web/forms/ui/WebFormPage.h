// The state of one form page while it is being written: what the page
// writer, the layout helpers and the object renderers read of the process,
// its session and the request. The writer fills it from the running process
// (FillWebFormPage) or a test fills it by hand, makes it current for the
// length of one call (ScopedWebFormPage) and the renderers read it through
// CurrentWebFormPage(), so that no renderer reaches into the process itself.
//
// Browser kinds (the process's page style, database parameter 8): 0
// automatic, 1 flowing HTML 3.2 without a layout table, 2 HTML 3.2 with a
// layout table, 3 HTML 4.0 with absolutely positioned blocks. The kind held
// here is the one in force: the automatic choice sets 3 for the call and
// puts 0 back afterwards.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace forms {
class VFormContext;
}

namespace server {

class VHTTPHeader;
class WebFormObjectSource;

enum : SInt32 {
  kBrowserAutomatic = 0,
  kBrowserFlowing32 = 1,
  kBrowserTable32 = 2,
  kBrowserPositioned40 = 3,
};

// The result of a form context that has no table.
inline constexpr SInt16 kWebFormWithoutTable = -9700;

struct WebFormPage {
  // The shown form: its table, objects, list mode, record and page.
  forms::VFormContext* form = nullptr;
  // The objects being written (the context's current page, a display
  // selection's area); WriteImageAlign looks for an area's objects here.
  Handle objects = nullptr;
  // The table's number and the form's position in the table's form list
  // (the form action's two numbers) and its name (the title).
  SInt16 tableNumber = 0;
  SInt16 formPosition = 0;
  std::string formName;
  // The process's page style (see the file's comment).
  SInt32 browserKind = kBrowserAutomatic;
  // The request's "User-Agent" value ("" none): the automatic style reads it.
  std::string userAgent;
  // Relative-URL mode: generated URLs are relative and carry no session
  // suffix (the head's base URL carries it).
  bool relativeUrls = false;
  // The session suffix "/%23%23" key "." counter, in decimal.
  SInt32 sessionKey = 0;
  SInt32 pageCounter = 0;
  // The request names a session (false: a non-contextual request).
  bool contextual = true;
  // The shown form is a program dialog, not a table form.
  bool dialogMode = false;
  // The web setting for entry checks in the browser ('wjsc').
  bool entryChecks = false;
  // The head's base URL and the body's refresh timer (ContextualPages.h).
  std::string host;
  bool secure = false;
  bool plainPage = false;
  SInt32 refreshTicks = 0;
  bool openWindow = false;
  SInt16 windowProcess = 0;
  // The session's pending error text (a handle of bytes, may be null): the
  // HTML 4.0 page writes it once and disposes of it, clearing the slot.
  Handle* pendingError = nullptr;
  // Where a full page's reply-head fields go (null: a page without a head,
  // for tests of the page alone). The writer writes the head in front of
  // the page's bytes.
  VHTTPHeader* replyHead = nullptr;
  // What the object renderers ask of the form; null: the page writer's own
  // over the form context (WebFormContextSource). Tests put a scripted one.
  WebFormObjectSource* source = nullptr;
  // The browser's character set (the monospace rule of texts reads it).
  SInt32 webCharSet = 0;
  // Whether the form context is shown in list mode.
  bool ListMode() const;
};

// The page being written, null outside a page writer's call.
WebFormPage* CurrentWebFormPage();
// The current page, or a default one (contextual, automatic style, no form)
// outside a page writer's call.
const WebFormPage& WebFormPageInForce();

// Makes a page current for the scope, the one before current again after.
class ScopedWebFormPage {
 public:
  explicit ScopedWebFormPage(WebFormPage* page);
  ~ScopedWebFormPage();
  ScopedWebFormPage(const ScopedWebFormPage&) = delete;
  ScopedWebFormPage& operator=(const ScopedWebFormPage&) = delete;

 private:
  WebFormPage* previous_;
};

// The session suffix "/%23%23" key "." counter of the page.
std::string WebFormSessionSuffix(const WebFormPage& page);

}  // namespace server
