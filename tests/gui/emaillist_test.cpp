/*
 * Tests the e-mail result list and the mail folder picker against an in-memory mail store that
 * TMemoryMail builds. The first test puts four messages into one inbox and has TOlScanner scan it
 * by subject on the calling thread. TEmailResultModel then shows the scanner's items, and the test
 * checks their cells, group shading, sorting, check marks and the look of a deleted row. The
 * second test builds two stores and nested folders and checks the tree that TMailFolderPicker
 * shows and the folder it returns.
 */
#include "core/email/memorystore.h"
#include "core/email/olscanner.h"
#include "gui/email/emailresultmodel.h"
#include "gui/email/mailfolderpicker.h"
#include "gui/results/resultmodel.h"

#include <QApplication>
#include <QFont>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace kestrix::test {

using namespace Qt::StringLiterals;

namespace {

// Recipient and body are fixed, so only sender, subject, received time and size tell the test
// mails apart. The received value is a fractional day count: 45000.5 shows as 3/15/23 12:00:00 PM,
// and a size of 2048 shows as 2 KB.
TMemoryMessage Message(const QString& from, const QString& subject, double received, int size) {
    TMemoryMessage m;
    m.From = from;
    m.To = u"Bob"_s;
    m.Subject = subject;
    m.Body = u"b"_s;
    m.Received = received;
    m.Size = size;
    return m;
}

class EmailListTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two groups: "x" from Zed and Amy, "y" from Max twice.
    void ColumnsSortingChecksAndShading() {
        TMemoryMail mail;
        TMemoryFolderData* box = mail.AddStore(u"Box"_s);
        TMemoryFolderData* inbox = mail.AddFolder(box, u"Inbox"_s);
        mail.AddMail(inbox, Message(u"Zed"_s, u"x"_s, 45000.5, 2048));
        mail.AddMail(inbox, Message(u"Amy"_s, u"x"_s, 45001.25, 10));
        mail.AddMail(inbox, Message(u"Max"_s, u"y"_s, 45002.0, 10));
        mail.AddMail(inbox, Message(u"Max"_s, u"y"_s, 45003.0, 10));
        email::TOlScanner scanner(mail.Factory());
        // With subject as the only scan option, the two "x" mails form one group and the two "y"
        // mails form the other, although senders differ.
        scanner.ScanOptions = email::OlOption(email::olSubject);
        scanner.AddScanFolder(
            email::TOlFolder(*mail.Open()->GetFolderFromID(inbox->EntryID, inbox->StoreID)));
        // The scan runs synchronously, so its results are complete before the model reads them.
        scanner.ScanInThisThread();
        gui::TEmailResultModel model(scanner);
        // Reset loads the scanner's current results into the model; before it the model has no
        // rows to compare.
        model.Reset();
        QCOMPARE(model.rowCount(), 4);

        const auto cell = [&](int row, TKSXColumn c) {
            return model.index(row, int(c)).data().toString();
        };
        QCOMPARE(cell(0, TKSXColumn::ecFilePath), u"Box\\Inbox\\"_s);
        QCOMPARE(cell(0, TKSXColumn::ecDupGroup), u"1"_s);
        QCOMPARE(cell(0, TKSXColumn::ecEmailFrom), u"Zed"_s); // group order: oldest first
        QCOMPARE(cell(0, TKSXColumn::ecFileSize), u"2 KB"_s);
        QCOMPARE(cell(0, TKSXColumn::ecEmailRcvDate), u"3/15/23 12:00:00 PM"_s);
        QCOMPARE(cell(2, TKSXColumn::ecEmailRcvDate), u"3/17/23"_s); // midnight: the date alone
        // Shading alternates per group, not per row: rows 0 and 1 form group 1 in the band colour,
        // and row 2 starts group 2 in white.
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), gui::OddBandColor());
        QCOMPARE(model.index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

        // Sorting by sender shows Amy first; a check mark set on that row lands on Amy's e-mail.
        model.SortByColumn(TKSXColumn::ecEmailFrom, false);
        QCOMPARE(cell(0, TKSXColumn::ecEmailFrom), u"Amy"_s);
        // The model maps the sorted row back to the scanner item, so Amy's mail, item 1 in scan
        // order, gets the mark rather than item 0.
        QVERIFY(model.setData(model.index(0, model.CheckColumn()), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(scanner.Items(1).Checked);
        QVERIFY(!scanner.Items(0).Checked);
        model.SortByColumn(TKSXColumn::ecEmailFrom, true);
        QCOMPARE(cell(0, TKSXColumn::ecEmailFrom), u"Zed"_s);

        // A deleted e-mail is struck out in red and takes no check mark.
        scanner.Items(0).Deleted = true;
        // After the descending sort, row 0 is Zed's item 0 again. The model reads the Deleted flag
        // from the scanner directly, so no Reset is needed to see the change.
        QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), gui::ResolvedTextColor());
        QVERIFY(model.index(0, 0).data(Qt::FontRole).value<QFont>().strikeOut());
        QVERIFY(!model.setData(model.index(0, model.CheckColumn()), Qt::Checked, Qt::CheckStateRole));
    }

    // The picker shows each level from its last folder to its first and gives the chosen folder.
    void FolderPickerTreeAndChoice() {
        TMemoryMail mail;
        TMemoryFolderData* a = mail.AddStore(u"A"_s);
        mail.AddStore(u"B"_s);
        mail.AddFolder(a, u"Inbox"_s);
        TMemoryFolderData* sent = mail.AddFolder(a, u"Sent"_s);
        mail.AddFolder(sent, u"2023"_s);
        auto store = mail.Open();
        // The picker builds its tree from the opened store when it is constructed.
        gui::TMailFolderPicker picker(*store);
        QTreeWidget* tree = picker.Tree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), u"B"_s);
        QTreeWidgetItem* top = tree->topLevelItem(1);
        QCOMPARE(top->childCount(), 2);
        QCOMPARE(top->child(0)->text(0), u"Sent"_s);
        QCOMPARE(top->child(0)->child(0)->text(0), u"2023"_s);
        tree->setCurrentItem(top->child(0)->child(0));
        // Chosen returns the folder behind the tree's current item; here that is the nested 2023
        // folder.
        const email::TMailFolderPtr chosen = picker.Chosen();
        QVERIFY(chosen);
        QCOMPARE(email::GetFolderPath(*chosen), u"A\\Sent\\2023\\"_s);

        // Cancel gives nothing.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        // Pick runs its dialog modally, so the zero-delay timer fires only inside that dialog's
        // event loop, rejects the active modal dialog, and Pick returns an empty pointer.
        QVERIFY(!gui::TMailFolderPicker::Pick(*store, nullptr));
    }
};

} // namespace

// The caller owns the returned test object.
std::unique_ptr<QObject> MakeEmailListTests() {
    return std::make_unique<EmailListTests>();
}

} // namespace kestrix::test

#include "emaillist_test.moc"
