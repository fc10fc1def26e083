#pragma once

#include "gui/app/languagecontroller.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;

namespace kestrix::gui {

class TShadower;

// The quick-tips window: one tip of the rotation, Previous and Next, Get Started.
class TfrmQTips : public QDialog {
    Q_OBJECT

public:
    TfrmQTips(QStringList tips, int& quickTipIndex, QWidget* parent);

    void ShowCurrentTip();
    void Step(int by);

    QLabel* lblText;
    QToolButton* imgClose;
    QPushButton* btnContinue;
    QLabel* lblBack;
    QLabel* lblNext;
    TShadower* Shadower;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList FTips;
    int& FIndex;
    TLanguageController* FLanguage;
};

// Loads the tips of the current language, moves the rotation one on and shows the window
// modally. Returns the window's result; Rejected without a window when there is no tip.
int ExecuteQuickTips(int& quickTipIndex, QWidget* parent);

} // namespace kestrix::gui
