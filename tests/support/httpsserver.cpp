/*
 * Runs a local HTTPS server as a child process and builds signed update offers for tests. Start
 * must come first: openssl makes a self-signed certificate and key in the temporary tree, then a
 * Python script is launched with the www root, the certificate and the key, and it prints its port
 * as its first line. Host and Url use that port, so they only make sense after Start returns true.
 * TestSigningKey holds an Ed25519 key pair from libsodium, which SignedOffer uses to sign the
 * manifest of a package; UpdateInfoText turns the resulting offer into text.
 */
#include "support/httpsserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <sodium.h>

namespace kestrix::test {

TestHttpsServer::TestHttpsServer() {
    // The www folder is made here so that Root() exists before Start hands it to the server and
    // before any PutFile.
    FTree.mkdir(u"www"_s);
}

// Waits up to 5 s for the server to end on its own, then kills it and waits again, so the process
// has ended before FProcess is destroyed.
TestHttpsServer::~TestHttpsServer() {
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.closeWriteChannel(); // the server ends when its input closes
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
}

bool TestHttpsServer::Start(QString* error) {
    QProcess openssl;
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                   u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                   u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s,
                   FTree.path(u"key.pem"_s), u"-out"_s, CertificatePath()});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        *error = u"openssl failed: "_s + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    FProcess.start(u"python3"_s, {QStringLiteral(KESTRIX_SOURCE_DIR "/tests/support/https_server.py"), Root(),
                                  CertificatePath(), FTree.path(u"key.pem"_s)});
    // The first output is expected to be the port line, so a server that prints nothing within 20
    // s counts as not started.
    if (!FProcess.waitForStarted(10000) || !FProcess.waitForReadyRead(20000)) {
        *error =
            u"the test server did not start: "_s + QString::fromLocal8Bit(FProcess.readAllStandardError());
        return false;
    }
    // Only one line is read: "43817\n" gives 43817, while text that does not parse gives 0, which
    // the check below rejects.
    FPort = FProcess.readLine().trimmed().toInt();
    if (FPort <= 0) {
        *error = u"the test server gave no port"_s;
        return false;
    }
    return true;
}

QString TestHttpsServer::Host() const {
    return u"127.0.0.1:%1"_s.arg(FPort);
}

QString TestHttpsServer::Url(const QString& path) const {
    return u"https://"_s + Host() + path;
}

// `path` is relative to Root(); missing folders are made and an existing file is truncated. A
// failure aborts the whole test process through qFatal instead of returning.
void TestHttpsServer::PutFile(const QString& path, const QByteArray& content) const {
    const QString full = Root() + u'/' + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the test server's file");
}

TestSigningKey::TestSigningKey()
    : FPublic(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized),
      FSecret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized) {
    // sodium_init returns a negative value only on failure and 1 when already initialised, so
    // making several keys works.
    if (sodium_init() < 0 || crypto_sign_keypair(reinterpret_cast<unsigned char*>(FPublic.data()),
                                                 reinterpret_cast<unsigned char*>(FSecret.data())) != 0)
        qFatal("libsodium cannot make a key pair");
}

QString TestSigningKey::PublicKeyBase64() const {
    return QString::fromLatin1(FPublic.toBase64());
}

QString TestSigningKey::SignBase64(const QByteArray& content) const {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The signature is detached (crypto_sign_BYTES long), and the null pointer means its length is
    // not reported back.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.constData()),
                         static_cast<unsigned long long>(content.size()),
                         reinterpret_cast<const unsigned char*>(FSecret.constData()));
    return QString::fromLatin1(signature.toBase64());
}

TUpdateInfo SignedOffer(const TestSigningKey& key, const QString& version, const QString& url,
                        const QByteArray& package) {
    // Fields are filled in declaration order, with the third left empty; Size is the package's
    // byte count and Sha256 its lower-case hex digest.
    TUpdateInfo info{
        version,
        url,
        {},
        package.size(),
        QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())};
    // The manifest is built from the fields set above, so the signature covers them, and any later
    // change to them invalidates it.
    info.Signature = key.SignBase64(UpdateManifest(info));
    return info;
}

QByteArray UpdateInfoText(const TUpdateInfo& info) {
    // Writes one "Name: value" per line with CRLF endings, in UTF-8. For example, Size 1024 gives
    // "Size: 1024\r\n".
    return (u"Version: "_s + info.Version + u"\r\nDownloadUrl: "_s + info.DownloadUrl + u"\r\nSize: "_s +
            QString::number(info.Size) + u"\r\nSHA256: "_s + info.Sha256 + u"\r\nSignature: "_s +
            info.Signature + u"\r\n"_s)
        .toUtf8();
}

} // namespace kestrix::test
