#pragma once

#include "core/platform/fileproperties.h"

#include <QDialog>

class QFormLayout;

namespace kestrix::gui {

class TLanguageController;

// The program's own properties window, shown when no file manager offers one: name, folder,
// size, modification time, permissions, owner, inode and link count.
class TFilePropertiesForm : public QDialog {
    Q_OBJECT

public:
    TFilePropertiesForm(const TFileProperties& properties, QWidget* parent);

    // Opens a window for the file (closed and freed by the user), or says why there is none.
    static void ShowFor(const QString& path, QWidget* parent);

    // The value shown beside a label, by the label's object name ("Size", "Inode" …).
    QString Value(const QString& field) const;

private:
    void AddRow(const char* field, const char* english, const QString& value);

    QFormLayout* FRows;
    TLanguageController* FLanguage;
};

} // namespace kestrix::gui
