#include "gui/app/qttranslations.h"

#include "core/base/languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

QString LocaleNameOfLangID(int langID) {
    struct Entry {
        int Primary;
        const char* Name;
    };
    // Primary language identifiers (the low ten bits).
    static constexpr Entry Table[] = {
        {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"}, {0x08, "el"},
        {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"}, {0x0D, "he"}, {0x0E, "hu"}, {0x10, "it"},
        {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "nb"}, {0x15, "pl"}, {0x19, "ru"}, {0x1A, "hr"},
        {0x1B, "sk"}, {0x1D, "sv"}, {0x1F, "tr"}, {0x22, "uk"}, {0x24, "sl"}, {0x2A, "vi"}};
    switch (langID) {
    case 0x0804:
        return u"zh_CN"_s;
    case 0x0404:
        return u"zh_TW"_s;
    case 0x0416:
        return u"pt_BR"_s;
    case 0x0816:
        return u"pt_PT"_s;
    default:
        break;
    }
    for (const Entry& e : Table)
        if (e.Primary == (langID & 0x3FF))
            return QString::fromLatin1(e.Name);
    return u"en"_s;
}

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
