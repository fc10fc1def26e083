/*
 * Tests how language files are parsed and how TLanguageManager serves their texts.
 * LanguageManagerTest registers a folder of good, broken, duplicate and non-.lng files in its own
 * manager and counts its LanguageChanged signals. Two tests check German.lng from the source tree:
 * once against every English constant, once through LocalText and the process-wide manager.
 */
#include "core/base/languages.h"
#include "core/base/localtext.h"
#include "core/base/textconstants.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

const QString GermanFile = QStringLiteral(KESTRIX_SOURCE_DIR "/lang/German.lng");

// Collects a text's %s and %d placeholders in order, so two texts compare by placeholder sequence.
QStringList Placeholders(const QString& text) {
    QStringList found;
    for (const auto& m : QRegularExpression(u"%[sd]"_s).globalMatch(text))
        found << m.captured();
    return found;
}

TEST(LanguageFile, ParsesHeaderSectionsAndEscapes) {
    const auto file = ParseLanguageFile(u"; comment\n[Language]\nID=0x0419\nName = Русский \n"
                                        "[MainForm]\nStartButton.text=Пуск\n"
                                        "[Constants]\nA=line\\r\\nnext\\\\ =x\\q\nB= lead\n"_s);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->LangID, 0x0419);
    EXPECT_EQ(file->Name, u"Русский"_s);
    EXPECT_EQ(file->Constants.value(u"A"_s), u"line\r\nnext\\ =x\\q"_s);
    EXPECT_EQ(file->Constants.value(u"B"_s), u" lead"_s);
    EXPECT_EQ(file->Properties.value(u"MainForm"_s).value(u"StartButton.text"_s), u"Пуск"_s);
    // Escaping turns CR, LF and backslash into two-character sequences and leaves a tab alone; the
    // round trip restores the text exactly.
    EXPECT_EQ(EscapeLanguageText(u"a\r\n\\b"_s), u"a\\r\\n\\\\b"_s);
    EXPECT_EQ(UnescapeLanguageText(EscapeLanguageText(u"x\t\\n\r"_s)), u"x\t\\n\r"_s);
}

TEST(LanguageFile, RejectsFilesWithoutAUsableHeader) {
    // Refused: no [Language] section, no Name, an ID that is no number, an ID of 70000, and an ID
    // of 0.
    for (const QString& text :
         {u"[Constants]\nA=b\n"_s, u"[Language]\nID=1031\n"_s, u"[Language]\nID=x\nName=a\n"_s,
          u"[Language]\nID=70000\nName=a\n"_s, u"[Language]\nID=0\nName=a\n"_s})
        EXPECT_FALSE(ParseLanguageFile(text)) << text.toStdString();
    // The smallest header that passes: a decimal ID and a name.
    EXPECT_EQ(ParseLanguageFile(u"[Language]\nID=1031\nName=a\n"_s)->LangID, 1031);
}

TEST(Languages, GermanFileTranslatesEveryConstantWithTheSamePlaceholders) {
    const auto german = ReadLanguageFile(GermanFile);
    ASSERT_TRUE(german) << GermanFile.toStdString();
    EXPECT_EQ(german->LangID, 0x0407);
    EXPECT_EQ(german->Name, u"Deutsch"_s);
    QSet<QString> english;
    for (const TextConstant& c : EnglishTextConstants()) {
        const QString name = QString::fromUtf8(c.Name);
        english.insert(name);
        // Every English constant must be in the German file.
        ASSERT_TRUE(german->Constants.contains(name)) << "missing: " << c.Name;
        const QString text = german->Constants.value(name);
        EXPECT_FALSE(text.trimmed().isEmpty()) << c.Name;
        // The same placeholder sequence keeps FormatText filling the same slots; the line-break
        // count must match too.
        EXPECT_EQ(Placeholders(text), Placeholders(QString::fromUtf8(c.English))) << c.Name;
        EXPECT_EQ(text.count(u"\r\n"_s), QString::fromUtf8(c.English).count(u"\r\n"_s)) << c.Name;
    }
    // The German file holds no constant outside the English list.
    for (auto it = german->Constants.cbegin(); it != german->Constants.cend(); ++it)
        EXPECT_TRUE(english.contains(it.key())) << "unknown constant: " << it.key().toStdString();
}

class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // German's hex ID equals 1031. Its Stop value is empty, to test the English fallback.
        dir.write(u"German.lng"_s, "[Language]\nID=0x0407\nName=Deutsch\n[Constants]\nStart=Los\nStop=\n"
                                   "[MainForm]\nStartButton.text=Los\n");
        dir.write(u"French.lng"_s, "[Language]\nID=1036\nName=Fran\xC3\xA7"
                                   "ais\n[Constants]\nStart=D\xC3\xA9marrer\n");
        dir.write(u"Broken.lng"_s, "no header at all");
        // Zweit.lng repeats ID 1031, Broken.lng has no header, notes.txt is no .lng file and
        // Italian.lng lies in a subfolder. Of six files only two count, and the Los texts later
        // show that German is the one kept for 1031.
        dir.write(u"Zweit.lng"_s, "[Language]\nID=1031\nName=Doppelt\n");
        dir.write(u"notes.txt"_s, "[Language]\nID=1049\nName=Russian\n");
        dir.write(u"sub/Italian.lng"_s, "[Language]\nID=1040\nName=Italiano\n");
        ASSERT_EQ(manager.RegisterLanguageFiles(dir.path()), 2);
        // Connected after registering, so the count covers only language switches.
        QObject::connect(&manager, &TLanguageManager::LanguageChanged, &manager, [this] { ++changes; });
    }

    test::TempTree dir;
    TLanguageManager manager;
    int changes = 0;
};

TEST_F(LanguageManagerTest, OffersEnglishAndTheRegisteredFiles) {
    // English is built in and comes first, followed by the two registered files.
    ASSERT_EQ(manager.LanguageCount(), 3);
    EXPECT_EQ(manager.LanguageID(0), 0x0409);
    EXPECT_EQ(manager.LanguageName(0), u"English"_s);
    EXPECT_EQ(manager.LanguageID(1), 1036); // files in name order: French.lng before German.lng
    EXPECT_EQ(manager.LanguageName(1), u"Français"_s);
    EXPECT_EQ(manager.LanguageID(2), 1031);
    // 1040 stays unknown: the file in the subfolder was not registered.
    EXPECT_FALSE(manager.IsRegistered(1040));
}

TEST_F(LanguageManagerTest, SwitchingChangesTextsAndFallsBackToEnglish) {
    EXPECT_EQ(manager.ConstantText(u"Start"), u"Start"_s);
    ASSERT_TRUE(manager.SetCurrentLanguageID(1031));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager.ConstantText(u"Start"), u"Los"_s);
    EXPECT_EQ(manager.ConstantText(u"Stop"), u"Stop"_s);                     // empty in the file
    EXPECT_EQ(manager.ConstantText(u"StatusWaiting"), u"Status: Waiting"_s); // lacking in the file
    EXPECT_EQ(manager.PropertyText(u"MainForm"_s, u"StartButton.text"_s), u"Los"_s);
    EXPECT_FALSE(manager.PropertyText(u"MainForm"_s, u"StopButton.text"_s));
    // 1049 was never registered (it came from notes.txt), so the switch fails and neither the
    // language nor the signal count changes.
    EXPECT_FALSE(manager.SetCurrentLanguageID(1049));
    EXPECT_EQ(manager.CurrentLanguageID(), 1031);
    EXPECT_EQ(changes, 1);
    manager.SetCurrentLanguageID(0x0409);
    EXPECT_EQ(manager.ConstantText(u"Start"), u"Start"_s);
    // English has no property texts.
    EXPECT_FALSE(manager.PropertyText(u"MainForm"_s, u"StartButton.text"_s));
    EXPECT_EQ(changes, 2);
}

TEST_F(LanguageManagerTest, CancelReturnsToTheConfirmedLanguage) {
    // SelectStartLanguage switches to 1036 and also confirms it.
    manager.SelectStartLanguage(1036);
    EXPECT_EQ(manager.ConfirmedLanguageID(), 1036);
    manager.SetCurrentLanguageID(1031);
    manager.RevertLanguage();
    EXPECT_EQ(manager.CurrentLanguageID(), 1036);
    manager.SetCurrentLanguageID(1031);
    // Confirming makes 1031 the language a later revert returns to.
    manager.ConfirmLanguage();
    manager.SetCurrentLanguageID(0x0409);
    manager.RevertLanguage();
    EXPECT_EQ(manager.CurrentLanguageID(), 1031);
    // Signals: select 1, switch to 1031 2, revert 3, switch to 1031 4, switch to English 5, revert
    // 6; confirming sends none.
    EXPECT_EQ(changes, 6);
}

TEST_F(LanguageManagerTest, UnknownStoredLanguageLeavesEnglish) {
    // 1049 is unknown, so English stays current and confirmed and no signal is sent.
    manager.SelectStartLanguage(1049);
    EXPECT_EQ(manager.CurrentLanguageID(), 0x0409);
    EXPECT_EQ(manager.ConfirmedLanguageID(), 0x0409);
    EXPECT_EQ(changes, 0);
}

TEST(Languages, LocalTextFollowsTheProcessLanguage) {
    TLanguageManager& manager = LanguageManager();
    // The global manager may already hold German from another test, so either a new registration
    // or an existing one passes.
    ASSERT_GE(manager.RegisterLanguageFiles(GermanFile.section(u'/', 0, -2), u"German.lng"_s) +
                  (manager.IsRegistered(0x0407) ? 1 : 0),
              1);
    ASSERT_TRUE(manager.SetCurrentLanguageID(0x0407));
    EXPECT_EQ(LocalText("Step1"), u"Schritt 1:"_s);
    // The German text's two placeholders are filled in order with 2 and 3.
    EXPECT_EQ(FormatText(LocalText("NumberOfFilesDeleted"), {u"2"_s, u"3"_s}),
              u"2 von 3 Dateien wurden gelöscht."_s);
    manager.SetCurrentLanguageID(0x0409);
    EXPECT_EQ(LocalText("Step1"), u"Step 1:"_s);
}

} // namespace
} // namespace kestrix
