#include "wmafile.h"

#include "textcodec.h"

namespace sonvera {
namespace {

// The highest rate a stream within the valid channels and sample rates can have: two channels
// of 96 kHz at 32 bits a sample, uncompressed. WMA Standard reaches 320 kbit/s, Pro and
// Lossless go well beyond that.
constexpr std::uint32_t MaxBitsPerSecond = 2 * 96000 * 32;

} // namespace

bool TWMAfile::ReadFromFile(const std::string& fileName) {
    ResetData();
    FileReader file;
    if (!file.Open(fileName))
        return false;
    FileData data;
    data.FileSize = file.Size();
    ReadASFHeader(file, data);
    FValid = data.MaxBitRate > 0 && data.MaxBitRate <= MaxBitsPerSecond &&
             (data.Channels == 1 || data.Channels == 2) && data.SampleRate >= 8000 &&
             data.SampleRate <= 96000 && data.ByteRate > 0 && data.ByteRate <= MaxBitsPerSecond / 8;
    if (!FValid)
        return true;
    FFileSize = data.FileSize;
    FChannelModeID = data.Channels;
    FSampleRate = data.SampleRate;
    // The play duration counts the preroll; the whole file over the maximum bit rate is only a
    // rough figure (header, index and packet padding count as audio), kept for files that do
    // not state a duration.
    const double stated = double(data.PlayDuration) / 1e7 - double(data.Preroll) / 1000;
    FDuration = !data.Broadcast && stated > 0 ? stated : double(data.FileSize) * 8 / data.MaxBitRate;
    FBitRate = static_cast<std::int32_t>(data.ByteRate * 8 / 1000);
    FTitle = Trimmed(data.Tag[0]);
    FArtist = Trimmed(data.Tag[1]);
    FAlbum = Trimmed(data.Tag[2]);
    FTrack = WholeNumber(Trimmed(data.Tag[3])).value_or(0);
    FYear = Trimmed(data.Tag[4]);
    FGenre = Trimmed(data.Tag[5]);
    FComment = Trimmed(data.Tag[6]);
    return true;
}

} // namespace sonvera
