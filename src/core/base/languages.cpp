/*
 * Keeps the registered languages, the current language and the confirmed one behind one mutex, and
 * answers text lookups from the current language, falling back to English. Index 0 is always the
 * built-in English, and registered files follow from index 1 in the order they were registered.
 * Each file is kept as a shared pointer to const, so it is never changed after registration.
 * SetCurrentLanguageID switches at once and signals; ConfirmLanguage and RevertLanguage then keep
 * that choice or undo it.
 */
#include "core/base/languages.h"

#include "core/base/textconstants.h"

#include <QDir>

namespace kestrix {

using namespace Qt::StringLiterals;

namespace {

// Builds the name-to-English table once, on first use; a function-local static is initialised
// thread-safely, so worker threads may be the first callers. If a name repeats in the list,
// QHash::insert keeps the later text.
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

// FCurrent starts null, so English is both current and confirmed until something else is chosen.
TLanguageManager::TLanguageManager(QObject* parent) : QObject(parent), FConfirmedID(EnglishLangID) {
}

// Files are visited in name order, so when two files carry the same identifier, the first in that
// order is kept and RegisterLanguage refuses the other. Parsing happens without the lock; only
// RegisterLanguage takes it.
int TLanguageManager::RegisterLanguageFiles(const QString& folder, const QString& mask) {
    const QDir dir(folder);
    int added = 0;
    for (const QString& name : dir.entryList({mask}, QDir::Files | QDir::Readable, QDir::Name))
        if (auto file = ReadLanguageFile(dir.filePath(name)); file && RegisterLanguage(std::move(*file)))
            ++added;
    return added;
}

// English's identifier and any identifier already held are refused with false.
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
    // The + 1 counts the built-in English at index 0: with two files registered this gives 3.
    return static_cast<int>(FLanguages.size()) + 1;
}

// Index 0, and any index out of range including negatives, gives English; index k reads
// FLanguages[k - 1].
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

// The lock is released before LanguageChanged is emitted, because a connected slot that calls back
// into the manager would otherwise block on this non-recursive mutex. English is represented by a
// null pointer.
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
        // A pointer comparison: choosing the language already current, English included (null
        // equals null), succeeds without a signal.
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

// The current identifier is read before taking the lock, because CurrentLanguageID takes the same
// non-recursive mutex and taking it twice would deadlock.
void TLanguageManager::ConfirmLanguage() {
    const int current = CurrentLanguageID();
    std::lock_guard lock(FLock);
    FConfirmedID = current;
}

// Emits LanguageChanged only when the current language differs from the confirmed one.
void TLanguageManager::RevertLanguage() {
    SetCurrentLanguageID(ConfirmedLanguageID());
}

// An identifier that no language has leaves the current language as it was, and that language is
// then confirmed.
void TLanguageManager::SelectStartLanguage(int langID) {
    if (IsRegistered(langID))
        SetCurrentLanguageID(langID);
    ConfirmLanguage();
}

// An entry that is present but empty also falls back to English. The English table is read after
// releasing the lock, since it never changes.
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

// An empty translated text is returned as it is, unlike ConstantText; English (null current), a
// missing section or a missing path give nothing.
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

// The Chinese and Portuguese identifiers in the switch are matched exactly; every other identifier
// is matched by its low ten bits. Example: 0x0407 & 0x3FF = 0x07, which gives "de". Low bits that
// match no entry give "en".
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

} // namespace kestrix
