// The reply commands' half of the web commands' services: the running
// process's web fields and request context, and what the web server does
// with the reply a method leaves there.
//
// A pooled web process serves its request itself: its own fields hold the
// page, the data and the redirection, its context the request. A contextual
// session's process leaves the page, data and redirection in its own fields
// too (the web process that holds the session sends them), but the request
// and the connection are those of the web process holding the session.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/LanguageCommandServices.h"
#include "framework/system/HandleBuffer.h"
#include "language/commands/WebCommandServices.h"
#include "platform/Memory.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/WebMimeTypes.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/BrowserOpening.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace app {

namespace {

// The running web process's own fields; null outside web processes (so
// that asking never makes fields for a process that serves no web).
server::WebTaskFields* OwnWebFields() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->webProcess == 0) return nullptr;
  return server::CurrentWebFields();
}

// The fields of the request being served: a session's is its holder's.
server::WebTaskFields* RequestFields() {
  server::WebTaskFields* own = OwnWebFields();
  if (own == nullptr) return nullptr;
  if (server::WebSession* session = server::CurrentSession()) return session->holderFields;
  return own;
}

server::VWebContext* RequestContext() {
  server::WebTaskFields* fields = RequestFields();
  return fields != nullptr ? fields->context : nullptr;
}

void ReplaceFieldHandle(Handle* field, Handle value) {
  if (*field != nullptr && *field != value) DisposeHandle(*field);
  *field = value;
}

void SetPageToSend(Handle page) {
  server::WebTaskFields* own = OwnWebFields();
  if (own == nullptr) {
    if (page != nullptr) DisposeHandle(page);
    return;
  }
  if (page == nullptr) {
    ReplaceFieldHandle(&own->pendingPage, nullptr);
    return;
  }
  // Stores the page; in a session, waits until it went out.
  server::WaitWhilePagePending(page);
}

void SetEndAfterSend(bool end) {
  if (server::WebSession* session = server::CurrentSession()) session->closeAfterSending = end;
}

void SetReplyData(Handle data, const std::string& contentType) {
  server::WebTaskFields* own = OwnWebFields();
  if (own == nullptr) {
    DisposeHandle(data);
    return;
  }
  ReplaceFieldHandle(&own->pendingText, data);
  own->pendingTextType = contentType;
}

std::string LookUpMimeType(const std::string& name) {
  char type[kMimeTypeBufferSize] = {0};
  (void)LookUpMimeTypeText(name.data(), SInt32(name.size()), type);
  if (type[0] != 0) return type;
  // The table's first row is its default type.
  return MimeTypeTable[0].mimeType;
}

Handle RewritePageForSession(Handle page) {
  server::WebTaskFields* own = OwnWebFields();
  shell::taskuser* self = shell::CurrentProcessRecord();
  HandleBuffer out{};
  if (InitHandleBuffer(&out, 0, 1) != noErr) return nullptr;
  // The page is written for this process's own session while it is made.
  const SInt32 saved = own != nullptr ? own->sessionIndex : 0;
  if (own != nullptr && self != nullptr) own->sessionIndex = self->slot;
  Handle result = nullptr;
  if (server::RewritePageUrls(&out, nullptr, true, page) == noErr) {
    const SInt32 length = GetBufferLength(&out);
    result = NewHandle(length);
    if (result != nullptr && length > 0) std::memcpy(*result, LockBufferData(&out), size_t(length));
  }
  if (own != nullptr) own->sessionIndex = saved;
  DisposeHandleBuffer(&out);
  return result;
}

void SetPaging(SInt32 recordsPerPage, bool setLinks, SInt32 maxPageLinks, bool setPicture,
               SInt16 pictureId) {
  server::WebTaskFields* own = OwnWebFields();
  if (own == nullptr) own = server::CurrentWebFields();
  if (own == nullptr) return;
  own->recordsPerPage = recordsPerPage;
  if (setLinks) own->maxPageLinks = maxPageLinks;
  if (setPicture) {
    own->pagingPicture = pictureId;
    own->builtInPagingPicture = pictureId == 0 ? 1 : 0;
  }
}

}  // namespace

void FillWebReplyServices(language::commands::WebCommandServices& services) {
  services.isWebProcess = [] { return OwnWebFields() != nullptr; };
  services.hasRequestContext = [] { return RequestContext() != nullptr; };
  services.isNonContextual = [] {
    const server::WebTaskFields* own = OwnWebFields();
    return own == nullptr || own->nonContextual != 0;
  };
  services.isSessionProcess = [] {
    return OwnWebFields() != nullptr && server::CurrentSession() != nullptr;
  };

  services.webFileExists = [](const std::string& path, bool refuseFolders) {
    return server::WebFileExists(path, refuseFolders);
  };
  services.setPageToSend = &SetPageToSend;
  services.setEndAfterSend = &SetEndAfterSend;
  services.markPageChosen = [] {
    if (server::VWebContext* context = RequestContext()) context->pageChosen = true;
  };
  services.setReplyData = &SetReplyData;
  services.lookUpMimeType = &LookUpMimeType;
  services.setRedirect = [](Handle url) {
    server::WebTaskFields* own = OwnWebFields();
    if (own != nullptr)
      ReplaceFieldHandle(&own->redirect, url);
    else if (url != nullptr)
      DisposeHandle(url);
  };
  services.urlEncode = [](Handle text, bool encodeColon) {
    return URLEncodeHandle(text, encodeColon);
  };
  services.parseReplyHead = [](const void* bytes, SInt32 length) {
    if (server::VWebContext* context = RequestContext())
      (void)context->ReplyHead().ParseReplyHead(bytes, length);
  };
  services.setReplyField = [](const std::string& name, const std::string& value) {
    if (server::VWebContext* context = RequestContext())
      context->ReplyHead().SetField(name, value, true);
  };
  services.sendRawData = [](const void* bytes, SInt32 length, bool chunked) -> OSErr {
    server::WebTaskFields* fields = RequestFields();
    if (fields == nullptr || fields->context == nullptr) return -109;
    return server::WriteReplyBody(*fields, bytes, length, chunked);
  };
  services.setCgiPaths = [](Handle script, Handle program) {
    server::VWebContext* context = RequestContext();
    if (context == nullptr) {
      if (script != nullptr) DisposeHandle(script);
      if (program != nullptr) DisposeHandle(program);
      return;
    }
    context->ReplaceHandle(server::VWebContext::Slot::kCgiPath, script);
    context->ReplaceHandle(server::VWebContext::Slot::kCgiArgument, program);
  };
  services.rewritePageForSession = &RewritePageForSession;
  services.setDefaultHomePage = [](const std::string& page) {
    server::CurrentWebSettings().WebHomePage = page;
  };
  services.setPaging = &SetPaging;
  services.openUrlInBrowser = [](const std::string& url) { return server::OpenUrlInBrowser(url); };
}

}  // namespace app
