#pragma once

#include "core/tools/toolsettings.h"

#include <functional>
#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace kestrix::gui {

// Starts a program with arguments, detached; tests record the call instead.
using TProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// The exception report: the message, OK, and Options with save, view and (when an error-log server
// is configured) send of the report text.
class TExceptionForm : public QDialog {
    Q_OBJECT

public:
    TExceptionForm(QStringList errorLog, const QString& message, TToolSettings settings,
                   QWidget* parent = nullptr);

    const QStringList& ErrorLog() const { return FErrorLog; }
    void SetLauncher(TProgramLauncher launcher) { FLauncher = std::move(launcher); }

    // The menu items' work, without their dialogs; each returns an empty text or the failure.
    QString SaveErrorLogTo(const QString& path) const;
    QString ViewErrorLog();
    QString SendErrorLog();

    QLabel* lblMessage;
    QPushButton* btnOK;
    QPushButton* btnOptions;
    QMenu* OptionsMenu;
    QAction* actSendErrorLog;
    QAction* actSaveErrorLog;
    QAction* actViewErrorLog;

private:
    void SaveErrorLogClick();
    void ViewErrorLogClick();
    void SendErrorLogClick();

    QStringList FErrorLog;
    TToolSettings FSettings;
    TProgramLauncher FLauncher;
};

} // namespace kestrix::gui
