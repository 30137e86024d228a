#include "server/web/protocol/WebMethods.h"

namespace server {

WebMethodHooks& CurrentWebMethodHooks() {
  static WebMethodHooks hooks;
  return hooks;
}

Handle BuildWebMethodParameters(const std::string&, SInt16* count) {
  *count = 0;
  return nullptr;
}
void DisposeWebMethodParameters(Handle) {}
bool CheckWebAuthentication(const std::string&, const std::string&, Handle, SInt16,
                            VSecurityToken** token) {
  if (token) *token = nullptr;
  return false;
}
bool AuthenticateWebRequest(const std::string&, VSecurityToken** token) {
  if (token) *token = nullptr;
  return false;
}
SInt16 RunWebMethod(const std::string&, std::string*, SInt16*) { return kWebMethodRefused; }
void RunCompilerWebMethod() {}
SInt16 RunActionUrl(const std::string&, const std::string&, Handle, SInt16) {
  return kWebMethodRefused;
}
SInt32 RunWebConnection(const std::string&) { return 0; }
bool RunWebConnectionMethod(const std::string&, Handle, SInt16) { return false; }
PrivilegeSwitcher::PrivilegeSwitcher(SInt32) {}
PrivilegeSwitcher::~PrivilegeSwitcher() = default;
bool PrivilegesSwitched() { return false; }
SInt32 PrivilegeSwitchDepth() { return 0; }
SInt16 WebDefaultUserNumber() { return -1; }
void InstallWebMethods() {}
void RemoveWebMethods() {}

}  // namespace server
