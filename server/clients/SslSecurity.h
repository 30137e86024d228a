// The SSL bundle as the network layer sees it: one `Security` object that
// makes and releases secure sockets and answers which connections must be
// secure. The object exists only while the bundle is loaded; until the
// server has an SSL bundle, `GetSslSecurity` answers null everywhere and
// every secure operation takes its "no SSL bundle" path.
//
// The host hands the object to the components in the call block (state and
// option security members); a component never looks for it itself.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

// A secure socket made by the bundle; opaque to the network layer.
struct SecureSocket;

class Security {
 public:
  virtual ~Security() = default;
  // A secure socket object not yet bound to a descriptor; null on failure.
  virtual SecureSocket* MakeSecureSocket() = 0;
  // Wraps an open plain socket descriptor, which the secure socket takes
  // over (releasing it closes the descriptor); null on failure.
  virtual SecureSocket* WrapSocket(int descriptor) = 0;
  virtual void ReleaseSecureSocket(SecureSocket* socket) = 0;
  // Private key and certificate (PEM text) of the secure web listener, from
  // the key and certificate files. False when there are none.
  virtual bool WebListenerCredentials(std::string* key, std::string* certificate) = 0;
  // The same for the secure client/server listener: the application's own
  // key and certificate resources when present, otherwise the files.
  virtual bool ClientServerCredentials(std::string* key, std::string* certificate) = 0;
  // Whether client/server connections are secure (the flag that
  // SetWebSslEnabled records).
  virtual bool ClientServerConnectionsSecure() = 0;
  virtual bool OutgoingConnectionsSecure() = 0;
  virtual bool SecureWebListenerEnabled() = 0;
};

// The TLS security of the loaded SSL bundle. LoadSslBundle (server/clients/SslBundle.cpp) installs
// it when a bundle loads (app/NetworkServices.cpp loads it); tests put a stand-in. Empty: no
// security, so no connection is encrypted.
struct SslBundleHooks {
  Security* (*security)() = nullptr;
};
SslBundleHooks& SslBundle();

// The bundle's `Security` object; null while no bundle is loaded.
Security* GetSslSecurity();
bool IsSslBundleLoaded();

// The database's "secure connections" setting ('eSSL'), read again when the
// server is published.
void SetWebSslEnabled(bool enabled);
bool WebSslEnabled();
// The web settings' secure-listener switch ('eSSL' -1), read at publish:
// the secure web listener opens only while it is on.
void SetSecureWebListenerSwitch(bool on);
bool SecureWebListenerSwitch();

}  // namespace server
