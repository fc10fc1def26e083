/*
 * Looks up translated constant texts and fills their placeholders with arguments.
 */
#include "app/localtext.h"

#include "app/languages.h"

namespace kestrix {

QString LocalText(const char* constName) {
    return LanguageManager().ConstantText(QString::fromUtf8(constName));
}

// "%s" and "%d" take the next argument. "%N:s" takes argument N and continues with N+1. "%%" gives
// one percent sign. Any other "%" is copied unchanged. For example, "%1:s then %0:s" with
// {"a","b"} gives "b then a".
QString FormatText(const QString& pattern, const QStringList& args) {
    QString out;
    out.reserve(pattern.size() + 16 * args.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // "%s", "%d", or "%N:s" with an argument index so that a translation may reorder them.
        qsizetype j = i + 1;
        // Only ASCII digits count, so toLongLong can parse the index.
        while (j < pattern.size() && pattern[j].isDigit() && pattern[j].unicode() < 0x80)
            ++j;
        const bool indexed = j > i + 1 && j < pattern.size() && pattern[j] == u':';
        const qsizetype type = indexed ? j + 1 : i + 1;
        if ((indexed || j == i + 1) && type < pattern.size() &&
            (pattern[type] == u's' || pattern[type] == u'd')) {
            if (indexed) {
                bool ok = false;
                next = pattern.sliced(i + 1, j - i - 1).toLongLong(&ok);
                if (!ok)
                    next = args.size(); // past the arguments: an empty text
            }
            // A missing argument gives empty text instead of an error. For example, "%s-%s" with
            // {"a"} gives "a-".
            out += next >= 0 && next < args.size() ? args[next] : QString();
            ++next;
            i = type;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace kestrix
