#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/stat.h>

namespace kestrix {

// Where an export or a list goes, piece by piece.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(QByteArrayView bytes) = 0;
};

// An output file written in one pass through a buffer. What is at `path` decides how:
// - nothing, or a regular file: a temporary name in the same folder (readable by the owner only)
//   renamed over `path` by Commit, so a crash or a failed write leaves the old file, or none,
//   never half of the new one; the file replaced must still be the one seen at the start;
// - a character device (a terminal, /dev/null), a FIFO: written in place, never replaced;
// - a symbolic link: never replaced, nor its target's folder entry; the target is written in
//   place when it is a regular file the user may write, a character device or a FIFO;
// - anything else (a folder, a socket, a block device): refused, nothing written.
// The first failure sticks: later writes are dropped and Commit reports it. Without Commit the
// temporary file is removed.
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
    void OpenTemporary();
    void OpenInPlace(const struct stat& seen, bool truncate);
    bool Rename();
    void Flush();
    void Fail(const QString& what, int error);
    void Refuse(const QString& why);
    void Discard();

    QString FPath;
    QByteArray FTarget; // the encoded absolute path
    QByteArray FTempName;
    int FFd = -1;
    bool FInPlace = false;
    bool FReplaces = false; // a regular file is at FTarget: FTargetDev/Ino
    dev_t FTargetDev = 0;
    ino_t FTargetIno = 0;
    QByteArray FBuffer;
    qsizetype FBufferSize;
    QString FError;
};

} // namespace kestrix
