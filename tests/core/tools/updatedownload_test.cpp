/*
 * Runs the update check, the installer download and the error-log post against one local HTTPS
 * server, and checks that each failure comes back as a readable error, never as a kept file or a
 * wrong offer. The fixture starts the server and creates a signing key once per suite. Settings()
 * points every call at them. Each test first uses PutFile to set what the server serves, then
 * calls CheckUpdateInfo, RunDownload, PostErrorLog or DownloadInstaller. DownloadInstaller follows
 * the update window's order: check the offer, create the file, stream blocks into it, then verify
 * and either keep or remove it.
 */
#include "core/tools/errorlogpost.h"
#include "core/tools/installerfile.h"
#include "core/tools/updatecheck.h"
#include "support/httpsserver.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using test::TestHttpsServer;
using test::TestSigningKey;

// One local HTTPS server for the whole suite: starting openssl and Python takes a moment.
class UpdateServerTest : public ::testing::Test {
protected:
    // A start failure is stored, not asserted, so that SetUp can fail every test with its message;
    // the key is created even when the server did not start.
    static void SetUpTestSuite() {
        Server = new TestHttpsServer;
        QString error;
        if (!Server->Start(&error))
            StartError = error;
        Key = new TestSigningKey;
    }
    // Resetting the static pointers after deleting them keeps them from pointing at freed objects.
    static void TearDownTestSuite() {
        delete Server;
        delete Key;
        Server = nullptr;
        Key = nullptr;
    }
    // Stops a test before it touches a server that did not start, and reports what Start said.
    void SetUp() override { ASSERT_TRUE(StartError.isEmpty()) << StartError.toStdString(); }

    // Aims all requests at the suite's server: its host, its self-signed certificate as the
    // trusted one, and the test key's public half, so only offers signed with Key verify.
    static TToolSettings Settings() {
        TToolSettings s;
        s.UpdateHost = Server->Host();
        s.UpdateCertificates = Server->CertificatePath();
        s.UpdatePublicKey = Key->PublicKeyBase64();
        return s;
    }
    // Writes the information file as CRLF "Name: value" lines. The signature goes in verbatim, so
    // tests that only compare versions pass a placeholder such as "x".
    static void PutInfo(const QString& version, const QString& installer, const QString& signature) {
        Server->PutFile(u"files/autoupdate.txt"_s,
                        (u"Version: "_s + version + u"\r\nDownloadUrl: "_s + Server->Url(installer) +
                         u"\r\nSignature: "_s + signature + u"\r\n"_s)
                            .toUtf8());
    }

    // The package given here need not be the bytes the server serves; the tests build mismatched
    // offers that way.
    static TUpdateInfo Offer(const QString& version, const QString& url, const QByteArray& package,
                             const TestSigningKey& key) {
        return test::SignedOffer(key, version, url, package);
    }

    // Downloads `info`'s installer as the update window does; returns the error (empty = kept).
    static QString DownloadInstaller(const TUpdateInfo& info, TInstallerFile& file,
                                     qint64 maxSize = MaxInstallerSize, std::atomic<bool>* stop = nullptr) {
        QString error = CheckOfferedInstaller(info, Settings(), u"0.1.0.1"_s);
        if (error.isEmpty())
            error = file.Create(InstallerFileName(info.DownloadUrl));
        if (!error.isEmpty())
            return error;
        // Each arriving block is appended to the file; the third callback argument is ignored. The
        // same stop flag is passed as RunDownload's last argument.
        error = RunDownload(
            info.DownloadUrl,
            [&](const char* block, qint64 length, qint64) {
                if (stop)
                    *stop = true; // cancel once the first block arrived
                return file.Append(block, length);
            },
            UpdateDownloadOptions(Settings(), maxSize), stop);
        // Cancellation is checked first, so it reads as "cancelled" whatever RunDownload returned,
        // and the partial file is removed.
        if (stop && *stop) {
            file.Remove();
            return u"cancelled"_s;
        }
        if (!error.isEmpty()) {
            file.Remove();
            return error;
        }
        // Only a complete transfer reaches the final check; after any failure the tests expect
        // file.Path() to be empty.
        return FinishInstallerDownload(file, info, Settings());
    }

    static inline TestHttpsServer* Server = nullptr;
    static inline TestSigningKey* Key = nullptr;
    // Empty means the server started; SetUp reads it before each test.
    static inline QString StartError;
};

// Own version is 0.1.0.1. A higher offer, an equal one and a lower one all parse without error and
// report their version; only NewVersion differs. The placeholder signature does not affect the
// check.
TEST_F(UpdateServerTest, OffersOnlyAHigherVersion) {
    struct Case {
        const char16_t* Offered;
        bool Newer;
    };
    for (const Case c : {Case{u"3.6.0.12", true}, Case{u"0.1.0.1", false}, Case{u"0.0.9.9", false}}) {
        PutInfo(QString::fromUtf16(c.Offered), u"/files/kestrix.deb"_s, u"x"_s);
        const TUpdateCheckResult result = CheckUpdateInfo(Settings(), u"0.1.0.1"_s);
        EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
        EXPECT_EQ(result.Info.Version, QString::fromUtf16(c.Offered));
        EXPECT_EQ(result.NewVersion, c.Newer) << QString::fromUtf16(c.Offered).toStdString();
    }
}

// A file without a Version line and a binary body both give no offer and no error; only the
// oversized body gives an error.
TEST_F(UpdateServerTest, MalformedInformationFilesOfferNothing) {
    Server->PutFile(u"files/autoupdate.txt"_s, "DownloadUrl: https://127.0.0.1/files/kestrix.deb\n");
    TUpdateCheckResult result = CheckUpdateInfo(Settings(), u"0.1.0.1"_s);
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_FALSE(result.NewVersion);

    Server->PutFile(u"files/autoupdate.txt"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    result = CheckUpdateInfo(Settings(), u"0.1.0.1"_s);
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_FALSE(result.NewVersion);

    // 10 MB: refused by size, without being read to its end.
    QByteArray huge = "Version: 99.0.0.0\nDownloadUrl: https://127.0.0.1/k.deb\n";
    // 10 MiB of filler after two valid lines, so the refusal can come only from the size.
    huge.append(QByteArray(10 * 1024 * 1024, 'x'));
    Server->PutFile(u"files/autoupdate.txt"_s, huge);
    result = CheckUpdateInfo(Settings(), u"0.1.0.1"_s);
    EXPECT_TRUE(result.Error.contains(u"larger than"_s)) << result.Error.toStdString();
    EXPECT_FALSE(result.NewVersion);
}

TEST_F(UpdateServerTest, FailuresNameTheirCause) {
    const auto noop = [](const char*, qint64, qint64) {
        return true;
    };
    // A size limit of 0 still lets the small target file through, as the last RunDownload here
    // shows.
    const TDownloadOptions options = UpdateDownloadOptions(Settings(), 0);
    Server->PutFile(u"files/target.txt"_s, "Version: 99.0.0.0\n");
    // A redirection is not followed, whatever its target.
    EXPECT_EQ(RunDownload(Server->Url(u"/redirect/files/target.txt"_s), noop, options),
              u"HTTP Error: 302."_s);
    EXPECT_EQ(RunDownload(Server->Url(u"/files/missing.txt"_s), noop, options), u"HTTP Error: 404."_s);
    // Plain HTTP is refused before any connection.
    EXPECT_TRUE(RunDownload(u"http://"_s + Server->Host() + u"/files/target.txt"_s, noop, options)
                    .contains(u"Only secure (https) addresses"_s));
    // The self-signed certificate counts only where the settings trust it.
    EXPECT_TRUE(RunDownload(Server->Url(u"/files/target.txt"_s), noop, TDownloadOptions{})
                    .startsWith(u"Failed to download from"_s));
    EXPECT_EQ(RunDownload(Server->Url(u"/files/target.txt"_s), noop, options), QString());

    // An empty host is reported with NoUpdateServerText before any request.
    TToolSettings none = Settings();
    none.UpdateHost.clear();
    EXPECT_EQ(CheckUpdateInfo(none, u"0.1.0.1"_s).Error, NoUpdateServerText());
}

TEST_F(UpdateServerTest, KeepsOnlyASignedCompleteInstaller) {
    // The 24-byte ar header plus 200000 bytes gives 200024 bytes, the size quoted in the "more
    // bytes than signed" case.
    const QByteArray package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(200000, 'p');
    Server->PutFile(u"files/kestrix_9.0.deb"_s, package);
    const TUpdateInfo info = Offer(u"9.0.0.0"_s, Server->Url(u"/files/kestrix_9.0.deb"_s), package, *Key);

    {
        TInstallerFile file;
        EXPECT_EQ(DownloadInstaller(info, file), QString());
        QFile kept(file.Path());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), package);
        struct stat st {};
        // The mode is read from the folder that holds the file, not from the file itself.
        ASSERT_EQ(stat(QFileInfo(file.Path()).absolutePath().toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u); // nobody else can swap the file before it is opened
        // The path is saved first, because Remove empties Path().
        const QString path = file.Path();
        file.Remove();
        EXPECT_FALSE(QFileInfo::exists(path));
    }

    // An old package, signed when it was released as 0.0.1, offered again as 9.0.0.0: the
    // signature covers the version, so the relabelled offer does not verify.
    const QByteArray oldPackage = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(150000, 'o');
    Server->PutFile(u"files/kestrix_0.0.1.deb"_s, oldPackage);
    const TUpdateInfo oldOffer =
        Offer(u"0.0.1"_s, Server->Url(u"/files/kestrix_0.0.1.deb"_s), oldPackage, *Key);
    TUpdateInfo relabelled = oldOffer;
    relabelled.Version = u"9.0.0.0"_s;
    // The same package under the new package's name, and bytes other than those signed.
    TUpdateInfo renamed = oldOffer;
    renamed.Version = u"9.0.0.0"_s;
    Server->PutFile(u"files/kestrix_9.0.1.deb"_s, oldPackage);
    renamed.DownloadUrl = Server->Url(u"/files/kestrix_9.0.1.deb"_s);
    QByteArray tampered = package;
    // One byte is changed and the length kept, so only the digest can tell the two apart.
    tampered[1000] = 'X';
    Server->PutFile(u"files/kestrix_9.0.2.deb"_s, tampered);
    // Signed over the original package while the server sends the tampered one.
    TUpdateInfo swapped = Offer(u"9.0.0.0"_s, Server->Url(u"/files/kestrix_9.0.2.deb"_s), package, *Key);
    Server->PutFile(u"files/kestrix_9.0.3.deb"_s, package + "x");
    // The server sends 200025 bytes against the 200024 that were signed and offered.
    TUpdateInfo longer = Offer(u"9.0.0.0"_s, Server->Url(u"/files/kestrix_9.0.3.deb"_s), package, *Key);
    TUpdateInfo otherSize = info;
    otherSize.Size += 1;
    TUpdateInfo noDigest = info;
    noDigest.Sha256.clear();
    TUpdateInfo noSignature = info;
    noSignature.Signature.clear();
    TUpdateInfo shortSignature = info;
    // A well-formed value that is too short to be a signature.
    shortSignature.Signature = u"c2lnbmVk"_s;
    TUpdateInfo plainHttp = info;
    plainHttp.DownloadUrl.replace(u"https://"_s, u"http://"_s);

    struct Case {
        const char* Name;
        TUpdateInfo Info;
        qint64 MaxSize;
        const char16_t* Expected;
    };
    const TestSigningKey otherKey;
    // Each case names the substring of its expected error. "Old package as itself" verifies but is
    // refused as not newer; "oversized" sets a limit of 100000, below the 200024-byte package.
    const Case cases[] = {
        {"other key", Offer(info.Version, info.DownloadUrl, package, otherKey), MaxInstallerSize,
         u"signature of the offered installer"},
        {"old package relabelled", relabelled, MaxInstallerSize, u"signature of the offered installer"},
        {"old package renamed", renamed, MaxInstallerSize, u"signature of the offered installer"},
        {"old package as itself", oldOffer, MaxInstallerSize, u"is not newer than this program's 0.1.0.1"},
        {"other bytes of the signed size", swapped, MaxInstallerSize, u"SHA-256 of the downloaded installer"},
        {"more bytes than signed", longer, MaxInstallerSize, u"bytes, not the 200024 that were offered"},
        {"size changed after signing", otherSize, MaxInstallerSize, u"signature of the offered installer"},
        {"no digest", noDigest, MaxInstallerSize, u"names no SHA-256"},
        {"no signature", noSignature, MaxInstallerSize, u"has no valid signature"},
        {"signature of the wrong size", shortSignature, MaxInstallerSize, u"carries no valid signature"},
        {"plain http", plainHttp, MaxInstallerSize, u"is not a secure (https) address"},
        {"truncated", Offer(info.Version, Server->Url(u"/truncated/files/kestrix_9.0.deb"_s), package, *Key),
         MaxInstallerSize, u"Connection closed."},
        {"oversized", info, 100000, u"larger than 100000 bytes"},
        {"not a package", Offer(info.Version, Server->Url(u"/files/install.sh"_s), package, *Key),
         MaxInstallerSize, u"is not a .deb package"},
    };
    // A fresh file per case; each failure must leave Path() empty, so nothing is kept.
    for (const Case& c : cases) {
        TInstallerFile file;
        const QString error = DownloadInstaller(c.Info, file, c.MaxSize);
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.Expected))) << c.Name << ": " << error.toStdString();
        EXPECT_TRUE(file.Path().isEmpty()) << c.Name << ": the file was kept";
    }
}

// A server that sends a byte every 0.2 s never lets the transfer timeout fire: the deadline of
// the whole request ends it, for a download and for the error log, and says so; a pause longer
// than the transfer timeout is named as one, not as "Operation canceled".
TEST_F(UpdateServerTest, ASlowDripEndsAtTheDeadline) {
    // 150 bytes at one per 0.2 s would take about 30 s, so only the 1.5 s deadline can end this in
    // under 10 s.
    Server->PutFile(u"files/drip.txt"_s, QByteArray(150, 'd'));
    const auto noop = [](const char*, qint64, qint64) {
        return true;
    };
    TDownloadOptions options = UpdateDownloadOptions(Settings(), 0);
    // The deadline the settings give by default is 60000 ms.
    EXPECT_EQ(options.DeadlineMs, 60000);
    options.DeadlineMs = 1500;
    QElapsedTimer timer;
    timer.start();
    QString error = RunDownload(Server->Url(u"/drip/files/drip.txt"_s), noop, options);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(error.contains(u"did not end within 1.5 seconds"_s)) << error.toStdString();

    options.DeadlineMs = 60000;
    // 100 ms is shorter than the 0.2 s gap between bytes, so the pause timeout fires before the
    // deadline, and the message gives it as 0.1 seconds.
    options.TimeoutMs = 100;
    error = RunDownload(Server->Url(u"/drip/files/drip.txt"_s), noop, options);
    EXPECT_TRUE(error.contains(u"sent nothing for 0.1 seconds"_s)) << error.toStdString();

    TToolSettings errorLog = Settings();
    errorLog.ErrorLogHost = Server->Host();
    errorLog.ErrorLogPath = u"/drip"_s;
    // The error-log deadline comes from the settings in seconds, so 1 here.
    errorLog.RequestDeadlineSeconds = 1;
    timer.restart();
    const TPostResult posted = PostErrorLog(errorLog, {u"report"_s});
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(posted.Error.contains(u"did not answer within 1 seconds"_s)) << posted.Error.toStdString();

    // The setting, and what it falls back to.
    TIniFile ini;
    ini.WriteString(u"AutoUpdate"_s, u"RequestDeadline"_s, u"5"_s);
    EXPECT_EQ(ReadToolSettings(ini).RequestDeadlineSeconds, 5);
    // Zero, a negative number and text that is not a number all fall back to 60 seconds.
    for (const QString& unusable : {u"0"_s, u"-3"_s, u"soon"_s}) {
        ini.WriteString(u"AutoUpdate"_s, u"RequestDeadline"_s, unusable);
        EXPECT_EQ(ReadToolSettings(ini).RequestDeadlineSeconds, 60) << unusable.toStdString();
    }
}

TEST_F(UpdateServerTest, ACancelledDownloadLeavesNothing) {
    // 400000 bytes through the /slow/ path; the stop flag is set on the first block, so the run
    // must end well before the whole file arrives.
    const QByteArray package(400000, 'q');
    Server->PutFile(u"files/slow.deb"_s, package);
    const TUpdateInfo info = Offer(u"9.0.0.0"_s, Server->Url(u"/slow/files/slow.deb"_s), package, *Key);
    TInstallerFile file;
    std::atomic<bool> stop{false};
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(DownloadInstaller(info, file, MaxInstallerSize, &stop), u"cancelled"_s);
    EXPECT_LT(timer.elapsed(), 4000); // the whole file would take about five seconds
    EXPECT_TRUE(file.Path().isEmpty());
}

// The CLI's exit codes: 0 with the version on stdout for an installable newer offer, 3 for an
// offer that cannot be installed or for no server, 1 with "up to date" for an offer that is not
// newer.
TEST_F(UpdateServerTest, CliChecksAndSaysWhatItFound) {
    test::TempTree tree;
    const auto run = [&](const QString& host) {
        // The settings file is rewritten before each run, so the empty-host run reads no host.
        tree.write(u"Kestrix.ini"_s, (u"[AutoUpdate]\r\nUpdateHost="_s + host + u"\r\nUpdateCertificates="_s +
                                      Server->CertificatePath() + u"\r\nUpdatePublicKey="_s +
                                      Key->PublicKeyBase64() + u"\r\n"_s)
                                         .toUtf8());
        QProcess p;
        p.start(QString::fromUtf8(KESTRIX_CLI_PATH),
                {u"update"_s, u"--check"_s, u"--settings"_s, tree.path(u"Kestrix.ini"_s)});
        // Waits at most 60 s, so a hung process fails the test instead of stalling the suite.
        p.waitForFinished(60000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    const auto putOffer = [](const TUpdateInfo& info) {
        Server->PutFile(u"files/autoupdate.txt"_s, test::UpdateInfoText(info));
    };
    const QByteArray package(1000, 'k');
    const TUpdateInfo offer = Offer(u"99.1.0.0"_s, Server->Url(u"/files/kestrix.deb"_s), package, *Key);
    putOffer(offer);
    auto [code, out, err] = run(Server->Host());
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(u"99.1.0.0\n"_s)) << out.toStdString();

    // Offers that could never be installed are named as such, with the reason.
    TUpdateInfo unsigned_ = offer;
    // A newer offer whose signature is not valid counts as not installable: exit code 3.
    unsigned_.Signature = u"x"_s;
    TUpdateInfo insecure =
        Offer(u"99.1.0.0"_s, u"http://"_s + Server->Host() + u"/files/kestrix.deb"_s, package, *Key);
    for (const auto& [info, reason] : {std::pair{unsigned_, u"carries no valid signature"_s},
                                       std::pair{insecure, u"is not a secure (https) address"_s}}) {
        putOffer(info);
        std::tie(code, out, err) = run(Server->Host());
        EXPECT_EQ(code, 3);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(u"version 99.1.0.0 is offered, but cannot be installed"_s))
            << err.toStdString();
        EXPECT_TRUE(err.contains(reason)) << err.toStdString();
    }

    // An older offer with the same invalid signature is only "up to date" (code 1), so the
    // signature is judged only for newer offers.
    PutInfo(u"0.0.0.1"_s, u"/files/kestrix.deb"_s, u"x"_s);
    std::tie(code, out, err) = run(Server->Host());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, u"up to date\n"_s);

    std::tie(code, out, err) = run(QString());
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(err.contains(u"No update server is configured"_s)) << err.toStdString();
}

} // namespace
} // namespace kestrix
