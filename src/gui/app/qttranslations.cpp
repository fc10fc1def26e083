/*
 * Keeps at most one Qt base translator installed, for the program's current language. It is
 * replaced on each language change and removed on destruction.
 */
#include "gui/app/qttranslations.h"

#include "core/base/languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TQtTranslations::TQtTranslations(QObject* parent) : QObject(parent) {
    connect(&LanguageManager(), &TLanguageManager::LanguageChanged, this, &TQtTranslations::Apply);
    Apply();
}

TQtTranslations::~TQtTranslations() {
    if (FTranslator)
        QCoreApplication::removeTranslator(FTranslator.get());
}

QString TQtTranslations::LoadedFile() const {
    return FTranslator ? FTranslator->filePath() : QString();
}

// The old translator is removed first, so switching to English, or to a language without Qt files,
// leaves none installed. The new one is installed before FTranslator takes it, and FTranslator
// keeps it alive while Qt uses it.
void TQtTranslations::Apply() {
    if (FTranslator) {
        QCoreApplication::removeTranslator(FTranslator.get());
        FTranslator.reset();
    }
    const QLocale locale(LocaleNameOfLangID(LanguageManager().CurrentLanguageID()));
    if (locale.language() == QLocale::English)
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return; // not installed: Qt's texts stay English, the program's own are translated anyway
    QCoreApplication::installTranslator(translator.get());
    FTranslator = std::move(translator);
}

} // namespace kestrix::gui
