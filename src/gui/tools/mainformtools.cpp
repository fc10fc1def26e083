#include "core/base/datafolders.h"
#include "gui/app/mainform.h"
#include "gui/scan/searchrun.h"
#include "gui/tools/autoupdateform.h"

namespace kestrix::gui {

bool TMainForm::SearchRunning() const {
    return FSearch && FSearch->IsRunning();
}

TToolSettings TMainForm::ToolSettings() const {
    TToolSettings tools = LoadToolSettings(DataFileReadPath(FFolders, QString::fromUtf16(SettingsFileName)));
    tools.UpdateHost = FSettings.UpdateHost; // as the settings dialog last set it, saved or not
    return tools;
}

void TMainForm::UpdateButtonClick() {
    TfrmAutoUpdate::Execute(this, ToolSettings());
}

} // namespace kestrix::gui
