// The frame's settings dialogs: "Settings" with its excluded ranges, and the two service dialogs
// of the view's key sequences.
#include "app/CMainFrame.h"
#include "app/SettingsFollowUp.h"

namespace kestal {

namespace {

void ShowErrors(HostPort& host, const ApplyOutcome& outcome) {
    for (const std::string& error : outcome.errors)
        host.MessageBox(error, "Error!", MessageButtons::Ok, MessageIcon::Error);
}

}  // namespace

void CMainFrame::OpenSettings() {
    const std::int32_t rangesOnBefore = settings_.excludeRangesOn;
    SettingsForm form = LoadSettingsForm(settings_);
    SettingsOutcome outcome;
    host_.RunSettingsDialog(form, [&](const SettingsForm& confirmed) {
        outcome = ApplySettingsForm(confirmed, settings_);
        ShowErrors(host_, outcome);
    });
    // Ranges confirmed in the dialog are kept even when the dialog itself was closed with Esc.
    if (const auto information =
            FollowUpExcludedRanges(settings_, rangesConfirmed_, rangesOnBefore, rangesToSend_))
        host_.MessageBox(*information, "Information", MessageButtons::Ok, MessageIcon::Information);
    rangesConfirmed_ = false;

    if (outcome.moduleCountChanged) {
        for (int i = 0; i < MaxModules; ++i) OnPanelOK(i);
        ScanModules();  // brings back the modules below the new count
    }
}

void CMainFrame::OpenExcludedRanges() {
    ExcludedRangesForm form = LoadExcludedRangesForm(settings_);
    host_.RunExcludedRangesDialog(form, [this](const ExcludedRangesForm& confirmed) {
        ShowErrors(host_, ApplyExcludedRangesForm(confirmed, settings_));
        rangesConfirmed_ = true;
    });
}

void CMainFrame::OpenServiceMenu() {
    ServiceMenuForm form = LoadServiceMenuForm(settings_);
    if (host_.RunServiceMenuDialog(form)) ApplyServiceMenuForm(form, settings_);
}

void CMainFrame::OpenAdditionalSettings() {
    AdditionalSettingsForm form = LoadAdditionalSettingsForm(settings_);
    if (host_.RunAdditionalSettingsDialog(form)) ApplyAdditionalSettingsForm(form, settings_);
}

void CMainFrame::RequestCorrectionTable() {
    correction_.Request();
}

}  // namespace kestal
