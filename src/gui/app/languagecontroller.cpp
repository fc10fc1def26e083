/*
 * Binds one window's texts to the global language manager. Each registered setter is applied at
 * once with the current text and again after every language change; then LanguageChanged lets the
 * window redo the texts its own code builds.
 */
#include "gui/app/languagecontroller.h"

#include "core/base/languages.h"

namespace kestrix::gui {

TLanguageController::TLanguageController(const QString& section, QObject* parent)
    : QObject(parent), FSection(section) {
    connect(&LanguageManager(), &TLanguageManager::LanguageChanged, this, &TLanguageController::Translate);
}

void TLanguageController::Add(const QString& propertyPath, const QString& english, Setter setter) {
    setter(Text(propertyPath, english));
    FEntries.push_back({propertyPath, english, std::move(setter)});
}

QString TLanguageController::Text(const QString& propertyPath, const QString& english) const {
    // Falls back to the English text when the language has none.
    return LanguageManager().PropertyText(FSection, propertyPath).value_or(english);
}

void TLanguageController::Translate() {
    for (const Entry& e : FEntries)
        e.Apply(Text(e.Path, e.English));
    Q_EMIT LanguageChanged();
}

} // namespace kestrix::gui
