#pragma once

#include "core/tools/updateinfo.h"
#include "support/tempdir.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kestrix::test {

using namespace Qt::StringLiterals;

// A local HTTPS server (tests/support/https_server.py) on 127.0.0.1 with a self-signed certificate
// made for it; the tests trust that certificate through the settings. Files put under Root() are
// served; /redirect/X answers 302 to X, /truncated/X sends half of X, /slow/X trickles X, /drip/X
// sends a byte of X every 0.2 s (150 at most), and a POST stores its form field ErrorLog in
// posted.txt; a POST to /drip answers a byte every 0.2 s, one to /link with a link in its answer.
class TestHttpsServer {
public:
    TestHttpsServer();
    ~TestHttpsServer();

    bool Start(QString* error);
    QString Host() const; // "127.0.0.1:port"
    QString Url(const QString& path) const;
    QString CertificatePath() const { return FTree.path(u"cert.pem"_s); }
    QString Root() const { return FTree.path(u"www"_s); }
    void PutFile(const QString& path, const QByteArray& content) const;

private:
    TempTree FTree;
    QProcess FProcess;
    int FPort = 0;
};

// An Ed25519 key pair made for one test run.
class TestSigningKey {
public:
    TestSigningKey();
    QString PublicKeyBase64() const;
    QString SignBase64(const QByteArray& content) const;

private:
    QByteArray FPublic;
    QByteArray FSecret;
};

// An offer of `package` at `url` whose manifest (name, version, size, SHA-256) `key` signed.
TUpdateInfo SignedOffer(const TestSigningKey& key, const QString& version, const QString& url,
                        const QByteArray& package);
// The update information file that makes the offer.
QByteArray UpdateInfoText(const TUpdateInfo& info);

} // namespace kestrix::test
