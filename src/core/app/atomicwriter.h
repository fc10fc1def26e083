#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrix {

// Where an export or a list goes, piece by piece.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(QByteArrayView bytes) = 0;
};

// A file written in one pass through a buffer, to a temporary name in the same folder (readable
// by the owner only), and renamed over `path` by Commit: a crash or a failed write leaves the old
// file, or none, never half of the new one. The first failure sticks: later writes are dropped and
// Commit reports it. Without Commit the temporary file is removed.
class TAtomicFileWriter final : public TByteSink {
public:
    explicit TAtomicFileWriter(const QString& path, qsizetype bufferSize = 1 << 18);
    ~TAtomicFileWriter() override;
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void Write(QByteArrayView bytes) override;
    // Flushes, syncs, closes and renames. False with the reason in Error() on any failure.
    bool Commit();
    bool Failed() const { return !FError.isEmpty(); }
    QString Error() const { return FError; }

private:
    void Flush();
    void Fail(const QString& what, int error);
    void Discard();

    QString FPath;
    QByteArray FTempName;
    int FFd = -1;
    QByteArray FBuffer;
    qsizetype FBufferSize;
    QString FError;
};

} // namespace kestrix
