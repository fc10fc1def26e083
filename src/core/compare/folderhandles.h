#pragma once

#include "compare/contentfile.h"
#include "scan/filerecords.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kestrix {

// Descriptors of the folders of the path table, opened once and shared by the reading threads,
// so that opening a file resolves its name only rather than the whole path again. A folder that
// has become a link since the walk is not followed: its files cannot be read. At most MaxOpen
// folders are held; files of the others are opened by their full path.
class TFolderHandles {
public:
    static constexpr int MaxOpen = 256;

    explicit TFolderHandles(const TStringArr& pathTable);
    ~TFolderHandles();
    TFolderHandles(const TFolderHandles&) = delete;
    TFolderHandles& operator=(const TFolderHandles&) = delete;

    bool Open(TContentFile& file, std::int32_t pathInd, const QString& name);

private:
    int Folder(std::int32_t pathInd);

    const TStringArr& FPaths;
    std::unique_ptr<std::atomic<int>[]> FFds; // a descriptor, or one of the states in the .cpp
    std::atomic<int> FOpened{0};
};

} // namespace kestrix
