#pragma once

#include <QString>
#include <QStringList>

namespace kestrix {

// The text of a localised constant by its name; English when the constant is unknown to the
// current language. An unknown name yields the name itself, so a missing entry is visible.
QString LocalText(const char* constName);

// Fills "%s" and "%d" placeholders in order with the given texts, as the program's Format calls do;
// "%1:s" takes argument 1 and later plain ones go on from there; "%%" is one "%". "{one|many}"
// writes one form when the argument written last (the next one, before any) is "1", else the
// other: "%d of %d {file was|files were} deleted."
QString FormatText(const QString& pattern, const QStringList& args);

} // namespace kestrix
