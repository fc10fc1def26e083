#pragma once

#include "core/base/languagefile.h"

#include <memory>
#include <mutex>
#include <optional>
#include <QObject>
#include <QString>
#include <vector>

namespace kestrix {

// The languages the program offers and the one it shows. English is built in (index 0); further
// languages come from registered *.lng files. There is one current language per process.
class TLanguageManager : public QObject {
    Q_OBJECT

public:
    explicit TLanguageManager(QObject* parent = nullptr);

    // Registers every file of `folder` matching `mask`, not looking into subfolders. Files that
    // cannot be read, or repeat an identifier already offered, are skipped. Returns the number added.
    int RegisterLanguageFiles(const QString& folder, const QString& mask = QStringLiteral("*.lng"));
    bool RegisterLanguage(TLanguageFile file);

    int LanguageCount() const;
    int LanguageID(int index) const;
    QString LanguageName(int index) const;
    bool IsRegistered(int langID) const;

    int CurrentLanguageID() const;
    // Switches at once and announces the change; an identifier no language has leaves it unchanged.
    bool SetCurrentLanguageID(int langID);

    // The language the user last agreed to: the one read at start or last kept with OK.
    int ConfirmedLanguageID() const;
    void ConfirmLanguage();
    // Cancel in the settings dialog: back to the confirmed language.
    void RevertLanguage();
    // At start: the stored identifier becomes current and confirmed when a language has it.
    void SelectStartLanguage(int langID);

    // The constant in the current language, English when the language lacks it, else the name.
    QString ConstantText(QStringView name) const;
    // A translated window property; nothing when the current language has none (keep English).
    std::optional<QString> PropertyText(const QString& section, const QString& propertyPath) const;

Q_SIGNALS:
    // After every change of the current language; windows translate themselves on it.
    void LanguageChanged();

private:
    using LanguagePtr = std::shared_ptr<const TLanguageFile>;

    mutable std::mutex FLock; // constants are also read by worker threads
    std::vector<LanguagePtr> FLanguages;
    LanguagePtr FCurrent; // null for English
    int FConfirmedID;
};

// The process-wide language manager.
TLanguageManager& LanguageManager();

// The locale of a language identifier (the primary language, with the country where Qt's
// translations tell the variants apart); English for an identifier not in the table.
QString LocaleNameOfLangID(int langID);

} // namespace kestrix
