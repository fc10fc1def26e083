/*
 * Loads an audio tag library at run time and reads tags through it. TSonveraBinding tries the
 * candidate paths in order and resolves the entry points. It makes a TTagEngine only when an
 * engine can also be freed. TTagEngine owns the library's engine handle: it moves the handle and
 * releases it on destruction. ReadAudioInfo picks a reader by extension. MP4 files go to
 * ReadMp4Tags; others go to the library's tag function, which is called twice, first for text
 * lengths and then for the texts.
 */
#include "core/compare/sonverabinding.h"

#include "core/compare/mp4reader.h"

#include <array>
#include <QDir>
#include <string>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

constexpr auto LibraryName = "libsonvera.so.1";
// Longest text taken from the library, in characters: a tag text larger than this is damage.
constexpr std::int32_t MaxTextCount = 1 << 20;

// A missing symbol gives nullptr from QLibrary::resolve, and every caller checks for that before
// calling.
template <class F> F Resolve(QLibrary& library, const char* name) {
    return reinterpret_cast<F>(library.resolve(name));
}

} // namespace

TTagFamily TagFamilyOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return TTagFamily::None;
    // The extension runs from the last dot, dot included, and is upper-cased. "Song.m4a" gives
    // ".M4A" and Mp4; a name ending in a dot gives "." and None.
    const QString ext = fileName.mid(dot).toString().toUpper();
    struct TEntry {
        QStringView Ext;
        TTagFamily Family;
    };
    static constexpr std::array<TEntry, 10> Table{{{u".MP2", TTagFamily::Mpeg},
                                                   {u".MP3", TTagFamily::Mpeg},
                                                   {u".MP3PRO", TTagFamily::Mpeg},
                                                   {u".WMA", TTagFamily::Wma},
                                                   {u".OGG", TTagFamily::OggVorbis},
                                                   {u".FLAC", TTagFamily::Flac},
                                                   {u".RA", TTagFamily::RealMedia},
                                                   {u".RM", TTagFamily::RealMedia},
                                                   {u".MP4", TTagFamily::Mp4},
                                                   {u".M4A", TTagFamily::Mp4}}};
    for (const TEntry& e : Table)
        if (e.Ext == ext)
            return e.Family;
    return TTagFamily::None;
}

TTagEngine::TTagEngine(const TSonveraBinding& binding) : FBinding(&binding) {
    if (binding.Entries().InitializeTagEngine != nullptr)
        FHandle = binding.Entries().InitializeTagEngine();
}

TTagEngine::~TTagEngine() {
    Release();
}

// The moved-from engine keeps neither binding nor handle, so its destructor frees nothing.
TTagEngine::TTagEngine(TTagEngine&& other) noexcept
    : FBinding(std::exchange(other.FBinding, nullptr)), FHandle(std::exchange(other.FHandle, nullptr)) {
}

TTagEngine& TTagEngine::operator=(TTagEngine&& other) noexcept {
    if (this != &other) {
        // This engine's own handle is freed before it takes the other's, so each handle is
        // released exactly once.
        Release();
        FBinding = std::exchange(other.FBinding, nullptr);
        FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
}

void TTagEngine::Release() {
    // FBinding is dereferenced only when a handle exists; a moved-from engine has a null handle
    // and never reaches it.
    if (FHandle != nullptr && FBinding->Entries().UninitializeTagEngine != nullptr)
        FBinding->Entries().UninitializeTagEngine(FHandle);
    FHandle = nullptr;
}

void TTagEngine::ReadAudioInfo(const QString& fullPath, TAudioInfo& info) const {
    if (FHandle == nullptr)
        return;
    const TSonveraBinding::TEntryPoints& e = FBinding->Entries();
    TSonveraBinding::TTagFunction read = nullptr;
    // Only the last path component is examined, so a dot in a folder name is never taken as an
    // extension.
    switch (TagFamilyOf(QStringView(fullPath).mid(fullPath.lastIndexOf(u'/') + 1))) {
    case TTagFamily::None:
        return;
    case TTagFamily::Mp4:
        ReadMp4Tags(fullPath, info, [this](int n) { return FBinding->LookupGenreName(n); });
        return;
    case TTagFamily::Mpeg:
        read = e.MPEGTags;
        break;
    case TTagFamily::Wma:
        read = e.WMATags;
        break;
    case TTagFamily::OggVorbis:
        read = e.OggVorbisTags;
        break;
    case TTagFamily::Flac:
        read = e.FLACTags;
        break;
    case TTagFamily::RealMedia:
        read = e.RealMediaTags;
        break;
    }
    if (read == nullptr)
        return;
    std::array<std::int32_t, 5> counts{}; // title, album, artist, genre, year
    const auto path = reinterpret_cast<const char16_t*>(fullPath.utf16());
    // The first call passes the path and null text buffers; it fills the numbers and the five text
    // counts. A nonzero result is failure, and the texts in info stay unchanged.
    if (read(FHandle, path, &info.Duration, &info.Track, &info.BitRate, nullptr, nullptr, nullptr, nullptr,
             nullptr, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]) != 0)
        return;
    std::array<std::u16string, 5> buffers;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        // One bad count abandons all five texts. A count of 6 means five characters plus the null;
        // fromUtf16 later drops that last unit.
        if (counts[i] < 1 || counts[i] > MaxTextCount)
            return;
        buffers[i].assign(static_cast<std::size_t>(counts[i]), u'\0'); // the text and its null
    }
    // This call passes no path, only the handle used in the first call, together with buffers
    // sized by the counts it returned.
    if (read(FHandle, nullptr, &info.Duration, &info.Track, &info.BitRate, buffers[0].data(),
             buffers[1].data(), buffers[2].data(), buffers[3].data(), buffers[4].data(), &counts[0],
             &counts[1], &counts[2], &counts[3], &counts[4]) != 0)
        return; // nothing was copied: the texts stay as they were
    const std::array<QString*, 5> texts{&info.Title, &info.Album, &info.Artist, &info.Genre, &info.Year};
    for (std::size_t i = 0; i < texts.size(); ++i)
        *texts[i] = QString::fromUtf16(buffers[i].data(), static_cast<qsizetype>(buffers[i].size()) - 1);
}

QStringList TSonveraBinding::Candidates(const QString& programFolder) {
    const QString name = QString::fromLatin1(LibraryName);
    QStringList list;
    // With program folder "/app/bin", the candidates are "/app/bin/libsonvera.so.1" and
    // "/app/lib/libsonvera.so.1" (cleanPath resolves ".."). The bare name always comes last.
    if (!programFolder.isEmpty()) {
        const QDir dir(programFolder);
        list << dir.filePath(name) << QDir::cleanPath(dir.filePath(u"../lib/"_s + name));
    }
    list << name;
    return list;
}

TSonveraBinding::TSonveraBinding(const QString& programFolder) {
    for (const QString& candidate : Candidates(programFolder)) {
        // A bare name goes through the system's search; a path is taken only when it exists.
        if (candidate.contains(u'/') && !QFileInfo::exists(candidate))
            continue;
        FLibrary.setFileName(candidate);
        // The first candidate that loads is kept. If none loads, no entry point is resolved and
        // there is no engine.
        if (FLibrary.load())
            break;
    }
    if (!FLibrary.isLoaded())
        return;
    FEntries.InitializeTagEngine = Resolve<TInitialize>(FLibrary, "InitializeTagEngine");
    FEntries.UninitializeTagEngine = Resolve<TUninitialize>(FLibrary, "UninitializeTagEngine");
    FEntries.MPEGTags = Resolve<TTagFunction>(FLibrary, "MPEGTags");
    FEntries.WMATags = Resolve<TTagFunction>(FLibrary, "WMATags");
    FEntries.OggVorbisTags = Resolve<TTagFunction>(FLibrary, "OggVorbisTags");
    FEntries.FLACTags = Resolve<TTagFunction>(FLibrary, "FLACTags");
    FEntries.RealMediaTags = Resolve<TTagFunction>(FLibrary, "RealMediaTags");
    FEntries.GetGenreName = Resolve<TGenreName>(FLibrary, "GetGenreName");
    // Without a way to free an engine none is made: music mode stays unavailable.
    if (FEntries.UninitializeTagEngine != nullptr)
        FEngine = TTagEngine(*this);
}

TSonveraBinding::~TSonveraBinding() {
    // The engine is released before the library is unloaded, so UninitializeTagEngine still runs
    // while the library is loaded.
    FEngine = TTagEngine();
    if (FLibrary.isLoaded())
        FLibrary.unload();
}

QString TSonveraBinding::LookupGenreName(int number) const {
    if (FEntries.GetGenreName == nullptr)
        return {};
    std::int32_t size = 0;
    // The first call only asks for the size. Sizes of 2 or less and above 4096 are refused; size
    // 12 makes a 5-character text.
    FEntries.GetGenreName(number, nullptr, &size);
    if (size <= 2 || size > 4096)
        return {};
    QString text(size / 2 - 1, QChar(0));
    // Unlike the tag functions, a nonzero result here means success.
    if (!FEntries.GetGenreName(number, reinterpret_cast<char16_t*>(text.data()), &size))
        return {};
    return text;
}

} // namespace kestrix
