#pragma once

#include "core/tools/updateinfo.h"

#include <QString>

namespace kestrix {

// Checks the offer's Ed25519 signature (base64) of its manifest (UpdateManifest) against the public
// key (base64). Returns an empty text when it is valid, else why it is not.
QString VerifyOfferSignature(const TUpdateInfo& info, const QString& publicKeyBase64);

// Checks that the file is the package the offer describes: its size and its SHA-256. The file is
// read through a descriptor opened without following links. Empty text, or why it is not.
QString CheckInstallerAgainstOffer(const QString& path, const TUpdateInfo& info);

} // namespace kestrix
