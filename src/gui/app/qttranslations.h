#pragma once

#include <memory>
#include <QObject>
#include <QString>

class QTranslator;

namespace kestrix::gui {

// Qt's own texts (file dialogs, the context menus of edits, standard buttons of dialogs) follow
// the program's language, from the Qt translations of the system where they are installed
// (Debian: qt6-translations-l10n). Without them those texts stay English.
class TQtTranslations : public QObject {
    Q_OBJECT

public:
    explicit TQtTranslations(QObject* parent);
    ~TQtTranslations() override;

    // The file in use, or nothing while English is shown or no translation was found.
    QString LoadedFile() const;

private:
    void Apply();

    std::unique_ptr<QTranslator> FTranslator;
};

} // namespace kestrix::gui
