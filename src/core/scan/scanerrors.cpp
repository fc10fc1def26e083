/*
 * Collects a search's read errors under one mutex, dropping repeats of the same kind and path, and
 * turns errno values into reason text.
 */
#include "core/scan/scanerrors.h"

#include <cstring>

namespace kestrix {

void TScanErrors::Add(TScanError::TKind kind, const QString& path, const QString& reason) {
    std::lock_guard lock(FMutex);
    // Only the first report of a kind and path is kept, together with its reason; a later reason
    // for that pair is dropped.
    if (FSeen.emplace(static_cast<std::uint8_t>(kind), path).second)
        FList.push_back({kind, path, reason});
}

void TScanErrors::Clear() {
    std::lock_guard lock(FMutex);
    FList.clear();
    FSeen.clear();
}

std::vector<TScanError> TScanErrors::List() const {
    std::lock_guard lock(FMutex);
    return FList;
}

std::vector<TScanError> TScanErrors::Since(std::size_t from) const {
    std::lock_guard lock(FMutex);
    // An index at or past the end gives an empty list.
    if (from >= FList.size())
        return {};
    return {FList.begin() + static_cast<std::ptrdiff_t>(from), FList.end()};
}

std::int64_t TScanErrors::Count(TScanError::TKind kind) const {
    std::lock_guard lock(FMutex);
    std::int64_t n = 0;
    for (const TScanError& e : FList)
        n += e.Kind == kind ? 1 : 0;
    return n;
}

QString ErrorText(int error) {
    char buffer[256] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace kestrix
