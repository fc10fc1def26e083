#include "core/base/localtext.h"

#include "core/base/languages.h"

namespace kestrix {

using namespace Qt::StringLiterals;

QString LocalText(const char* constName) {
    return LanguageManager().ConstantText(QString::fromUtf8(constName));
}

namespace {

// "{one|many}" at i: the length of the choice and the form that fits the count, or 0.
qsizetype NumberChoice(const QString& pattern, qsizetype i, const QString& count, QString& chosen) {
    const qsizetype bar = pattern.indexOf(u'|', i + 1);
    const qsizetype end = pattern.indexOf(u'}', i + 1);
    const qsizetype nested = pattern.indexOf(u'{', i + 1);
    if (bar < 0 || end < bar || (nested >= 0 && nested < end))
        return 0;
    chosen =
        count.trimmed() == u"1" ? pattern.sliced(i + 1, bar - i - 1) : pattern.sliced(bar + 1, end - bar - 1);
    return end - i + 1;
}

} // namespace

QString FormatText(const QString& pattern, const QStringList& args) {
    QString out;
    out.reserve(pattern.size() + 16 * args.size());
    qsizetype next = 0;
    QString count; // the argument written last: what "{one|many}" agrees with
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'{') {
            QString chosen;
            if (const qsizetype length =
                    NumberChoice(pattern, i, count.isNull() ? args.value(next) : count, chosen)) {
                out += chosen;
                i += length - 1;
                continue;
            }
        }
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
            count = next >= 0 && next < args.size() ? args[next] : QString(u""_s);
            out += count;
            ++next;
            i = type;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace kestrix
