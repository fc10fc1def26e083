#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <utility>

namespace kestrix::test {

// A Dovecot IMAP server of the test's own on 127.0.0.1: its configuration, a free port, a
// self-signed certificate and one user whose Maildir the test fills directly.
class TDovecotServer {
public:
    // extraConfig: lines added to the server's configuration (e.g. a narrower capability list).
    explicit TDovecotServer(QString extraConfig = {});
    ~TDovecotServer();
    TDovecotServer(const TDovecotServer&) = delete;
    TDovecotServer& operator=(const TDovecotServer&) = delete;

    // Empty when the server runs; else why it could not start.
    const QString& Failure() const { return FFailure; }
    int Port() const { return FPort; }
    QString User() const { return QStringLiteral("tester"); }
    QString Password() const { return QStringLiteral("s3cret-test"); }
    // Further users whose passwords no quoted string can carry: (user, password bytes). Dovecot
    // itself refuses a password with a CR or LF after it has received it ("password having illegal
    // chars" in its log); one that is not UTF-8 logs in.
    static QList<std::pair<QString, QByteArray>> AwkwardLogins() {
        return {{QStringLiteral("crlf"), QByteArray("line\rbreak\nand more")},
                {QStringLiteral("latin"), QByteArray("p\xE4ss \xFF\xFEword")},
                {QStringLiteral("cr"), QByteArray("only\rcr")}};
    }
    QString Fingerprint() const { return FFingerprint; }
    // The user's Maildir (INBOX) and a file written into it (owned by the server's mail user).
    QString Maildir() const;
    void WriteMessage(const QString& folderAndSub, const QString& name, const QByteArray& content);
    void Stop();
    // How often the log says that a login brought a password with a CR or LF: proof that the
    // password reached the server whole, inside a well-formed command.
    int LoginsWithControlCharacters() const;

private:
    bool Start();
    QTemporaryDir FDir;
    QString FExtraConfig;
    int FPort = 0;
    QString FFingerprint;
    QString FFailure;
    bool FRunning = false;
};

} // namespace kestrix::test
