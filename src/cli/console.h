#pragma once

#include "app/atomicwriter.h"

#include <cstdio>
#include <QString>

namespace kestrix::cli {

void Print(const QString& text);      // stdout, UTF-8, with a line end
void PrintError(const QString& text); // stderr, UTF-8, with a line end
bool StderrIsTerminal();

// Standard output as a sink; a failed write (a full disk, a closed pipe) is remembered.
class TStdoutSink final : public TByteSink {
public:
    void Write(QByteArrayView bytes) override;
    // Flushes; false when any write failed.
    bool Finish();

private:
    bool FFailed = false;
};

} // namespace kestrix::cli
