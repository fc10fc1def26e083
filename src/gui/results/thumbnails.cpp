/*
 * Thumbnail runs on the GUI thread: it returns a cached picture, or queues the request at the
 * front and starts a worker. Workers take requests from the front under FQueueLock and decode
 * outside the lock. They post each result back as a queued call, so FPending, FCache, FWorkers and
 * the timer are only touched on the object's own thread. Decoded caches the picture and arms a 100
 * ms single-shot timer, so a burst of arrivals gives one Ready. The key joins path, size and time,
 * so a changed file gets a new entry.
 */
#include "gui/results/thumbnails.h"

#include "gui/results/picturedecode.h"

#include <QPainter>

namespace kestrix::gui {

namespace {

QPixmap Placeholder(int side, bool crossed) {
    QPixmap pixmap(side, side);
    pixmap.fill(QColor(236, 236, 236));
    QPainter painter(&pixmap);
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(0, 0, side - 1, side - 1);
    if (crossed) {
        // The diagonals cover the middle half. For side 64 they run from 16 to 48.
        painter.drawLine(side / 4, side / 4, side * 3 / 4, side * 3 / 4);
        painter.drawLine(side * 3 / 4, side / 4, side / 4, side * 3 / 4);
    }
    return pixmap;
}

QString Key(const QString& path, std::int64_t size, std::int64_t mtimeNs) {
    return path + u'\n' + QString::number(size) + u'\n' + QString::number(mtimeNs);
}

} // namespace

TThumbnails::TThumbnails(int side, QObject* parent)
    : QObject(parent), FSide(side), FPlaceholder(Placeholder(side, false)),
      FNoPicture(Placeholder(side, true)), FCache(CacheBytes) {
    // Two threads at most: the window stays quick and a running search keeps its cores.
    FPool.setMaxThreadCount(2);
    FReadyTimer.setSingleShot(true);
    FReadyTimer.setInterval(100);
    connect(&FReadyTimer, &QTimer::timeout, this, &TThumbnails::Ready);
}

// The queue is emptied first so running drains stop after their current decode; waitForDone then
// waits for them.
TThumbnails::~TThumbnails() {
    {
        const std::lock_guard lock(FQueueLock);
        FQueue.clear();
    }
    FPool.waitForDone();
}

bool TThumbnails::Has(const QString& path, std::int64_t size, std::int64_t mtimeNs) const {
    return FCache.contains(Key(path, size, mtimeNs));
}

QPixmap TThumbnails::Thumbnail(const QString& path, std::int64_t size, std::int64_t mtimeNs) {
    const QString key = Key(path, size, mtimeNs);
    if (const QPixmap* made = FCache.object(key))
        return made->isNull() ? FNoPicture : *made;
    if (FPending.contains(key)) {
        // Painted again: it moves to the front, so the rows in sight come first.
        const std::lock_guard lock(FQueueLock);
        const auto queued =
            std::find_if(FQueue.begin(), FQueue.end(), [&key](const TRequest& r) { return r.Key == key; });
        // A request that is already first, or already taken by a worker, is left as it is.
        if (queued != FQueue.end() && queued != FQueue.begin()) {
            TRequest request = std::move(*queued);
            FQueue.erase(queued);
            FQueue.push_front(std::move(request));
        }
        return FPlaceholder;
    }
    FPending.insert(key);
    {
        const std::lock_guard lock(FQueueLock);
        FQueue.push_front({key, path});
        // The oldest requests fall off the back and leave FPending too, so a later paint queues
        // them again. For example, the 257th request drops the oldest one.
        while (FQueue.size() > MaxQueued) {
            FPending.remove(FQueue.back().Key);
            FQueue.pop_back();
        }
    }
    StartWorker();
    return FPlaceholder;
}

// On a worker: decodes until the queue is empty.
void TThumbnails::Drain() {
    for (;;) {
        TRequest request;
        {
            const std::lock_guard lock(FQueueLock);
            if (FQueue.empty())
                break;
            request = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // Decoding runs outside the lock so GUI-thread requests are never held up by a slow file.
        QImage image = DecodeThumbnail(request.Path, FSide);
        QMetaObject::invokeMethod(
            this, [this, key = request.Key, image = std::move(image)] { Decoded(key, image); },
            Qt::QueuedConnection);
    }
    // Posted after the loop ends so the worker count drops on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this] { WorkerDone(); }, Qt::QueuedConnection);
}

void TThumbnails::StartWorker() {
    // At most maxThreadCount (two) drains run at once. FWorkers is only changed on the GUI thread.
    if (FWorkers >= FPool.maxThreadCount())
        return;
    ++FWorkers;
    FPool.start([this] { Drain(); });
}

// A request queued while a worker was leaving finds a new one.
void TThumbnails::WorkerDone() {
    --FWorkers;
    bool waiting = false;
    {
        const std::lock_guard lock(FQueueLock);
        waiting = !FQueue.empty();
    }
    // A request queued after the last drain found the queue empty, but before this call, would
    // otherwise wait until the next paint.
    if (waiting)
        StartWorker();
}

void TThumbnails::Decoded(const QString& key, const QImage& image) {
    // A key no longer pending was removed by Clear, so the stale result is dropped.
    if (!FPending.remove(key))
        return; // cleared meanwhile
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    // Cost is 4 bytes per pixel, so 64x64 costs 16384. A null picture costs 1, so it can still be
    // cached.
    const qsizetype cost = std::max<qsizetype>(1, qsizetype{pixmap->width()} * pixmap->height() * 4);
    FCache.insert(key, pixmap, cost); // the cache owns it
    if (!FReadyTimer.isActive())
        FReadyTimer.start();
}

void TThumbnails::Clear() {
    {
        const std::lock_guard lock(FQueueLock);
        FQueue.clear();
    }
    // Clearing FPending makes Decoded drop the results of decodes already under way.
    FPending.clear();
    FCache.clear();
}

} // namespace kestrix::gui
