/*
 * Fills PictureInfo for found files: answers from the file memory first, then decoding of the rest
 * on worker threads. ReadFoundPictures recalls known files, then Decode hands out the remaining
 * indexes through a shared atomic counter. ReadPicture opens each file through TFolderHandles,
 * decodes it and stores its size and fingerprints, and lists any failure in state.Errors. Newly
 * read pictures are taught to the memory only after decoding ends, and only when no stop was
 * requested.
 */
#include "core/compare/picturepool.h"

#include "core/compare/comparepool.h"
#include "core/compare/folderhandles.h"
#include "core/compare/recallfound.h"

#include <atomic>
#include <exception>
#include <QFile>
#include <thread>
#include <vector>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

void ReadPicture(ScanState& state, TFolderHandles& folders, const TPictureDecoder& decoder,
                 TFileInfoType& file) {
    const auto path = [&] {
        return state.FullPath(file);
    };
    TContentFile content;
    int error = 0;
    // Open receives the folder index, name, inode and size recorded by the walk. A Changed result
    // is listed as changed since the search, not as unreadable.
    switch (folders.Open(content, {file.PathInd, &file.Name, file.Inode, file.Size}, error)) {
    case TFolderHandles::TResult::Opened:
        break;
    case TFolderHandles::TResult::Changed:
        state.Errors.Add(TScanError::TKind::FileChanged, path(), ChangedSinceSearch);
        return;
    case TFolderHandles::TResult::Failed:
        state.Errors.Add(TScanError::TKind::FileNotRead, path(), ErrorText(error));
        return;
    }
    QFile device;
    // With DontCloseHandle, QFile does not close the descriptor; it stays with content.
    if (!device.open(content.Descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        state.Errors.Add(TScanError::TKind::FileNotRead, path(), device.errorString());
        return;
    }
    TDecodedPicture picture;
    QString reason;
    if (!decoder.Decode(device, picture, reason)) {
        state.Errors.Add(TScanError::TKind::FileNotRead, path(), u"not a readable picture: "_s + reason);
        return;
    }
    file.PictureInfo = PictureInfoOf(picture);
}

void Decode(ScanState& state, const TPictureDecoder& decoder, int threads, const std::vector<bool>& known) {
    const std::size_t n = state.FoundFiles.size();
    TFolderHandles folders(state);
    const std::size_t workers =
        std::min<std::size_t>(static_cast<std::size_t>(CompareThreadCount(threads)), n);
    std::atomic<std::size_t> next{0};
    // One picture is milliseconds of work: files are handed out one by one.
    auto work = [&] {
        while (!state.StopRequested) {
            // fetch_add gives each index to exactly one thread. Any index at or past n ends that
            // thread.
            const std::size_t i = next.fetch_add(1);
            if (i >= n)
                return;
            // Files whose picture came from memory are not decoded again.
            if (known[i])
                continue;
            TFileInfoType& file = state.FoundFiles[i];
            try {
                ReadPicture(state, folders, decoder, file);
            } catch (const std::exception& e) { // out of memory for one picture: the others go on
                state.Errors.Add(TScanError::TKind::FileNotRead, state.FullPath(file),
                                 QString::fromUtf8(e.what()));
            }
        }
    };
    // With one worker, or none when n is 0, the work runs on the calling thread and no thread is
    // started.
    if (workers <= 1) {
        work();
        return;
    }
    // The jthreads join when pool is destroyed at the end of Decode, so Decode returns only after
    // every worker has finished.
    std::vector<std::jthread> pool;
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t)
        pool.emplace_back(work);
}

} // namespace

TPictureInfo PictureInfoOf(const TDecodedPicture& picture) {
    TPictureInfo info;
    info.Read = true;
    info.Width = picture.Width;
    info.Height = picture.Height;
    info.DctHash = DctHash(picture.Grey);
    info.GradientHash = GradientHash(picture.Grey);
    return info;
}

void ReadFoundPictures(ScanState& state, const TPictureDecoder& decoder, int threads, TFileMemory* memory) {
    const std::size_t n = state.FoundFiles.size();
    if (n == 0)
        return;
    const std::vector<bool> known =
        RecallFoundFiles(state, memory, [](TFileInfoType& file, const TFileMemory::TKnown& k) {
            if (k.Picture)
                file.PictureInfo = *k.Picture;
            return k.Picture.has_value();
        });
    Decode(state, decoder, threads, known);
    // After a stop some files were never decoded, so nothing at all is taught.
    if (memory == nullptr || state.StopRequested)
        return;
    for (std::size_t i = 0; i < n; ++i)
        if (!known[i] && state.FoundFiles[i].PictureInfo->Read)
            memory->LearnPicture(state.FoundFiles[i], i, state.FoundFiles[i].PictureInfo.get());
}

} // namespace kestrix
