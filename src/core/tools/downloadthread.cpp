/*
 * Performs one HTTPS download on a QThread and hands each received block to a caller's callback.
 * run builds a request with no cache, manual redirects and optional extra CA certificates. It then
 * waits in a local event loop, where readyRead drains the reply and a 20 ms timer checks Stop and
 * the deadline for the whole request. The first failure message is kept under a mutex for
 * ErrorMessage. RunDownload wraps the thread for a caller that waits for it to finish and passes
 * an outside stop flag on to it.
 */
#include "core/tools/downloadthread.h"

#include "core/base/verinfo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 BlockSize = 64 * 1024;

// Errors that mean the server could not be reached share one text, and a closed connection has its
// own. Any other error names the URL and adds the reply's own error text.
QString ConnectionErrorText(QNetworkReply::NetworkError error, const QString& url, const QString& detail) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return u"Internet connection can not be established."_s;
    case QNetworkReply::RemoteHostClosedError:
        return u"Connection closed."_s;
    default:
        return u"Failed to download from %1."_s.arg(url) + u' ' + detail;
    }
}

// The user agent is the product name and file version joined by "/". If reading the version data
// throws, a fixed name is sent instead.
QString AgentName() {
    try {
        return AppVerInfo().GetPreDefKeyString(TVerInfoType::viProductName) + u'/' +
               AppVerInfo().FileVersion();
    } catch (const std::exception&) {
        return u"Kestrix"_s;
    }
}

} // namespace

TDownloadThread::TDownloadThread(QString url, TDownloadCallback callback, TDownloadOptions options,
                                 QObject* parent)
    : QThread(parent), FUrl(std::move(url)), FCallback(std::move(callback)), FOptions(std::move(options)) {
}

TDownloadThread::~TDownloadThread() {
    Stop();
    wait();
}

QString TDownloadThread::ErrorMessage() const {
    const std::lock_guard lock(FLock);
    return FErrorMessage;
}

void TDownloadThread::Fail(const QString& message) {
    const std::lock_guard lock(FLock);
    // Only the first failure is kept, so a later abort error cannot replace the cause that
    // triggered it.
    if (FErrorMessage.isEmpty())
        FErrorMessage = message;
}

void TDownloadThread::run() {
    try {
        const QUrl url(FUrl, QUrl::StrictMode);
        // Plain HTTP would let anyone on the way replace what is downloaded.
        if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
            Fail(u"Failed to download from %1. Only secure (https) addresses are used."_s.arg(FUrl));
            return;
        }
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        // With manual redirects, a 3xx reply ends the request, and its status is reported below as
        // an HTTP error.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setRawHeader("Pragma", "no-cache");
        request.setRawHeader("Cache-Control", "no-cache");
        request.setHeader(QNetworkRequest::UserAgentHeader, AgentName());
        request.setTransferTimeout(FOptions.TimeoutMs);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        if (!FOptions.ExtraCertificatesFile.isEmpty()) {
            const auto extra = QSslCertificate::fromPath(FOptions.ExtraCertificatesFile, QSsl::Pem);
            if (extra.isEmpty()) {
                Fail(u"The certificate file %1 cannot be read."_s.arg(FOptions.ExtraCertificatesFile));
                return;
            }
            ssl.addCaCertificates(extra);
        }
        request.setSslConfiguration(ssl);

        QNetworkReply* reply = manager.get(request);
        // At most 256 KiB (four 64 KiB blocks) wait in the reply, so reading from the network
        // pauses when the callback falls behind.
        reply->setReadBufferSize(4 * BlockSize); // the server's pace never fills the memory
        QEventLoop loop;
        qint64 received = 0;
        bool failed = false;
        const auto fail = [&](const QString& message) {
            failed = true;
            Fail(message);
            // The reply is aborted only while it is still running without an error. The abort
            // makes finished fire, which ends the loop.
            if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
                reply->abort();
        };
        const auto statusOk = [&] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status yet means the headers have not arrived, so draining goes on.
            if (!status.isValid())
                return true; // not known yet
            if (status.toInt() != 200) {
                fail(u"HTTP Error: %1."_s.arg(status.toInt()));
                return false;
            }
            return true;
        };
        const auto contentLength = [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            return length.isValid() ? length.toLongLong() : qint64{0};
        };
        const auto drain = [&] {
            if (failed || FStop || !statusOk())
                return;
            const qint64 announced = contentLength();
            // An announced length over the cap fails before any block reaches the callback. The
            // byte count below still catches a server that announces less or announces nothing.
            if (FOptions.MaxSize > 0 && announced > FOptions.MaxSize) {
                fail(u"The download is larger than %1 bytes."_s.arg(FOptions.MaxSize));
                return;
            }
            while (!failed && !FStop && reply->bytesAvailable() > 0) {
                const QByteArray block = reply->read(BlockSize);
                received += block.size();
                // With MaxSize 1000 and blocks of 600 bytes, the second block brings received to
                // 1200 and fails before the callback sees it.
                if (FOptions.MaxSize > 0 && received > FOptions.MaxSize) {
                    fail(u"The download is larger than %1 bytes."_s.arg(FOptions.MaxSize));
                    return;
                }
                // A false return from the callback aborts the reply and skips the checks that
                // follow the loop.
                if (!FCallback(block.constData(), block.size(), announced)) {
                    failed = true;
                    reply->abort();
                    return;
                }
            }
        };
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // One deadline for the whole request: the transfer timeout restarts with every byte.
        QElapsedTimer started;
        started.start();
        QTimer poll;
        // Stop aborts the reply without a message. The deadline failure calls fail, which also
        // aborts and sets failed, so the final checks are skipped.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (FStop)
                reply->abort();
            else if (!failed && started.hasExpired(FOptions.DeadlineMs))
                fail(u"The download from %1 did not end within %2 seconds."_s.arg(FUrl).arg(
                    FOptions.DeadlineMs / 1000.0));
        });
        poll.start(20);
        if (!reply->isFinished())
            loop.exec();
        poll.stop();
        // Bytes that arrived together with finished are handed over here, after the loop has
        // ended.
        drain();
        if (!failed && !FStop) {
            if (reply->error() != QNetworkReply::NoError) {
                // A status other than 200 (also a redirection) is reported by its code.
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (status.isValid() && status.toInt() != 200)
                    Fail(u"HTTP Error: %1."_s.arg(status.toInt()));
                else if (reply->error() == QNetworkReply::OperationCanceledError)
                    // Nothing here aborted it: the transfer timeout did.
                    Fail(u"The server of %1 sent nothing for %2 seconds."_s.arg(FUrl).arg(FOptions.TimeoutMs /
                                                                                          1000.0));
                else
                    Fail(ConnectionErrorText(reply->error(), FUrl, reply->errorString()));
            } else if (statusOk()) {
                const qint64 announced = contentLength();
                // A server that announced 1000 bytes but closed after 600 is reported as a cut
                // connection. Without an announced length this check cannot be made.
                if (announced > 0 && received != announced)
                    Fail(u"Connection closed."_s);
            }
        }
    } catch (const std::exception& e) {
        Fail(QString::fromUtf8(e.what()));
    }
}

QString RunDownload(const QString& url, const TDownloadCallback& callback, const TDownloadOptions& options,
                    const std::atomic<bool>* stop) {
    TDownloadThread thread(url, callback, options);
    QEventLoop loop;
    // The signal is connected before start, so a thread that ends at once still quits the loop.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The outside flag is checked every 20 ms and passed on through Stop.
        if (stop && *stop)
            thread.Stop();
    });
    poll.start(20);
    thread.start();
    loop.exec();
    thread.wait();
    // A stopped download reports no error, whatever run recorded.
    return thread.StopRequested() ? QString() : thread.ErrorMessage();
}

} // namespace kestrix
