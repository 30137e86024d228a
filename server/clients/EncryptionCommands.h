// The language's encryption commands (688 to 691) over the SSL bundle's RSA
// keys and certificate requests, and the bundle's default key and
// certificate. The dispatcher calls RunEncryptionCommand only while a bundle
// is loaded; without one it reports 113 itself.
//
// Keys travel as BLOBs holding PEM text (the bundle's export form). An
// encrypted BLOB is a 4-byte header 01 01 00 00 followed by PKCS#1 v1.5
// blocks (docs/formats/encrypted-blob.md). Every command sets OK to 0 first
// and to 1 on success; a failure reports command error 113 and leaves its
// first argument as it was.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "server/clients/SslBundleInterface.h"

namespace language {
struct CommandArgs;
}

namespace server {

inline constexpr SInt16 kEncryptionCommandError = 113;
// The length 688 uses when its length argument is 0 or absent.
inline constexpr SInt32 kDefaultKeyPairBits = 2048;
inline constexpr SInt32 kEncryptedBlobHeaderLength = 4;

// Commands 688 (key pair), 689 (encrypt a BLOB), 690 (decrypt a BLOB) and 691
// (certificate request); any other number does nothing.
void RunEncryptionCommand(language::CommandArgs* args);

// The room encryption needs for `dataBytes` with a key of `keyBytes`: K + 11
// below one block's payload (S < K - 11), else (S / (K - 11) + 1) x (K + 11).
// 0 for a key too small to carry a byte.
SInt64 EncryptionOutputBound(SInt64 keyBytes, SInt64 dataBytes);
// Decryption never writes more than it reads.
SInt64 DecryptionOutputBound(SInt64 dataBytes);

// The default credentials as bundle objects (the caller frees them with the
// bundle's SLDTRSAKey and SLDTx509): the application's 'PKEY' or 'CERT' 485
// when one of the open resource files has it, else the structure folder's
// "key.pem" or "cert.pem". Null without a bundle or when nothing loads.
SslRsaKey* NewDefaultPrivateKey();
SslCertificate* NewDefaultCertificate();
// Only the files; null when the file does not exist.
SslRsaKey* NewFileKey();
SslCertificate* NewFileCertificate();
// True when the path is not empty and the file opens for reading.
bool SslFileExists(const std::string& posixPath);

}  // namespace server
