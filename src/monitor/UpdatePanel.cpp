/*
 * Runs one repaint of a module panel, from the newest report to the events. A lost module takes a
 * short path with the cross, the connection alarm and the event steps. Otherwise the spectrum or
 * the standard elements are drawn, and only a pass without missed reports goes on to detection,
 * which comes before the elements and events that depend on it. Either path, when it runs to its
 * end, finishes with ProcessEvents and then HandleAlarmOff.
 */
#include "monitor/UpdatePanel.h"

#include "link/Units.h"
#include "monitor/EventDetection.h"
#include "monitor/PanelGeometry.h"
#include "monitor/PictureCapture.h"
#include "monitor/SpectrumSettling.h"
#include "settings/SharedSettings.h"

namespace kestal {

namespace {

constexpr int OfflineAfterMissed = 35;
constexpr int PersistLimitStandard = 18;
constexpr int PersistLimitSpectrum = 9;

// Detection of a fresh pass (Algorithms C, D, E, F, in that order).
void Detect(ModuleState& st, const PassContext& c, const MeterValues& meters) {
    bool alarm = DetectThresholdHits(st, c.settings, meters);
    IdentifySignal(st, c.settings);
    // The |= does not short-circuit, so the later detectors run even when an earlier one has
    // raised the alarm.
    alarm |= IdentifiedSignalAlarm(st, c.settings);
    alarm |= ScannerAlarms(st, c.settings, c.alarmList);
    UpdateAlarmState(st, c.settings, alarm);
}

// The panel's picture for the event this pass opened, handed to the writer's ring. Filled in
// one buffer of the pass's thread, not on the stack: it holds three spectra.
void KeepPicture(const ModuleState& st, const PassContext& c, const OpenedRecord& opened,
                 const MeterValues* meters) {
    if (!c.pictures || opened.index == NoRecord) return;
    static thread_local EventPicture picture;
    const int m = st.moduleIndex;
    const std::int32_t mode = c.subtraction ? c.subtraction->mode[m] : SubtractOff;
    CaptureEventPicture(picture, st, c.settings, meters, mode,
                        PictureKeyOf(opened.record, c.log.RecordNumber(opened.index)));
    c.pictures->Keep(picture);
}

}  // namespace

void UpdatePanel(CDlgKestal& panel, const PassContext& c, Canvas& canvas) {
    panel.TakeReport();
    ModuleState& st = panel.state;
    SettingsBlock& s = c.settings;
    const int m = st.moduleIndex;
    // The range check has to come first, as m indexes the settings.
    if (m < 0 || m >= MaxModules || SharedSettings(s).moduleEnabled(m).load() == 0) return;

    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), colors::PanelBackground);
    st.drawRight = canvas.Width() - 3;
    st.drawBottom = canvas.Height() - 3;
    const PanelGeometry g = MakePanelGeometry(canvas.Width(), canvas.Height(), st.originX, st.originY);
    // Cleared before either path, so alarm kinds of an earlier pass do not reach this pass's
    // events.
    for (auto& flag : st.pendingRecord.alarmKinds) flag = 0;
    const EventBook book{c.log, c.alarmList, c.alarmListAdds};

    // The twentieth missed report in a row already counts as lost. From the thirty-fifth,
    // autoOffline calls onOK instead of drawing the cross.
    if (st.missedReports >= LostAfterMissedReports) {
        if (st.goodReports == 5) st.pendingRecord.alarmKinds[NoConnect] = 1;
        if (st.missedReports >= OfflineAfterMissed && s.autoOffline) {
            if (c.onOK) c.onOK(m);
        } else {
            DrawLostModuleCross(canvas, g, c.framePen);
        }
        KeepPicture(st, c, ProcessEvents(st, s, book), nullptr);
        HandleAlarmOff(st, book);
        return;
    }

    const bool spectrumView = s.spectrumView != 0;
    const bool draw = !spectrumView;
    st.persistLimit = spectrumView ? PersistLimitSpectrum : PersistLimitStandard;
    if (spectrumView) {
        // While settling, the pass ends before detection and events, not just before the plot.
        if (SettleSpectrum(st, s)) return;
        // Takes the place of the module's entry when there is no subtraction; what the display
        // writes to it is gone after the pass.
        std::int32_t off = SubtractOff;
        std::int32_t& mode = c.subtraction ? c.subtraction->mode[m] : off;
        if (c.additions)
            panel.extras.Draw(canvas, st, s, mode, c.additions->panel[m], c.additions->bandMarks != 0);
        else
            DrawSpectrum(canvas, st, s, mode);
    }

    const MeterValues meters = ComputeMeterValues(st, s);
    if (draw) {
        if (IsDetecting(s)) DrawEventCount(canvas, g, st.eventsOpened);
        if (s.showLevelMeter[m]) DrawMeters(canvas, g, st, s, meters);
    }
    if (st.missedReports != 0) return;  // only fresh passes detect

    Detect(st, c, meters);

    if (draw) DrawIdentifiedSignal(canvas, g, st, s);
    TrackAdaptation(st, s);
    if (draw) DrawZeroLevel(canvas, g, st, s, c.blinkPhase);
    st.frequencyMHz = st.frequencyCode != 0 ? CoarseToMHz(st.frequencyCode) : 0.0;
    if (draw) DrawFrequency(canvas, g, st, s, meters);
    DrawEventBox(canvas, g, st, spectrumView, c.blinkPhase);
    if (s.showAdditionalInfo[m]) {
        // Smoothed in spectrum view too, so the value is up to date when the standard display
        // returns.
        SmoothBattery(st);
        if (draw) DrawAdditionalInfo(canvas, g, st, c.blinkPhase);
    }

    KeepPicture(st, c, ProcessEvents(st, s, book), &meters);
    HandleAlarmOff(st, book);
}

}  // namespace kestal
