#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kestrix::test {

// Encodes seconds of a tone with ffmpeg into path; the container and codec follow the extension
// (.mp3 MP3, .m4a/.mp4 AAC, .ogg Vorbis, .flac FLAC). Then writes the tags given as
// "key=value" in mutagen's easy names (title, artist, album, date, genre, tracknumber).
// Returns the error text, empty on success.
QString MakeAudioFile(const QString& path, double seconds, const QStringList& tags, int bitRateK = 128);

// Sets title and artist of many files in one run: path, title, artist, path, title, artist, …
QString SetTitlesAndArtists(const QStringList& pathTitleArtist);

// What mutagen reads from the file: the easy tags (first values) and "length" in seconds.
QJsonObject MutagenRead(const QString& path);

} // namespace kestrix::test
