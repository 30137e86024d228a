/*
 * Adapts the web server's page, picture and authentication functions to the signatures its hook
 * tables expect, and stores the adapters there. InstallWebTemplateServices does the wiring;
 * afterwards control enters through the stored function pointers. Text and named pages both go
 * through Render, which collects output in a HandleBuffer and copies it to a new handle. The loop
 * hooks work as a pair: a token stored by AuthenticateLoopMethod is later given up by
 * ReleaseLoopToken.
 */
#include "app/WebTemplateServices.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/structure/SecurityManager.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Memory.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/TemplateTags.h"
#include "server/web/pages/WebPictureTags.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebPictures.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"

namespace app {
namespace {

Handle BufferToHandle(HandleBuffer* buffer) {
  const SInt32 length = GetBufferLength(buffer);
  Handle h = NewHandle(length);
  // An empty buffer still yields a valid handle of size 0, so null means only that the allocation
  // failed.
  if (h && length > 0) std::memcpy(*h, LockBufferData(buffer), size_t(length));
  return h;
}

// A top-level page, from a text or a file, rendered into a new handle.
Handle Render(Handle path, Handle text) {
  HandleBuffer out;
  if (InitHandleBuffer(&out, 0, 1) != noErr) return nullptr;
  Handle page = nullptr;
  // The copy must come before the buffer is disposed. If setup, rewriting or the copy fails, the
  // result is null.
  if (server::RewritePageUrls(&out, path, true, text) == noErr) page = BufferToHandle(&out);
  DisposeHandleBuffer(&out);
  return page;
}

Handle RenderText(Handle page) { return Render(nullptr, page); }

Handle RenderNamedPage(std::string_view name) {
  Handle path = NewHandle(Size(name.size()));
  if (path == nullptr) return nullptr;
  // The handle gets the bytes without a terminator, so its size alone carries the length:
  // "a.shtml" makes a 7-byte handle.
  if (!name.empty()) std::memcpy(*path, name.data(), name.size());
  Handle page = Render(path, nullptr);
  DisposeHandle(path);
  return page;
}

OSErr SendStatic(server::WebTaskFields& web, std::string_view name) {
  return OSErr(server::SendStaticFile(web, std::string(name)));
}

SInt16 SendNamedPage(const std::string& path) {
  server::WebTaskFields* web = server::CurrentWebFields();
  // Without web fields for the current task there is nothing to reply through, so the page counts
  // as not found.
  if (web == nullptr) return server::kWebNotFound;
  return SInt16(server::SendPageByName(*web, path, 0));
}

// A Q7SCRIPT or Q7ACTION tag runs its method as the action URL of the same
// text would; what the method sent comes back.
Handle RunTagMethod(Handle call) {
  const std::string url(*call, size_t(GetHandleSize(call)));
  std::string text;
  // A failing method that still produced text has that text returned; only failure with no text
  // gives null. Success with no text gives an empty handle.
  if (server::RunWebMethod(url, &text, nullptr) != 0 && text.empty()) return nullptr;
  Handle h = NewHandle(Size(text.size()));
  if (h && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

bool InSession() {
  server::PageSession session;
  auto current = server::PageRendering().currentSession;
  // The short-circuit order matters: the hook must exist and succeed in filling the session before
  // its contextual flag is read.
  return current != nullptr && current(&session) && session.contextual;
}

// A loop over a method authenticates the request before its first call;
// outside a session the accepted user's token is the process's for that
// call.
bool AuthenticateLoopMethod(void** token) {
  server::WebTaskFields* web = server::CurrentWebFields();
  const std::string url = web && web->context ? web->context->GetFullUrl() : std::string();
  VSecurityToken* accepted = nullptr;
  if (!server::AuthenticateWebRequest(url, &accepted)) {
    // The refusal is also recorded on the request, when there is one, besides the false result.
    if (web) web->authenticationRequired = 1;
    return false;
  }
  if (accepted == nullptr) {
    // Nobody authenticated and no default user: the call runs as nobody.
    if (!InSession()) server::RunAsAcceptedUser(nullptr);
    return true;
  }
  // On success the accepted reference moves to the caller through token, so it is not released
  // here. Inside a session the token is left unset and the reference is dropped at once.
  if (!InSession() && SecurityManager().SetCurrentToken(accepted)) {
    *token = accepted;
    return true;
  }
  accepted->Release();
  return true;
}

void ReleaseLoopToken(void* token) {
  // Undoes a successful SetCurrentToken: logs out first, then drops the reference that was handed
  // over.
  SecurityManager().Logout();
  static_cast<VSecurityToken*>(token)->Release();
}

// Reads the settings at every call, so a value changed after installation is seen.
SInt32 TagSyntax() { return server::CurrentWebSettings().WebVars; }

}  // namespace

void InstallWebTemplateServices() {
  server::InstallPageRenderer();
  server::ReadTemplateTagSettings();
  server::TemplateTagHooks& tags = server::TemplateTags();
  tags.runWebMethod = &RunTagMethod;
  tags.authenticateLoopMethod = &AuthenticateLoopMethod;
  tags.releaseToken = &ReleaseLoopToken;
  tags.syntax = &TagSyntax;
  tags.mayReadTable = &server::WebVisitorReadsTable;
  server::WebPictures().encodeBase64 = &server::EncodeBase64Handle;
  server::WebRequestHooks& requests = server::CurrentWebRequestHooks();
  requests.rewritePageUrls = &RenderText;
  requests.renderPageByName = &RenderNamedPage;
  requests.sendStaticFile = &SendStatic;
  server::WebDispatchSeams& seams = server::CurrentWebDispatchSeams();
  seams.sendPageByName = &SendNamedPage;
  seams.sendFieldPicture = &server::SendRecordFieldPicture;
  seams.isPictureField = &server::IsPictureField;
}

}  // namespace app
