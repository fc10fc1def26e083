#include "core/tools/quicktips.h"

#include "core/base/languages.h"

namespace kestrix {

using namespace Qt::StringLiterals;

QStringList LoadQuickTips() {
    QStringList tips;
    for (int i = 0; i <= 5; ++i) {
        const QString name = u"QuickTip"_s + QString::number(i);
        if (QString tip = LanguageManager().ConstantText(name); !tip.isEmpty() && tip != name)
            tips << tip;
    }
    return tips;
}

int CorrectTipIndex(int index, int count) {
    if (count <= 0)
        return index;
    if (index < 0)
        return count - 1;
    return index >= count ? index % count : index;
}

} // namespace kestrix
