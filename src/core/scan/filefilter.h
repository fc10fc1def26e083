#pragma once

#include "core/platform/direntries.h"
#include "core/scan/wildcard.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <vector>

namespace kestrix {

struct TSearchOptions;

// Why a file is left out, as the log writes it.
struct TSkipReason {
    QString Text;
    bool IsExcludeMask = false; // written only when skipped files are logged
};

// The chain of file tests of the walk, in their fixed order; the first that applies wins.
class TFileFilter {
public:
    TFileFilter(const TSearchOptions& options, std::uint64_t minSize, std::uint64_t maxSize,
                const std::vector<QString>& excludeMasks);

    std::optional<TSkipReason> SkipReason(const TDirEntry& entry, const QString& name,
                                          const QString& folder) const;

private:
    const TSearchOptions& FOptions;
    std::uint64_t FMinSize;
    std::uint64_t FMaxSize;
    std::vector<TWildcard> FExclude;
    std::vector<TWildcard> FSystemExtensions;
    // Looked up once per search, not once per skipped file.
    QString FLessThanMinText;
    QString FGreaterThanMaxText;
    QString FExcludedMaskPattern;
};

} // namespace kestrix
