/*
 * Turns the [AutoUpdate] and [ErrorLog] sections of an INI file into TToolSettings, trimming every
 * text value. It also picks the update key: the configured one, else the one compiled in.
 */
#include "core/tools/toolsettings.h"

#include "core/base/buildversion.h"

namespace kestrix {

using namespace Qt::StringLiterals;

TToolSettings ReadToolSettings(const TIniFile& ini) {
    const QString update = u"AutoUpdate"_s;
    const QString errorLog = u"ErrorLog"_s;
    TToolSettings s;
    s.UpdateHost = ini.ReadString(update, u"UpdateHost"_s, {}).trimmed();
    s.UpdatePublicKey = ini.ReadString(update, u"UpdatePublicKey"_s, {}).trimmed();
    s.UpdateCertificates = ini.ReadString(update, u"UpdateCertificates"_s, {}).trimmed();
    s.ErrorLogHost = ini.ReadString(errorLog, u"Host"_s, {}).trimmed();
    s.ErrorLogPath = ini.ReadString(errorLog, u"Path"_s, {}).trimmed();
    const int deadline = ini.ReadInteger(update, u"RequestDeadline"_s, DefaultRequestDeadlineSeconds);
    // Only values from 1 to 86400 seconds are taken; 0, a negative value or 90000 gives the
    // default of 60.
    s.RequestDeadlineSeconds =
        deadline > 0 && deadline <= 24 * 3600 ? deadline : DefaultRequestDeadlineSeconds;
    return s;
}

TToolSettings LoadToolSettings(const QString& settingsPath) {
    TIniFile ini;
    // An empty path or a failed load returns a default-constructed TToolSettings, which checks
    // nothing and sends nothing.
    if (settingsPath.isEmpty() || !ini.Load(settingsPath))
        return {};
    return ReadToolSettings(ini);
}

QString BuiltInUpdatePublicKey() {
    return QStringLiteral(KESTRIX_UPDATE_PUBLIC_KEY);
}

QString EffectiveUpdatePublicKey(const TToolSettings& settings) {
    return settings.UpdatePublicKey.isEmpty() ? BuiltInUpdatePublicKey() : settings.UpdatePublicKey;
}

} // namespace kestrix
