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

// A variable name that suggests a secret (key, token, password, cookie, session...).
bool IsSecretName(const QString& name);

// "0.00 MB RAM" below 1 GiB, else "0.00 GB RAM".
QString MemoryText(quint64 bytes);

} // namespace kestrix
