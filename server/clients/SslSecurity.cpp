/*
 * Keeps the SSL bundle's hook and two switches in one process-wide record behind free functions;
 * the hook is asked again on each GetSslSecurity call.
 */
#include "server/clients/SslSecurity.h"

namespace server {

namespace {

struct SslSecurityState {
  SslBundleHooks hooks;
  bool webSslEnabled = false;
  bool secureWebListener = false;
};

// Built on the first call, so code run during static initialisation can use it.
SslSecurityState& SslSecurityGlobals() {
  static SslSecurityState state;
  return state;
}

}  // namespace

SslBundleHooks& SslBundle() { return SslSecurityGlobals().hooks; }

Security* GetSslSecurity() { return SslBundle().security(); }

bool IsSslBundleLoaded() { return GetSslSecurity() != nullptr; }

void SetWebSslEnabled(bool enabled) { SslSecurityGlobals().webSslEnabled = enabled; }

bool WebSslEnabled() { return SslSecurityGlobals().webSslEnabled; }

void SetSecureWebListenerSwitch(bool on) { SslSecurityGlobals().secureWebListener = on; }

bool SecureWebListenerSwitch() { return SslSecurityGlobals().secureWebListener; }

}  // namespace server
