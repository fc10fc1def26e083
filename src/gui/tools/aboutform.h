#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrix::gui {

// The about window: product name, version and copyright from the program's version information,
// the web site and "Need Help?".
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    // `helpPage` is what "Need Help?" opens.
    TAboutForm(const QUrl& helpPage, QWidget* parent);

    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblCopyright;
    QLabel* SiteLabel;
    QLabel* lblNeedHelp;
    QPushButton* OKButton;
};

void ExecuteAbout(const QUrl& helpPage, QWidget* parent);

} // namespace kestrix::gui
