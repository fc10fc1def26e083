#pragma once

#include "filereader.h"

#include <string>

namespace sonvera {

enum class TRealMediaFormat { RealAudio3, RealAudio4, RealAudio5, RealMedia };

// A RealMedia file: title, author, copyright and comment of its CONT chunk, no stream
// properties.
class TRealMediaFile {
public:
    // True exactly when a CONT chunk was read.
    bool ReadFromFile(const std::string& fileName);
    void ResetData() { *this = TRealMediaFile(); }

    bool IsValid() const { return FIsValid; }
    TRealMediaFormat MediaFormat() const { return FMediaFormat; }
    const std::u16string& Title() const { return FTitle; }
    const std::u16string& Author() const { return FAuthor; }
    const std::u16string& Copyright() const { return FCopyright; }
    const std::u16string& Comment() const { return FComment; }

private:
    bool ReadContent(FileReader& file, std::uint64_t position);

    bool FIsValid = false;
    TRealMediaFormat FMediaFormat = TRealMediaFormat::RealAudio3;
    std::u16string FTitle, FAuthor, FCopyright, FComment;
};

} // namespace sonvera
