#pragma once

#include "support/tempdir.h"

#include <QString>
#include <QStringList>

namespace sonvera::test {

// Whether a program is on the PATH (or, for an absolute path, exists).
bool HaveTool(const QString& program);
// Runs a program to its end; throws with its error output when it fails.
QByteArray RunTool(const QString& program, const QStringList& arguments);

// A WAV file of a sine tone made by ffmpeg.
QString SineWav(const kestrix::test::TempTree& tree, const QString& name, double seconds,
                int sampleRate = 44100, int channels = 2);

} // namespace sonvera::test

// Skips the test when an encoder it needs is not installed (scripts/setup.sh installs them).
#define SONVERA_REQUIRE_TOOL(program)                                                                        \
    do {                                                                                                     \
        if (!::sonvera::test::HaveTool(QStringLiteral(program)))                                             \
            GTEST_SKIP() << program << " is not installed";                                                  \
    } while (false)
