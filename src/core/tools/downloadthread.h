#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <QString>
#include <QThread>

namespace kestrix {

// Called in the download thread for every block received, with the length the server announced
// (0 when it gave none). Returning false stops the download (a failed write, for example).
using TDownloadCallback = std::function<bool(const char* block, qint64 length, qint64 contentLength)>;

struct TDownloadOptions {
    qint64 MaxSize = 0;            // more bytes than this fail the download; 0 = no cap
    QString ExtraCertificatesFile; // PEM certificates trusted besides the system's
    int TimeoutMs = 30000;         // without any data for this long the download fails
    int DeadlineMs = 60000;        // the whole download ends within this time, or fails
};

// One HTTPS GET on a thread of its own: no cache, redirections not followed, status 200 only.
// Any other scheme, status, a cut connection, more than MaxSize bytes, a pause longer than
// TimeoutMs or a download longer than DeadlineMs end it with an ErrorMessage; Stop() ends it
// without one.
class TDownloadThread : public QThread {
    Q_OBJECT

public:
    TDownloadThread(QString url, TDownloadCallback callback, TDownloadOptions options,
                    QObject* parent = nullptr);
    ~TDownloadThread() override; // asks the thread to stop and waits

    void Stop() { FStop = true; }
    bool StopRequested() const { return FStop; }
    // Empty unless the download failed; read after the thread has finished.
    QString ErrorMessage() const;
    const QString& Url() const { return FUrl; }

protected:
    void run() override;

private:
    void Fail(const QString& message);

    const QString FUrl;
    const TDownloadCallback FCallback;
    const TDownloadOptions FOptions;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    QString FErrorMessage;
};

// Runs a download to its end in the calling thread's time and returns its error message (empty on
// success); `stop` may be set from elsewhere to end it early.
QString RunDownload(const QString& url, const TDownloadCallback& callback, const TDownloadOptions& options,
                    const std::atomic<bool>* stop = nullptr);

} // namespace kestrix
