#pragma once

#include <QString>

namespace kestrix {

// Checks the detached Ed25519 signature (base64) of the file's bytes against the public key
// (base64). The file is read through a descriptor opened without following links. Returns an
// empty text when the signature is valid, else why it is not.
QString VerifyInstallerSignature(const QString& path, const QString& signatureBase64,
                                 const QString& publicKeyBase64);

} // namespace kestrix
