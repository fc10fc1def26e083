#pragma once

#include "core/scan/filerecords.h"

#include <memory>
#include <QLibrary>
#include <QString>
#include <QStringList>

struct SonveraTagEngine;

namespace kestrix {

class TSonveraBinding;

// One tag engine of the library. An engine keeps the last file of each reader, so one engine
// serves one thread at a time; threads that read at the same time each take their own.
class TTagEngine {
public:
    TTagEngine() = default;
    explicit TTagEngine(const TSonveraBinding& binding);
    ~TTagEngine();
    TTagEngine(TTagEngine&& other) noexcept;
    TTagEngine& operator=(TTagEngine&& other) noexcept;
    TTagEngine(const TTagEngine&) = delete;
    TTagEngine& operator=(const TTagEngine&) = delete;

    bool IsValid() const { return FHandle != nullptr; }
    // Fills info from the file's tags when its extension is one of the music types; leaves it as
    // it was otherwise, on a file the reader rejects, and when the engine is not valid.
    void ReadAudioInfo(const QString& fullPath, TAudioInfo& info) const;

private:
    void Release();

    const TSonveraBinding* FBinding = nullptr;
    SonveraTagEngine* FHandle = nullptr;
};

// The Sonvera library bound at run time by its SONAME. A missing library or a missing engine
// entry point is not an error: music-tag support is then unavailable.
class TSonveraBinding {
public:
    using TInitialize = SonveraTagEngine* (*)();
    using TUninitialize = void (*)(SonveraTagEngine*);
    using TTagFunction = std::int32_t (*)(SonveraTagEngine*, const char16_t*, double*, std::int32_t*,
                                          std::int32_t*, char16_t*, char16_t*, char16_t*, char16_t*,
                                          char16_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                          std::int32_t*, std::int32_t*);
    using TGenreName = bool (*)(std::int32_t, char16_t*, std::int32_t*);

    struct TEntryPoints {
        TInitialize InitializeTagEngine = nullptr;
        TUninitialize UninitializeTagEngine = nullptr;
        TTagFunction MPEGTags = nullptr;
        TTagFunction WMATags = nullptr;
        TTagFunction OggVorbisTags = nullptr;
        TTagFunction FLACTags = nullptr;
        TTagFunction RealMediaTags = nullptr;
        TGenreName GetGenreName = nullptr;
    };

    // Where the library is looked for: the program's folder, ../lib beside it, then the system's
    // library search by the bare name.
    static QStringList Candidates(const QString& programFolder);

    // Loads the library and creates the program's tag engine. Never throws.
    explicit TSonveraBinding(const QString& programFolder);
    ~TSonveraBinding();
    TSonveraBinding(const TSonveraBinding&) = delete;
    TSonveraBinding& operator=(const TSonveraBinding&) = delete;

    // Music-tag support: the library is bound and its engine was created.
    bool Available() const { return FEngine.IsValid(); }
    const TEntryPoints& Entries() const { return FEntries; }
    QString LoadedFrom() const { return FLibrary.fileName(); }

    // The engine made at start-up, for a reader on one thread.
    const TTagEngine& Engine() const { return FEngine; }

    // The text of an ID3v1 genre number; empty when there is none.
    QString LookupGenreName(int number) const;

private:
    QLibrary FLibrary;
    TEntryPoints FEntries;
    TTagEngine FEngine;
};

// Which reader a file goes to, by its extension compared in upper case.
enum class TTagFamily { None, Mpeg, Wma, OggVorbis, Flac, RealMedia, Mp4 };
TTagFamily TagFamilyOf(QStringView fileName);

} // namespace kestrix
