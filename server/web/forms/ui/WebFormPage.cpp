/*
 * Holds the pointer to the page being written, through which renderers read its settings. Scopes
 * may nest, since each restores the pointer it replaced.
 */
#include "server/web/forms/ui/WebFormPage.h"

#include "forms/runtime/ui/VFormContext.h"

namespace server {

namespace {
WebFormPage* gCurrentPage = nullptr;
}  // namespace

bool WebFormPage::ListMode() const { return form != nullptr && form->listMode != 0; }

WebFormPage* CurrentWebFormPage() { return gCurrentPage; }

const WebFormPage& WebFormPageInForce() {
  static const WebFormPage kDefault;
  return gCurrentPage != nullptr ? *gCurrentPage : kDefault;
}

ScopedWebFormPage::ScopedWebFormPage(WebFormPage* page) : previous_(gCurrentPage) {
  gCurrentPage = page;
}

ScopedWebFormPage::~ScopedWebFormPage() { gCurrentPage = previous_; }

std::string WebFormSessionSuffix(const WebFormPage& page) {
  // Key 7 and counter 3 end the suffix in "7.3".
  return "/%23%23" + std::to_string(page.sessionKey) + "." + std::to_string(page.pageCounter);
}

}  // namespace server
