#include "core/base/languages.h"

#include "core/base/textconstants.h"

#include <QDir>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QString>& EnglishConstants() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const TextConstant& c : EnglishTextConstants())
            t.insert(QString::fromUtf8(c.Name), QString::fromUtf8(c.English));
        return t;
    }();
    return table;
}

} // namespace

TLanguageManager::TLanguageManager(QObject* parent) : QObject(parent), FConfirmedID(EnglishLangID) {
}

int TLanguageManager::RegisterLanguageFiles(const QString& folder, const QString& mask) {
    const QDir dir(folder);
    int added = 0;
    for (const QString& name : dir.entryList({mask}, QDir::Files | QDir::Readable, QDir::Name))
        if (auto file = ReadLanguageFile(dir.filePath(name)); file && RegisterLanguage(std::move(*file)))
            ++added;
    return added;
}

bool TLanguageManager::RegisterLanguage(TLanguageFile file) {
    std::lock_guard lock(FLock);
    if (file.LangID == EnglishLangID)
        return false;
    for (const LanguagePtr& l : FLanguages)
        if (l->LangID == file.LangID)
            return false;
    FLanguages.push_back(std::make_shared<const TLanguageFile>(std::move(file)));
    return true;
}

int TLanguageManager::LanguageCount() const {
    std::lock_guard lock(FLock);
    return static_cast<int>(FLanguages.size()) + 1;
}

int TLanguageManager::LanguageID(int index) const {
    std::lock_guard lock(FLock);
    if (index <= 0 || index > static_cast<int>(FLanguages.size()))
        return EnglishLangID;
    return FLanguages[static_cast<std::size_t>(index - 1)]->LangID;
}

QString TLanguageManager::LanguageName(int index) const {
    std::lock_guard lock(FLock);
    if (index <= 0 || index > static_cast<int>(FLanguages.size()))
        return u"English"_s;
    return FLanguages[static_cast<std::size_t>(index - 1)]->Name;
}

bool TLanguageManager::IsRegistered(int langID) const {
    std::lock_guard lock(FLock);
    if (langID == EnglishLangID)
        return true;
    for (const LanguagePtr& l : FLanguages)
        if (l->LangID == langID)
            return true;
    return false;
}

int TLanguageManager::CurrentLanguageID() const {
    std::lock_guard lock(FLock);
    return FCurrent ? FCurrent->LangID : EnglishLangID;
}

bool TLanguageManager::SetCurrentLanguageID(int langID) {
    {
        std::lock_guard lock(FLock);
        LanguagePtr next;
        if (langID != EnglishLangID) {
            for (const LanguagePtr& l : FLanguages)
                if (l->LangID == langID)
                    next = l;
            if (!next)
                return false;
        }
        if (next == FCurrent)
            return true;
        FCurrent = next;
    }
    Q_EMIT LanguageChanged();
    return true;
}

int TLanguageManager::ConfirmedLanguageID() const {
    std::lock_guard lock(FLock);
    return FConfirmedID;
}

void TLanguageManager::ConfirmLanguage() {
    const int current = CurrentLanguageID();
    std::lock_guard lock(FLock);
    FConfirmedID = current;
}

void TLanguageManager::RevertLanguage() {
    SetCurrentLanguageID(ConfirmedLanguageID());
}

void TLanguageManager::SelectStartLanguage(int langID) {
    if (IsRegistered(langID))
        SetCurrentLanguageID(langID);
    ConfirmLanguage();
}

QString TLanguageManager::ConstantText(QStringView name) const {
    const QString key = name.toString();
    {
        std::lock_guard lock(FLock);
        if (FCurrent)
            if (auto it = FCurrent->Constants.constFind(key);
                it != FCurrent->Constants.cend() && !it->isEmpty())
                return *it;
    }
    return EnglishConstants().value(key, key);
}

std::optional<QString> TLanguageManager::PropertyText(const QString& section,
                                                      const QString& propertyPath) const {
    std::lock_guard lock(FLock);
    if (!FCurrent)
        return std::nullopt;
    const auto window = FCurrent->Properties.constFind(section);
    if (window == FCurrent->Properties.cend())
        return std::nullopt;
    const auto text = window->constFind(propertyPath);
    if (text == window->cend())
        return std::nullopt;
    return *text;
}

TLanguageManager& LanguageManager() {
    static TLanguageManager manager;
    return manager;
}

} // namespace kestrix
