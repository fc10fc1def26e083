/*
 * Holds the mask dialog's lines in a vector that Insert keeps sorted, each line with a tick. The
 * constructor fills it from the music lines or the list file, then ticks the masks named in the
 * current text. Edits keep the order by reinserting the changed line. SetTicked keeps "*.*" apart
 * from the other lines, and Accept turns the ticks into the mask text and writes the list file
 * back.
 */
#include "core/settings/maskchooser.h"

#include "core/base/localtext.h"
#include "core/scan/masksets.h"

#include <algorithm>
#include <QCollator>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

bool IsAnyFile(const QString& line) {
    return MaskOfLine(line) == u"*.*"_s;
}

} // namespace

TMaskChooser::TMaskChooser(TCompareMode mode, bool exclude, const TDataFolders& folders,
                           const QString& currentText)
    : FMode(mode), FExclude(exclude), FFolders(folders) {
    QStringList lines;
    // In music-tag mode the fixed music lines are used and no list file is read, so FLoadError
    // stays empty.
    if (mode == TCompareMode::cmMusicTags) {
        lines = MusicMaskLines();
    } else {
        lines = LoadMaskList(DataFileReadPath(folders, ListFileName()), &FLoadError);
        if (!exclude)
            lines << QString::fromUtf16(AnyFileLine);
    }
    for (const QString& line : lines)
        Insert({line, false});
    TickFromText(currentText);
}

QString TMaskChooser::Caption() const {
    if (FMode == TCompareMode::cmMusicTags)
        return {};
    return LocalText(FExclude ? "SelectExcludeMasks" : "SelectIncludeMasks");
}

QString TMaskChooser::ListFileName() const {
    return QString::fromUtf16(FExclude ? ExcludeMasksFileName : IncludeMasksFileName);
}

QStringList TMaskChooser::Lines() const {
    QStringList lines;
    for (const Entry& e : FEntries)
        lines << e.Line;
    return lines;
}

int TMaskChooser::Insert(Entry entry) {
    // The list is sorted as text, ignoring case; equal lines keep their order of arrival.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // upper_bound puts the new line after every line that compares equal to it, ignoring case. So
    // "b" inserted into a, B lands after "B". The offset returned is the new line's index.
    const auto pos = std::upper_bound(
        FEntries.begin(), FEntries.end(), entry.Line,
        [&](const QString& line, const Entry& e) { return collator.compare(line, e.Line) < 0; });
    return static_cast<int>(FEntries.insert(pos, std::move(entry)) - FEntries.begin());
}

void TMaskChooser::TickFromText(const QString& text) {
    // The appended "|" only adds an empty last piece, which the blank check skips. Pieces are
    // compared untrimmed with each line's mask, and every matching line is ticked. A piece that
    // matches no line is dropped, so it is missing from ChosenText later.
    const QStringList pieces = QString(text + u'|').split(u'|');
    for (const QString& piece : pieces) {
        if (piece.trimmed().isEmpty())
            continue;
        for (Entry& e : FEntries)
            if (MaskOfLine(e.Line) == piece)
                e.Ticked = true;
    }
}

void TMaskChooser::SetTicked(int index, bool ticked) {
    Entry& clicked = FEntries.at(static_cast<std::size_t>(index));
    clicked.Ticked = ticked;
    if (!ticked)
        return;
    // Ticking "*.*" clears every other tick, and ticking any other line clears every "*.*" line.
    // Unticking changes only the clicked line.
    const bool anyFile = IsAnyFile(clicked.Line);
    for (Entry& e : FEntries)
        if (&e != &clicked && (anyFile || IsAnyFile(e.Line)))
            e.Ticked = false;
}

bool TMaskChooser::OkEnabled() const {
    return FExclude ||
           std::any_of(FEntries.cbegin(), FEntries.cend(), [](const Entry& e) { return e.Ticked; });
}

int TMaskChooser::AddLine(const QString& line) {
    return Insert({line, false});
}

// The tick survives the edit, but the line is sorted again, so the returned index can differ from
// index.
int TMaskChooser::ReplaceLine(int index, const QString& line) {
    const auto at = FEntries.begin() + index;
    const bool ticked = at->Ticked;
    FEntries.erase(at);
    return Insert({line, ticked});
}

void TMaskChooser::RemoveLine(int index) {
    FEntries.erase(FEntries.begin() + index);
}

void TMaskChooser::RestoreDefaults() {
    FEntries.clear();
    for (const QString& line : DefaultMaskLines())
        Insert({line, false});
    // Only the include list gets "Any File", and it comes ticked, so OK is enabled right after a
    // restore.
    if (!FExclude)
        Insert({QString::fromUtf16(AnyFileLine), true});
}

QString TMaskChooser::ChosenText() const {
    QStringList ticked;
    for (const Entry& e : FEntries)
        if (e.Ticked)
            ticked << e.Line;
    return JoinMaskParts(ticked);
}

std::optional<QString> TMaskChooser::Accept(QString* saveError) {
    // An include text with no tick returns nullopt, which keeps the dialog open, and no list file
    // is written.
    const QString text = ChosenText();
    if (!FExclude && text.isEmpty())
        return std::nullopt;
    // The dialog closes even when the list cannot be saved; the caller may tell the user.
    if (FMode != TCompareMode::cmMusicTags)
        SaveMaskList(DataFileWritePath(FFolders, ListFileName()), Lines(), saveError);
    return text;
}

// The include text goes to the mode's own field through StoredIncludeMasks, so music-tag and
// picture choices leave FileTypes alone.
void StoreMaskChoice(TKestrixSettings& settings, TCompareMode mode, bool exclude, const QString& text) {
    if (exclude)
        settings.ExcludeFileTypes = text;
    else
        StoredIncludeMasks(settings, mode) = text;
}

} // namespace kestrix
