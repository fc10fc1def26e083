#pragma once

#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrix {

// Files the program reads as a whole (settings, masks, languages) are capped, so that a FIFO, a
// device or a huge file never hangs the program or fills its memory.
inline constexpr std::int64_t SettingsFileCap = std::int64_t{16} << 20;
inline constexpr std::int64_t ListFileCap = std::int64_t{4} << 30;

struct TFileRead {
    enum class Status { Ok, Missing, NotRegular, TooBig, Failed };
    Status Result = Status::Ok;
    QByteArray Bytes;
    QString Error; // a sentence naming the file; empty when Ok or Missing
    bool Ok() const { return Result == Status::Ok; }
};

// Opens without blocking (a FIFO never waits for a writer), follows a link to its target, and
// reads only a regular file of at most `cap` bytes.
TFileRead ReadRegularFile(const QString& path, std::int64_t cap = SettingsFileCap);

// Streams a regular file of at most `cap` bytes in chunks; `chunk` returns false to stop early.
// The result carries no bytes.
TFileRead StreamRegularFile(const QString& path, std::int64_t cap,
                            const std::function<bool(const QByteArray&)>& chunk);

// Splits text at LF, CR LF and a lone CR.
template <class View> auto SplitLines(View text) {
    std::vector<View> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.push_back(text.sliced(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    lines.push_back(text.sliced(start));
    return lines;
}

} // namespace kestrix
