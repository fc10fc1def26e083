#pragma once

#include "core/tools/toolsettings.h"

#include <QString>
#include <QStringList>

namespace kestrix {

// Port of the error-log server when its host names none.
inline constexpr int ErrorLogPort = 8080;

struct TPostResult {
    QString Error;  // empty when the server took the report
    QString Answer; // the server's answer text
};

// "https://host:8080/path" (the host may name its own port); empty when either setting is empty.
QString ErrorLogUrl(const TToolSettings& settings);

// Sends the report as a form-encoded POST over HTTPS, redirections not followed, and waits for the
// answer (status 200, at most 64 KiB are kept).
TPostResult PostErrorLog(const TToolSettings& settings, const QStringList& reportLines);

} // namespace kestrix
