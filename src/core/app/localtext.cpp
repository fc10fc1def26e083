#include "app/localtext.h"

#include "app/textconstants.h"

#include <cstring>

namespace kestrix {

QString LocalText(const char* constName) {
    for (const auto& c : EnglishTextConstants())
        if (std::strcmp(c.Name, constName) == 0)
            return QString::fromUtf8(c.English);
    return QString::fromUtf8(constName);
}

QString FormatText(const QString& pattern, const QStringList& args) {
    QString out;
    out.reserve(pattern.size() + 16 * args.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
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
