#pragma once

#include "core/base/datafolders.h"
#include "core/scan/filerecords.h"
#include "core/settings/settings.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

// The state of the mask dialog without its window: the sorted list of mask lines with their
// ticks, the rules for ticking and for OK, and what OK stores.
class TMaskChooser {
public:
    // What the dialog shows when it opens: the music lines in music-tag mode, else the include or
    // exclude list file (with "Any File" for the include list), ticked from the current mask text.
    TMaskChooser(TCompareMode mode, bool exclude, const TDataFolders& folders, const QString& currentText);

    bool Exclude() const { return FExclude; }
    // Add, Edit, Delete and Restore Defaults work everywhere but in music-tag mode.
    bool CanEditList() const { return FMode != TCompareMode::cmMusicTags; }
    // The dialog caption; empty in music-tag mode, where it stays as it was.
    QString Caption() const;

    int Count() const { return static_cast<int>(FEntries.size()); }
    const QString& Line(int index) const { return FEntries.at(static_cast<std::size_t>(index)).Line; }
    bool IsTicked(int index) const { return FEntries.at(static_cast<std::size_t>(index)).Ticked; }
    QStringList Lines() const;

    // A click on a line's box: "*.*" and the other lines exclude each other.
    void SetTicked(int index, bool ticked);
    // The exclude list can always be confirmed, the include list only with a tick.
    bool OkEnabled() const;

    // Each returns the index the line got in the sorted list.
    int AddLine(const QString& line);
    int ReplaceLine(int index, const QString& line);
    void RemoveLine(int index);
    void RestoreDefaults();

    // The mask parts of the ticked lines in list order, joined by "|".
    QString ChosenText() const;
    // OK: the chosen text, or nothing when the dialog stays open (include list, nothing chosen).
    // Saves the list file when the rule says so; `saveError` tells when that failed.
    std::optional<QString> Accept(QString* saveError = nullptr);
    // Why the list file was not read (the default lines stand in); empty when it was or is missing.
    const QString& LoadError() const { return FLoadError; }

private:
    struct Entry {
        QString Line;
        bool Ticked = false;
    };

    int Insert(Entry entry);
    void TickFromText(const QString& text);
    QString ListFileName() const;

    TCompareMode FMode;
    bool FExclude;
    TDataFolders FFolders;
    QString FLoadError;
    std::vector<Entry> FEntries;
};

// Puts a confirmed mask text where it belongs: the exclude text, or the stored include text of
// the mode (the caller also shows it in the include edit).
void StoreMaskChoice(TKestrixSettings& settings, TCompareMode mode, bool exclude, const QString& text);

} // namespace kestrix
