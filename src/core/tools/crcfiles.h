#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <QString>
#include <vector>

namespace kestrix {

// One file of the CRC32 calculator, looked up once when it is added.
struct TCRCFileObject {
    // Looks the name up without following a link; throws std::system_error when that fails.
    explicit TCRCFileObject(const QString& fileName);

    QString FileName;
    std::int64_t Size = 0;
    std::int32_t CreationTime = 0;  // DOS date/time; birth time where recorded, else status change
    std::int32_t LastWriteTime = 0; // DOS date/time
    std::uint32_t CRC = 0;
    bool CRCCalculated = false;
};

// The calculator's list, shared by the window and its worker. Entries are only appended while a
// worker runs; Clear is called after the worker has ended, so positions stay valid for it.
class TCRCFiles {
public:
    void Add(TCRCFileObject file);
    void Clear();
    int Count() const;
    TCRCFileObject At(int index) const;

    // The first entry at or after `from` that is not done: its position and name.
    std::optional<std::pair<int, QString>> NextPending(int from) const;
    void SetResult(int index, std::uint32_t crc);

private:
    mutable std::mutex FLock;
    std::vector<TCRCFileObject> FFiles;
};

// The checksum of one file as the calculator shows it: 0xFFFFFFFF when it cannot be opened or is
// not a regular file (a link, folder, FIFO or device is never read). `progress` gets the bytes
// done after every block; nothing when `stop` was set before the end.
std::optional<std::uint32_t>
CRCOfFile(const QString& path, const std::atomic<bool>& stop,
          const std::function<void(std::int64_t done, std::int64_t total)>& progress);

} // namespace kestrix
