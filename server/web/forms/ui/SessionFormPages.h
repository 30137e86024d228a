// The form page of a contextual session: what the session's process does
// when a web process asks it for the page of the form it shows. It fills the
// page's state from the process (its page style, database parameter 8), the
// session (key, counter, relative URLs, refresh timer) and the request the
// web process holds (User-Agent, Host, the reply head), and writes the page
// with its head into the reply buffer that goes out as it is.
#pragma once

#include "framework/system/HandleBuffer.h"

namespace server {

struct WebFormPage;

// Fills `page` for `formContext` (a forms::VFormContext) from the running
// session process; false outside a session or without a form.
bool FillSessionFormPage(void* formContext, WebFormPage* page);

// The form page hook of the session waits: the page of `formContext`, head
// and page, appended to `reply`.
void RenderSessionFormPage(void* formContext, HandleBuffer* reply);

// Fills the form page member of CurrentWebFormHooks() (app/ calls it).
void InstallWebFormPages();

}  // namespace server
