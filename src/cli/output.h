#pragma once

#include "core/base/atomicwriter.h"

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrix::cli {

// Buffered output to a file descriptor with every write checked. After the first failure later
// writes are dropped, and Close reports the failure, so a full disk or a closed pipe is never
// taken for success.
class TOutput final : public TByteSink {
public:
    // `name` is how a message calls the output: "standard output" or the file's name.
    TOutput(int fd, QString name);
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;
    ~TOutput() override;

    // For a descriptor that was closed when the program started (and now holds /dev/null so that
    // no file opened later takes its number): every write fails as on a closed descriptor.
    void MarkClosed() { FClosedAtStart = true; }

    void Write(QByteArrayView bytes) override;
    // The text in UTF-8 and a line end.
    void Line(const QString& text);
    bool Failed() const { return FErrno != 0; }
    // Writes out what is buffered (a line that must not be lost when the program is stopped).
    void Flush();
    // Writes out the buffer and closes the descriptor; the first failure as a sentence naming the
    // output and the system's reason, or nothing.
    std::optional<QString> Close();

private:
    int FFd;
    QString FName;
    QByteArray FBuffer;
    int FErrno = 0;
    bool FWritten = false;
    bool FClosedAtStart = false;
};

} // namespace kestrix::cli
