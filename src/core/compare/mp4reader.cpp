/*
 * Reads MP4/M4A tags straight from the file's boxes. TMp4File opens the name, refuses anything but
 * a regular file, and gives bounded reads and box headers clipped to their container. TMp4Reader
 * finds "ftyp" and then "moov" after it. From moov it reads the duration from "mvhd", the text
 * items from udta/meta/ilst, and the bit rate from each sound track's "stsz". Duration is read
 * first because the bit rate divides by it. FFound records whether any of these steps stored a
 * value.
 */
#include "core/compare/mp4reader.h"

#include "core/platform/filenames.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrix {

namespace {

// An item value larger than this is not a tag text (cover art is the only big item, and unread).
constexpr std::int64_t MaxValueSize = 1 << 20;
// Sample-size entries read per call when summing a table of sizes.
constexpr std::int64_t EntriesPerRead = 4096;

// Big-endian: bytes 00 00 01 00 give 256.
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint64_t Be64(const std::uint8_t* p) {
    return std::uint64_t{Be32(p)} << 32 | Be32(p + 4);
}

// Payload is the first byte after the 8- or 16-byte header; End() is one past the last payload
// byte.
struct TBox {
    std::int64_t Start = 0; // first byte of the header
    std::int64_t Payload = 0;
    std::int64_t PayloadSize = 0;
    std::int64_t End() const { return Payload + PayloadSize; }
};

class TMp4File {
public:
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused just after.
    explicit TMp4File(const QString& fileName) {
        // O_NOFOLLOW refuses a symbolic link at the end of the name instead of reading its target.
        FFd = ::open(EncodeFileName(fileName).constData(),
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        struct stat st {};
        // A failed fstat or a non-regular file closes the descriptor, so IsOpen() is false and
        // Size() is 0.
        if (FFd >= 0 && (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(FFd);
            FFd = -1;
        }
        FSize = FFd >= 0 ? st.st_size : 0;
    }
    ~TMp4File() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TMp4File(const TMp4File&) = delete;
    TMp4File& operator=(const TMp4File&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    std::int64_t Size() const { return FSize; }

    // Reads exactly n bytes at pos, all of them inside the file.
    bool Read(std::int64_t pos, void* buffer, std::int64_t n) const {
        // The bounds are tested as n > FSize - pos so pos + n never overflows: pos 100, n 50 and
        // FSize 120 fail because 50 > 20.
        if (pos < 0 || n < 0 || pos > FSize || n > FSize - pos)
            return false;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (n > 0) {
            const ssize_t got = ::pread(FFd, out, static_cast<std::size_t>(n), pos);
            // pread may return fewer bytes than asked, so the loop continues. A return of 0 (the
            // file shrank) or an error fails the whole read.
            if (got <= 0)
                return false;
            out += got;
            pos += got;
            n -= got;
        }
        return true;
    }

    // The header of the box at pos, whose room ends at end: a box that claims more (a cut file)
    // is taken as far as the room goes.
    std::optional<TBox> BoxAt(std::int64_t pos, std::int64_t end, std::array<char, 4>& type) const {
        std::array<std::uint8_t, 16> h{};
        // Fewer than 8 bytes of room cannot hold a header.
        if (end - pos < 8 || !Read(pos, h.data(), 8))
            return std::nullopt;
        std::memcpy(type.data(), h.data() + 4, 4);
        const std::uint32_t size32 = Be32(h.data());
        TBox box{pos, pos + 8, 0};
        // Size 1 means a 64-bit size follows the type. With size64 40 the payload starts at pos +
        // 16 and is 24 bytes, cut to the room left.
        if (size32 == 1) {
            if (end - pos < 16 || !Read(pos + 8, h.data() + 8, 8))
                return std::nullopt;
            const std::uint64_t size64 = Be64(h.data() + 8);
            if (size64 < 16)
                return std::nullopt;
            box.Payload = pos + 16;
            box.PayloadSize =
                static_cast<std::int64_t>(std::min<std::uint64_t>(size64 - 16, end - box.Payload));
        } else if (size32 == 0) {
            box.PayloadSize = end - box.Payload; // runs to the end of what holds it
        } else {
            // A size below 8 cannot cover its own header. Every accepted box spans at least its
            // header, so FindBox always moves forward and ends.
            if (size32 < 8)
                return std::nullopt;
            box.PayloadSize = std::min(std::int64_t{size32} - 8, end - box.Payload);
        }
        return box;
    }

    // The first box of the given type among the boxes from pos up to end.
    std::optional<TBox> FindBox(std::string_view type, std::int64_t pos, std::int64_t end) const {
        // The search end is clipped to the file size, so a caller's end past the file cannot
        // extend any box.
        end = std::min(end, FSize);
        std::array<char, 4> t{};
        while (end - pos >= 8) {
            const auto box = BoxAt(pos, end, t);
            if (!box)
                return std::nullopt;
            if (std::string_view(t.data(), 4) == type)
                return box;
            // A box of another type is skipped whole, nested boxes included; only the top level of
            // the range is searched.
            pos = box->End();
        }
        return std::nullopt;
    }
    std::optional<TBox> FindIn(std::string_view type, const TBox& parent) const {
        return FindBox(type, parent.Payload, parent.End());
    }

private:
    int FFd = -1;
    std::int64_t FSize = 0;
};

// Only ASCII letters are folded. Other bytes, such as 0xA9, must match exactly.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

class TMp4Reader {
public:
    TMp4Reader(const TMp4File& file, TAudioInfo& info, const TGenreLookup& genreName)
        : F(file), FInfo(info), FGenreName(genreName) {}

    bool Read() {
        // "ftyp" is searched from offset 0, and "moov" only after the end of ftyp. An empty ftyp
        // or moov means the file is not taken as MP4.
        const auto ftyp = F.FindBox("ftyp", 0, F.Size());
        if (!ftyp || ftyp->PayloadSize == 0)
            return false;
        const auto moov = F.FindBox("moov", ftyp->End(), F.Size());
        if (!moov || moov->PayloadSize == 0)
            return false;
        // ReadSoundTrack returns early unless Duration is above 0, so ReadDuration must run before
        // ReadBitRate.
        ReadDuration(*moov);
        ReadItems(*moov);
        ReadBitRate(*moov);
        return FFound;
    }

private:
    void ReadDuration(const TBox& moov) {
        const auto mvhd = F.FindIn("mvhd", moov);
        if (!mvhd || mvhd->PayloadSize < 24)
            return;
        std::array<std::uint8_t, 32> p{};
        std::uint32_t scale = 0;
        std::uint64_t duration = 0;
        if (!F.Read(mvhd->Payload, p.data(), 24))
            return;
        // In version 1 the two times before the timescale take 8 bytes each, so the timescale is
        // at offset 20 and a 64-bit duration at 24. Version 0 puts them at 12 and 16. Scale 1000
        // and duration 180000 give 180 seconds.
        if (p[0] == 1) { // 64-bit times
            if (mvhd->PayloadSize < 32 || !F.Read(mvhd->Payload + 24, p.data() + 24, 8))
                return;
            scale = Be32(p.data() + 20);
            duration = Be64(p.data() + 24);
        } else {
            scale = Be32(p.data() + 12);
            duration = Be32(p.data() + 16);
        }
        // A zero timescale would divide by zero, so Duration stays unset.
        if (scale == 0)
            return;
        FInfo.Duration = static_cast<double>(duration) / scale;
        FFound = true;
    }

    void ReadItems(const TBox& moov) {
        const auto udta = F.FindIn("udta", moov);
        if (!udta || udta->PayloadSize < 8)
            return;
        std::array<char, 4> type{};
        // udta's payload must hold exactly one "meta" box with an 8-byte header, filling it to the
        // end. A 64-bit header gives a payload 8 bytes shorter and is refused.
        const auto meta = F.BoxAt(udta->Payload, udta->End(), type);
        if (!meta || meta->PayloadSize != udta->PayloadSize - 8 ||
            std::string_view(type.data(), 4) != "meta" || meta->PayloadSize < 4)
            return;
        // The 4 bytes after meta's header are its version and flags; the child boxes start after
        // them.
        const auto ilst = F.FindBox("ilst", meta->Payload + 4, meta->End());
        if (!ilst)
            return;
        // Items are walked directly rather than through BoxAt, so the size values 0 and 1 both end
        // the list.
        for (std::int64_t pos = ilst->Payload; ilst->End() - pos >= 8;) {
            std::array<std::uint8_t, 8> h{};
            if (!F.Read(pos, h.data(), 8))
                return;
            const std::uint32_t size = Be32(h.data());
            // A size larger than the bytes left in ilst stops the walk instead of clipping the
            // item.
            if (size < 8 || size > ilst->End() - pos)
                return; // size 0 ends the list; a damaged size too
            ReadItem(std::string_view(reinterpret_cast<const char*>(h.data() + 4), 4),
                     TBox{pos, pos + 8, size - 8});
            pos += size;
        }
    }

    void ReadItem(std::string_view type, const TBox& item) {
        enum class TField {
            None,
            Year,
            GenreNumber,
            Genre,
            Title,
            Artist,
            Album,
            Track
        } field = TField::None;
        // The string is split after "\xA9" because "d" is a hex digit and would join the escape.
        // The year is compared exactly, while the other types ignore ASCII case.
        if (type == "\xA9"
                    "day")
            field = TField::Year;
        else if (SameLetters(type, "gnre"))
            field = TField::GenreNumber;
        else if (SameLetters(type, "\xA9gen"))
            field = TField::Genre;
        else if (SameLetters(type, "\xA9nam"))
            field = TField::Title;
        else if (SameLetters(type, "\xA9"
                                   "ART"))
            field = TField::Artist;
        else if (SameLetters(type, "\xA9"
                                   "alb"))
            field = TField::Album;
        else if (SameLetters(type, "trkn"))
            field = TField::Track;
        if (field == TField::None)
            return;
        std::array<char, 4> dataType{};
        // The value must sit in a "data" box first in the item. The first 8 payload bytes of that
        // box come before the value and are skipped.
        const auto data = F.BoxAt(item.Payload, item.End(), dataType);
        if (!data || std::string_view(dataType.data(), 4) != "data" || data->PayloadSize < 8)
            return;
        const std::int64_t length = data->PayloadSize - 8;
        // Larger values, such as cover art, are never read into memory.
        if (length > MaxValueSize)
            return;
        std::vector<std::uint8_t> value(static_cast<std::size_t>(length));
        if (!F.Read(data->Payload + 8, value.data(), length))
            return;
        const auto text = [&value] {
            return QString::fromUtf8(reinterpret_cast<const char*>(value.data()),
                                     static_cast<qsizetype>(value.size()));
        };
        switch (field) {
        case TField::Year:
            FInfo.Year = text();
            break;
        case TField::Genre:
            FInfo.Genre = text();
            break;
        case TField::Title:
            FInfo.Title = text();
            break;
        case TField::Artist:
            FInfo.Artist = text();
            break;
        case TField::Album:
            FInfo.Album = text();
            break;
        case TField::GenreNumber: {
            // Two big-endian bytes: 00 0D gives 13, and the lookup is asked for 12. An empty
            // lookup function stores an empty genre.
            if (length != 2)
                return;
            // Taggers store the ID3v1 number plus one; 0 is no genre.
            const int number = value[0] << 8 | value[1];
            if (number == 0)
                return;
            FInfo.Genre = FGenreName ? FGenreName(number - 1) : QString();
            break;
        }
        case TField::Track:
            // Only an 8-byte value counts, with the track in bytes 2 and 3: 00 00 00 05 00 0C 00
            // 00 gives track 5.
            if (length != 8)
                return;
            FInfo.Track = static_cast<std::int16_t>(value[2] << 8 | value[3]);
            break;
        case TField::None:
            return;
        }
        FFound = true;
    }

    void ReadBitRate(const TBox& moov) {
        // Every "trak" in moov and every "mdia" in each trak is visited. Each sound track
        // overwrites BitRate, so the last one read wins.
        for (std::int64_t pos = moov.Payload;;) {
            const auto trak = F.FindBox("trak", pos, moov.End());
            if (!trak || trak->PayloadSize == 0)
                return;
            for (std::int64_t at = trak->Payload;;) {
                const auto mdia = F.FindBox("mdia", at, trak->End());
                if (!mdia || mdia->PayloadSize == 0)
                    break;
                ReadSoundTrack(*mdia);
                at = mdia->End();
            }
            pos = trak->End();
        }
    }

    void ReadSoundTrack(const TBox& mdia) {
        const auto hdlr = F.FindIn("hdlr", mdia);
        std::array<std::uint8_t, 12> h{};
        // The handler type sits at payload bytes 8 to 11; only "soun" tracks are used.
        if (!hdlr || hdlr->PayloadSize < 12 || !F.Read(hdlr->Payload, h.data(), 12) ||
            std::memcmp(h.data() + 8, "soun", 4) != 0)
            return;
        const auto minf = F.FindIn("minf", mdia);
        const auto stbl = minf && minf->PayloadSize > 0 ? F.FindIn("stbl", *minf) : std::nullopt;
        const auto stsz = stbl && stbl->PayloadSize > 0 ? F.FindIn("stsz", *stbl) : std::nullopt;
        if (!stsz || stsz->PayloadSize < 12 || !F.Read(stsz->Payload, h.data(), 12) || FInfo.Duration <= 0)
            return;
        // A nonzero common sample size means every sample has that size, so the total is size
        // times count.
        const std::uint32_t sampleSize = Be32(h.data() + 4);
        const std::uint32_t count = Be32(h.data() + 8);
        std::uint64_t audioSize = 0;
        if (sampleSize != 0) {
            audioSize = std::uint64_t{sampleSize} * count;
        } else {
            // The count is capped by the entries the box actually holds: a 412-byte payload holds
            // at most 100.
            std::int64_t left = std::min<std::int64_t>(count, (stsz->PayloadSize - 12) / 4);
            std::vector<std::uint8_t> entries;
            for (std::int64_t pos = stsz->Payload + 12; left > 0;) {
                const std::int64_t n = std::min(left, EntriesPerRead);
                entries.resize(static_cast<std::size_t>(n * 4));
                if (!F.Read(pos, entries.data(), n * 4))
                    return;
                for (std::int64_t i = 0; i < n; ++i)
                    audioSize += Be32(entries.data() + i * 4);
                pos += n * 4;
                left -= n;
            }
        }
        // Halves go to the even neighbour: the default rounding mode.
        const double kiloBytesPerSecond =
            std::nearbyint(static_cast<double>(audioSize) / 1024.0 / FInfo.Duration);
        // The test is done in double so that multiplying by 8 cannot overflow int32. Larger rates
        // are stored as INT32_MAX.
        FInfo.BitRate = kiloBytesPerSecond * 8 > INT32_MAX
                            ? INT32_MAX
                            : static_cast<std::int32_t>(kiloBytesPerSecond) * 8;
        FFound = true;
    }

    const TMp4File& F;
    TAudioInfo& FInfo;
    const TGenreLookup& FGenreName;
    bool FFound = false;
};

} // namespace

bool ReadMp4Tags(const QString& fileName, TAudioInfo& info, const TGenreLookup& genreName) {
    // info is reset first, so a failed or partial read leaves none of the previous file's values
    // behind.
    info = TAudioInfo();
    const TMp4File file(fileName);
    if (!file.IsOpen())
        return false;
    return TMp4Reader(file, info, genreName).Read();
}

} // namespace kestrix
