#include "app/localtext.h"

#include "app/languages.h"

namespace kestrix {

QString LocalText(const char* constName) {
    return LanguageManager().ConstantText(QString::fromUtf8(constName));
}

QString FormatText(const QString& pattern, const QStringList& args) {
    QString out;
    out.reserve(pattern.size() + 16 * args.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == u's' || pattern[i + 1] == u'd')) {
            out += next < args.size() ? args[next] : QString();
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace kestrix
