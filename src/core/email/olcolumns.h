#pragma once

#include "core/email/olrecords.h"
#include "core/scan/columns.h"

#include <functional>
#include <QLocale>

namespace kestrix::email {

// The text of an e-mail row's cell: folder path, group, size, sender, To line, subject, and the
// received time as the locale's short date and long time ("c"; the time left out at midnight).
QString EmailCellText(const TOlMailItem& item, TKSXColumn column, const QLocale& locale = QLocale());

// The comparison that sorting the e-mail list by a column uses (ascending; negate for descending).
using TOlItemComparison = std::function<int(const TOlMailItem&, const TOlMailItem&)>;
TOlItemComparison EmailColumnComparison(TKSXColumn column);

} // namespace kestrix::email
