/*
 * TMainForm helpers: whether a search is running, tool settings read fresh from the settings file
 * on each call, and the update button's action.
 */
#include "core/base/datafolders.h"
#include "gui/app/mainform.h"
#include "gui/scan/searchrun.h"
#include "gui/tools/autoupdateform.h"

namespace kestrix::gui {

bool TMainForm::SearchRunning() const {
    return FSearch && FSearch->IsRunning();
}

TToolSettings TMainForm::ToolSettings() const {
    return LoadToolSettings(DataFileReadPath(FFolders, QString::fromUtf16(SettingsFileName)));
}

void TMainForm::UpdateButtonClick() {
    TfrmAutoUpdate::Execute(this, ToolSettings());
}

} // namespace kestrix::gui
