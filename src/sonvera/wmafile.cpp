#include "wmafile.h"

#include "textcodec.h"

namespace sonvera {

bool TWMAfile::ReadFromFile(const std::string& fileName) {
    ResetData();
    FileReader file;
    if (!file.Open(fileName))
        return false;
    FileData data;
    data.FileSize = file.Size();
    ReadASFHeader(file, data);
    FValid = data.MaxBitRate > 0 && data.MaxBitRate < 320000 && (data.Channels == 1 || data.Channels == 2) &&
             data.SampleRate >= 8000 && data.SampleRate <= 96000 && data.ByteRate > 0 &&
             data.ByteRate < 40000;
    if (!FValid)
        return true;
    FFileSize = data.FileSize;
    FChannelModeID = data.Channels;
    FSampleRate = data.SampleRate;
    FDuration = double(data.FileSize) * 8 / data.MaxBitRate;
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
