#pragma once

#include "core/scan/filerecords.h"

#include <optional>
#include <QString>

namespace kestrix {

// What the edit dialog of one mask line shows and accepts.
struct TMaskLineFields {
    QString Mask;
    QString Description;
};
TMaskLineFields MaskLineFields(const QString& line);

struct TEditMaskTexts {
    QString Caption;
    QString OkButton;
    QString CancelButton;
    QString MaskLabel;
    QString DescriptionLabel;
};
// The localised texts of the dialog in the current language.
TEditMaskTexts EditMaskTexts(TEditMaskMode mode);

// OK is enabled only while the trimmed mask is not empty.
bool MaskEditOkEnabled(const QString& maskText);

// The error box text when the mask holds a forbidden character; the dialog then stays open.
std::optional<QString> MaskEditError(const QString& maskText);

// The new line: the description with "|" made "_" and trimmed, " | " when it is not empty, the
// trimmed mask.
QString ComposeMaskLine(const QString& description, const QString& maskText);

} // namespace kestrix
