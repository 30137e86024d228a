// Loading the SSL bundle ("Q7SLI.bundle" in the extensions folder, kind 6)
// and the `Security` object over it. Without the bundle the server runs
// without TLS: `GetSslSecurity` answers null and every secure operation takes
// its "no SSL bundle" path.
#pragma once

#include <string>

#include "server/clients/SslBundleInterface.h"
#include "server/clients/SslSecurity.h"

namespace server {

inline constexpr const char* kSslBundleFolderName = "Q7SLI.bundle";

// Loads the bundle from the extensions folder. False when it is already
// loaded, cannot be loaded, lacks one of its 13 names or fails to
// initialise; the reason is logged.
bool LoadSslBundle();
// The same from the bundle folder or shared object at a POSIX path.
bool LoadSslBundleFrom(const std::string& posixPath);
// Releases the bundle, its `Security` object and the library (at quit).
void UnloadSslBundle();

// The bundle's exported functions while it is loaded (null otherwise).
struct SslBundleProcs {
  SslInitializeProc initialize = nullptr;
  SslReleaseProc release = nullptr;
  SslMakeRsaKeyProc makeRsaKey = nullptr;
  SslFreeRsaKeyProc freeRsaKey = nullptr;
  SslMakeRequestProc makeCertificateRequest = nullptr;
  SslFreeRequestProc freeCertificateRequest = nullptr;
  SslMakeDigestProc makeDigest = nullptr;
  SslFreeDigestProc freeDigest = nullptr;
  SslMakeSocketProc makeSocket = nullptr;
  SslMakeSocketFromSockProc makeSocketFromSock = nullptr;
  SslFreeSocketProc freeSocket = nullptr;
  SslMakeCertificateProc makeCertificate = nullptr;
  SslFreeCertificateProc freeCertificate = nullptr;
};
const SslBundleProcs* LoadedSslBundleProcs();

// Where the secure listeners' key and certificate files are: the structure
// folder's "key.pem" and "cert.pem" (set when a database opens, each path at
// most 255 bytes, else left empty). Also records the 'eSSL' setting.
void SetSslCertificatePaths(const std::string& structureFolderPosix, bool secureConnections);
void ClearSslCertificatePaths();
const std::string& SslKeyPath();
const std::string& SslCertificatePath();

// The application's own key ('PKEY' 485) or certificate ('CERT' 485) from
// the open resource files; false when none has it.
bool ReadSslCredentialResource(bool certificate, std::string* text);

}  // namespace server
