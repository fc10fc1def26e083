/*
 * Sends an error report to the configured error-log server and collects its answer. ErrorLogUrl
 * builds the address from the host and path settings. PostErrorLog posts the form-encoded report
 * to that address and waits in a local event loop until the reply finishes, the 64 KiB answer cap
 * is reached or the deadline for the whole request aborts it.
 */
#include "core/tools/errorlogpost.h"

#include "core/tools/exceptionreport.h"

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

constexpr qint64 MaxAnswerSize = 64 * 1024;
constexpr int PostTimeoutMs = 30000;

} // namespace

QString ErrorLogUrl(const TToolSettings& settings) {
    if (!settings.SendsErrorLogs())
        return {};
    QUrl url(u"https://"_s + settings.ErrorLogHost);
    if (url.port() < 0)
        url.setPort(ErrorLogPort);
    QString path = settings.ErrorLogPath;
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    url.setPath(path);
    return url.toString();
}

TPostResult PostErrorLog(const TToolSettings& settings, const QStringList& reportLines) {
    TPostResult result;
    const QUrl url(ErrorLogUrl(settings), QUrl::StrictMode);
    // This check also catches the empty address that ErrorLogUrl returns when sending error logs
    // is off.
    if (!url.isValid() || url.host().isEmpty()) {
        result.Error = u"No valid error-log server is configured."_s;
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    request.setTransferTimeout(PostTimeoutMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!settings.UpdateCertificates.isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromPath(settings.UpdateCertificates, QSsl::Pem));
    request.setSslConfiguration(ssl);

    const QByteArray body = ErrorLogPostBody(reportLines);
    QNetworkReply* reply = manager.post(request, body);
    QByteArray answer;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Only what still fits under 64 KiB is read. Reaching the cap aborts the reply, and the
        // error checks below do not count that abort as a failure.
        answer += reply->read(MaxAnswerSize - answer.size());
        if (answer.size() >= MaxAnswerSize)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // One deadline for the whole request: the transfer timeout restarts with every byte.
    bool pastDeadline = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        reply->abort();
    });
    // RequestDeadlineSeconds is in seconds, so a value of 30 gives a 30000 ms single shot that
    // aborts the reply and marks the deadline as passed.
    deadline.start(settings.RequestDeadlineSeconds * 1000);
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    // Reads what arrived together with the finished signal, still within the cap.
    answer += reply->read(MaxAnswerSize - answer.size());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (pastDeadline)
        result.Error =
            u"The error-log server did not answer within %1 seconds."_s.arg(settings.RequestDeadlineSeconds);
    else if (status.isValid() && status.toInt() != 200)
        result.Error = u"HTTP Error: %1."_s.arg(status.toInt());
    else if (reply->error() == QNetworkReply::OperationCanceledError && answer.size() < MaxAnswerSize)
        result.Error = u"The error-log server sent nothing for %1 seconds."_s.arg(PostTimeoutMs / 1000);
    else if (reply->error() != QNetworkReply::NoError && answer.size() < MaxAnswerSize)
        result.Error = u"Internet connection error: "_s + reply->errorString();
    // The answer is returned even when Error is set, for example with a non-200 page.
    result.Answer = QString::fromUtf8(answer);
    return result;
}

} // namespace kestrix
