// The request side of the web command services: what the request commands
// read of the running process's request context and of the page cache, the
// web character sets, the process's web folder and the component modules.
#include <string>

#include "app/LanguageCommandServices.h"
#include "language/commands/FolderLocationCommands.h"
#include "language/commands/WebCommandServices.h"
#include "platform/Memory.h"
#include "platform/VolumeFolderIds.h"
#include "plugins/host/ComponentModules.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebPostedForms.h"
#include "server/web/protocol/WebTaskFields.h"

namespace app {

namespace {

// The request context of the running process; null outside a web process
// or before its first request. The fields are only looked at, never made:
// the commands ask for the context only in a web process, which has them.
server::VWebContext* ServedRequestContext() {
  server::WebTaskFields* web = server::CurrentWebFields();
  return web != nullptr ? web->context : nullptr;
}

std::string ContextHandleText(Handle h) {
  return h != nullptr ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}

struct FormSink {
  language::commands::WebCommandServices::FormFieldSink sink;
  void* data;
};

void PassFormField(const std::string& name, const std::string& value, bool, void* data) {
  auto* form = static_cast<FormSink*>(data);
  form->sink(name, value, form->data);
}

bool ForEachFormField(language::commands::WebCommandServices::FormFieldSink sink, void* data) {
  server::VWebContext* context = ServedRequestContext();
  if (context == nullptr) return false;
  const std::string form = context->GetFormData();
  if (form.empty()) return false;
  FormSink pass{sink, data};
  server::ParseMultipartForm(form, context->GetHandle(server::VWebContext::Slot::kBoundary),
                             &PassFormField, &pass);
  return true;
}

// The web folder command: the process's web folder, set from the web root
// setting first when the process has none yet. The setting names a folder
// relative to the database, as the web server reads it (a relative path
// given to SetProcessWebFolder would start inside the root it names): the
// root is prepared from it and becomes the process's folder.
OSErr ProcessWebFolderFromSetting(const std::string&, FSRef* folder) {
  if (!ProcessWebFolder().IsSet()) {
    if (OSErr err = PrepareWebRoot(false)) return err;
    SetProcessWebFolderValue(CurrentWebRoot());
  }
  const WebFolder set = ProcessWebFolder();
  return FSMakeRefFromFolderID(set.volume, set.directory, folder);
}

}  // namespace

void FillWebRequestServices(language::commands::WebCommandServices& services) {
  services.requestMethod = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr ? context->GetMethod() : SInt16(0);
  };
  services.requestMethodText = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr ? context->GetMethodToken() : std::string();
  };
  services.requestVersion = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr ? context->GetVersion() : SInt16(0x100);
  };
  services.fullUrl = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr ? context->GetFullUrl() : std::string();
  };
  services.countHeaderFields = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr ? context->CountHeaderFields() : 0;
  };
  // The commands count fields from 1, the context from 0.
  services.headerFieldAt = [](SInt32 index, std::string* name, std::string* value) {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr && context->GetHeaderFieldAt(index - 1, name, value);
  };
  services.wholeRequest = [] {
    server::WebTaskFields* web = server::CurrentWebFields();
    if (web == nullptr || web->context == nullptr) return std::string();
    // Made once per request (the web method's parameters made it before
    // the method ran, while the request buffer still held the head).
    return web->context->GetRequestText(LockBufferData(&web->request),
                                        GetBufferLength(&web->request));
  };
  services.formData = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr ? context->GetFormData() : std::string();
  };
  services.multipartBoundary = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr
               ? ContextHandleText(context->GetHandle(server::VWebContext::Slot::kBoundary))
               : std::string();
  };
  services.requestBody = [] {
    server::VWebContext* context = ServedRequestContext();
    return context != nullptr
               ? ContextHandleText(context->GetHandle(server::VWebContext::Slot::kBody))
               : std::string();
  };
  services.isSecure = [] {
    server::WebTaskFields* web = server::CurrentWebFields();
    return web != nullptr && web->context != nullptr && web->context->IsSecure(*web);
  };
  services.forEachFormField = &ForEachFormField;

  services.pageCacheStats = &GetWebCacheStats;
  services.pageCacheEntry = &GetWebCacheEntry;

  services.toWebCharacterSet = &WebConvertOutgoingHandle;
  services.fromWebCharacterSet = &WebConvertIncoming;

  services.webRootSetting = [] { return WebFolders().settings.webPath; };
  services.setProcessWebFolder = &SetProcessWebFolder;
  language::commands::FolderLocationWebHooks().rootSetting = [] {
    return WebFolders().settings.webPath;
  };
  language::commands::FolderLocationWebHooks().processWebFolder = &ProcessWebFolderFromSetting;

  services.mapResourceId = [](const std::string& module, ResType type, SInt16 id) {
    plugins::ModuleMgr* modules = plugins::CurrentModuleManager();
    return modules != nullptr ? modules->MapResourceId(module, type, id) : id;
  };
  services.isObjectAvailable = [](ResType kind, SInt16 id) {
    plugins::ModuleMgr* modules = plugins::CurrentModuleManager();
    return modules == nullptr || modules->IsObjectAvailable(kind, id);
  };
}

}  // namespace app
