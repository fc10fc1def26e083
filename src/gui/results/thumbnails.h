#pragma once

#include <deque>
#include <mutex>
#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

namespace kestrix::gui {

// Small pictures for the result list, made on worker threads only for the rows that are painted.
// A row asks for its picture every time it is painted; until the picture is made the row gets a
// placeholder, and Ready tells the list to paint again. The newest requests are decoded first
// (the rows in sight after a scroll) and requests nobody paints any more fall out of the queue,
// so scrolling through a large result never waits for pictures it has left behind. Made
// pictures stay in a cache of bounded memory.
class TThumbnails : public QObject {
    Q_OBJECT

public:
    explicit TThumbnails(int side, QObject* parent = nullptr);
    ~TThumbnails() override; // waits for the decodes under way

    int Side() const { return FSide; }

    // The picture of a file, identified by its path and the size and time it had when found;
    // the placeholder while it is made; a crossed placeholder when the file is no picture.
    QPixmap Thumbnail(const QString& path, std::int64_t size, std::int64_t mtimeNs);
    // True when the picture of the file has been made (or found to be none).
    bool Has(const QString& path, std::int64_t size, std::int64_t mtimeNs) const;
    // Drops what is queued and what is cached (a new result).
    void Clear();

    // Requests kept waiting at most: older ones are dropped, painted rows ask again.
    static constexpr std::size_t MaxQueued = 256;
    // Memory of the made pictures, in bytes.
    static constexpr qsizetype CacheBytes = 48 * 1024 * 1024;

Q_SIGNALS:
    // Pictures arrived since the last signal (coalesced, at most a few times a second).
    void Ready();

private:
    struct TRequest {
        QString Key;
        QString Path;
    };
    void Decoded(const QString& key, const QImage& image);
    void Drain();
    void StartWorker();
    void WorkerDone();

    const int FSide;
    QPixmap FPlaceholder;
    QPixmap FNoPicture;
    QCache<QString, QPixmap> FCache;
    QSet<QString> FPending; // queued or being decoded
    std::mutex FQueueLock;
    std::deque<TRequest> FQueue; // newest first
    int FWorkers = 0;            // drains started and not yet finished (GUI thread)
    QTimer FReadyTimer;
    QThreadPool FPool;
};

} // namespace kestrix::gui
