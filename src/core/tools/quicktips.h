#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

// The tips of the current language: QuickTip0..QuickTip5, leaving out the empty ones.
QStringList LoadQuickTips();

// The rotation position brought into the list: below 0 the last tip, at or past the end the
// position modulo the count. An empty list leaves it alone.
int CorrectTipIndex(int index, int count);

} // namespace kestrix
