/*
 * Lets the first process claim a lock file and listen on a local socket in the same folder, and
 * lets later processes send their arguments to it. Each message is a 32-bit length prefix followed
 * by the data-stream encoded argument list. The receiver waits until the whole message is
 * buffered, replies with one byte and emits ArgumentsReceived. The sender keeps retrying the
 * connection until its deadline, because the first instance holds the lock before it listens.
 */
#include "gui/app/singleinstance.h"

#include "core/platform/folderpaths.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// A message is the byte count and the argument list in Qt's data stream form.
QByteArray Encode(const QStringList& arguments) {
    QByteArray body;
    QDataStream bodyStream(&body, QIODevice::WriteOnly);
    bodyStream << arguments;
    QByteArray message;
    QDataStream messageStream(&message, QIODevice::WriteOnly);
    // The size is written through its own stream as a fixed four-byte quint32, so the reader can
    // peek it before the body has arrived.
    messageStream << static_cast<quint32>(body.size());
    return message + body;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), FFolder(WithTrailingSlash(folder)),
      FLock(WithTrailingSlash(folder) + u"Kestrix.lock"_s) {
    FLock.setStaleLockTime(0); // stale only when the holder is gone
    // Each accepted socket is read through ReadConnection and deletes itself once the peer
    // disconnects.
    connect(&FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, &TSingleInstance::ReadConnection);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

TSingleInstance::~TSingleInstance() {
    FServer.close();
}

QString TSingleInstance::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString TSingleInstance::SocketPath() const {
    return FFolder + u"Kestrix.socket"_s;
}

// A missing folder is created and opened to the owner only. tryLock(0) fails at once instead of
// waiting. A held lock (LockFailedError) means another instance runs; any other error means no
// lock can be made, so this process runs alone without listening.
bool TSingleInstance::Claim() {
    if (!QFileInfo(FFolder).isDir()) {
        QDir().mkpath(FFolder);
        QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!FLock.tryLock(0))
        return FLock.error() != QLockFile::LockFailedError;
    QLocalServer::removeServer(SocketPath()); // left by a process that ended without cleaning up
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    FServer.listen(SocketPath());
    return true;
}

void TSingleInstance::ReadConnection() {
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    // Nothing is consumed until the whole message is buffered. The size is only peeked, and a
    // short buffer leaves the bytes for the next readyRead. For example, a size of 40 needs 44
    // bytes available.
    if (socket == nullptr || socket->bytesAvailable() < static_cast<qint64>(sizeof(quint32)))
        return;
    quint32 size = 0;
    QDataStream sizeStream(socket->peek(sizeof(quint32)));
    sizeStream >> size;
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint32) + size))
        return;
    socket->read(sizeof(quint32));
    QStringList arguments;
    QDataStream argumentStream(socket->read(size));
    argumentStream >> arguments;
    // This one-byte reply is what SendArguments waits for.
    socket->write("1");
    socket->flush();
    Q_EMIT ArgumentsReceived(arguments);
}

bool TSingleInstance::SendArguments(const QStringList& arguments, int timeoutMs) {
    QStringList absolute;
    for (const QString& argument : arguments) {
        // Arguments that neither start with "-" nor are blank are taken as paths and made absolute
        // against this process's working directory, which the first instance may not share.
        const bool path = !argument.startsWith(u'-') && !argument.trimmed().isEmpty();
        absolute << (path ? QFileInfo(argument).absoluteFilePath() : argument);
    }
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The first instance may still be starting: it holds the lock before it listens.
    while (true) {
        socket.connectToServer(SocketPath());
        // Each attempt waits at most 500 ms or the time left, whichever is shorter, with 50 ms
        // pauses between attempts.
        if (socket.waitForConnected(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(Encode(absolute));
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    // The answer tells that the arguments arrived before this process ends.
    const bool answered = socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    socket.disconnectFromServer();
    return answered;
}

} // namespace kestrix::gui
