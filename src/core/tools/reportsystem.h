#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace kestrix {

// The parts of the exception report that describe the machine and the process.
QStringList ApplicationLines();
QStringList SystemInformationLines();
QStringList LoadedModuleLines();
QStringList RunningProcessLines();
QStringList EnvironmentLines(const QProcessEnvironment& environment);

// Variables whose values the report shows (locale, desktop, display, toolkit); every other one
// is listed by name with its value hidden.
bool IsHarmlessVariable(const QString& name);
// The text with the credentials of every URL in it ("user:password@") replaced by "(hidden)".
QString HideUrlCredentials(const QString& text);

// "0.00 MB RAM" below 1 GiB, else "0.00 GB RAM".
QString MemoryText(quint64 bytes);

} // namespace kestrix
