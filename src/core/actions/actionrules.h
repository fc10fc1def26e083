#pragma once

// The naming rules of the move and rename actions, shared by the window and kestrix-cli.

#include <QDate>
#include <QString>

namespace kestrix::actions {

// Prefix: affix + name. Suffix: before the extension (from the last period on), unless the only
// period is the name's first character: photo.jpg -> photo_X_.jpg, .profile -> .profile_X_.
QString RenamedName(const QString& name, const QString& affix, bool prefix);

enum class TAffixProblem { None, Empty, InvalidCharacters };
// An affix must not be empty nor hold any of \ / : * ? " < > |.
TAffixProblem CheckAffix(const QString& affix);

// The target folder of a move; with the folder structure preserved, the file's folder path follows
// the target without its leading "/" (/photos/2009/ to /backup gives /backup/photos/2009).
QString MoveDestinationFolder(const QString& target, const QString& fileFolder, bool preserveStructure);

// The move dialog's first text: documents folder + "/KSX" + DDMMYYYY; the last 11 characters are
// the part to select.
QString DefaultMoveTarget(const QString& documentsFolder, QDate today);

} // namespace kestrix::actions
