/*
 * Draws the text behind the panels and spots typed key sequences. DrawMainView writes the status
 * lines, then passes the canvas to the live log and the correction table if the settings ask for
 * them. What it shows comes from one MainViewData, but values read with load() are fetched as they
 * are drawn, so one pass can mix moments. ServiceKeys takes no part in drawing and keeps its
 * progress from one key to the next.
 */
#include "monitor/MainView.h"

#include <cstdio>

#include "link/Units.h"
#include "monitor/ModuleState.h"
#include "settings/ModuleName.h"
#include "settings/SharedSettings.h"

namespace kestal {

namespace {

constexpr int RowHeight = 14;
// Column k heads the pair at 2k and 2k + 1 of a module's correction row, so order and count must
// match that table.
constexpr int CorrectionLabelsMHz[18] = {70,  100, 150, 200, 300, 350, 400, 450,  500,
                                         550, 600, 650, 700, 750, 800, 900, 1000, 1200};

// Text beyond 159 characters is cut off. The arguments pass through C varargs, so a std::string
// must be joined on outside, as the module name is.
template <class... Args>
std::string Format(const char* pattern, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

void RedText(Canvas& canvas, bool red, int x, int y, const std::string& text) {
    if (!red) {
        canvas.TextOut(x, y, text);
        return;
    }
    // The colour in use before is put back, so later text does not turn red.
    const Color previous = canvas.SetTextColor(colors::Red);
    canvas.TextOut(x, y, text);
    canvas.SetTextColor(previous);
}

void DrawLiveLogRecord(Canvas& canvas, const MainViewData& data, std::uint32_t i, int y) {
    const EventRecord& r = data.pendingRecords[i];
    const auto kind = [&](AlarmKind k) { return r.alarmKinds[k] != 0; };
    // Numbering continues from the records already in the log: with 100 there, the first pending
    // one is 101.
    canvas.TextOut(0, y, Format("%u", data.logRecordCount + i + 1));
    canvas.TextOut(40, y, Format("%d ", r.module + 1) + ModuleNameText(data.settings, r.module));
    // Levels are in quarter decibels: 10 prints as 2.5dB. Both detector levels are written for
    // every record, and red marks the ones that alarmed.
    RedText(canvas, kind(DetectorDc), 590, y, Format("%.1fdB", r.levelDc * 0.25));
    RedText(canvas, kind(DetectorAc), 640, y, Format("%.1fdB", r.levelAc * 0.25));
    if (kind(Scanner)) {
        if (r.frequencyMHz != 0.0) RedText(canvas, true, 250, y, Format("%.0fMHz", r.frequencyMHz));
        RedText(canvas, true, 320, y, Format("width=%.1fMHz", r.widthCode * 0.6));
        RedText(canvas, true, 410, y, Format("level=%.1fdB", LevelToDb(r.levelScanner)));
        RedText(canvas, true, 500, y, Format("pattern=%.1fdB", LevelToDb(r.levelZero)));
        RedText(canvas, true, 760, y, Format("garm=%d", r.frequencyCode));
    }
    // A code of 5 or more has no name, and its column stays empty instead of reading past the
    // table.
    if (r.signalType < SignalTypeCount)
        RedText(canvas, kind(Dect) || kind(Gsm) || kind(Bluetooth) || kind(Wlan), 690, y,
                SignalTypeNames[r.signalType]);
    canvas.TextOut(100, y, FormatTime(r.startTime, "%d-%m %H:%M:%S"));
    // A duration of 0 marks an event that is still open.
    canvas.TextOut(190, y, r.duration == 0 ? std::string("ACTIVE") : FormatDuration(r.duration, "%H:%M:%S"));
    if (kind(NoConnect)) RedText(canvas, true, 760, y, "NO CONNECT");
}

void DrawLiveLog(Canvas& canvas, const MainViewData& data, int y) {
    // This must come before the cast: a negative height would become a huge unsigned row count.
    if (canvas.Height() - y < RowHeight) return;
    const auto rows = static_cast<std::uint32_t>((canvas.Height() - y) / RowHeight);
    const auto n = static_cast<std::uint32_t>(data.pendingRecords.size());
    for (std::uint32_t i = LiveLogFirstRecord(n, rows), shown = 0; i < n && shown < rows;
         ++i, ++shown, y += RowHeight)
        DrawLiveLogRecord(canvas, data, i, y);
}

// Each module takes 32 pixels: the stored values above, the figures worked out from the divisors
// 16 pixels lower. The default row follows the last module.
void DrawCorrection(Canvas& canvas, const MainViewData& data) {
    const SettingsBlock& s = data.settings;
    canvas.TextOut(10, 800, Format("%u %u", data.diagnostics.reportsWithWidth.load(), data.alarmListAdds));
    // The const_cast only satisfies SharedSettings, which takes a mutable block; the value is just
    // read.
    canvas.TextOut(
        10, 820,
        Format("freq_alarm=%d", SharedSettings(const_cast<SettingsBlock&>(s)).sentAlarmFreq().load()));
    canvas.TextOut(10, 840, Format("freq_start=%d", s.spectrumStart));
    canvas.TextOut(10, 860, Format("step=%d", s.spectrumSpan));
    canvas.TextOut(10, 880,
                   Format("tmp3=%d tmp4=%d", data.diagnostics.tmp3.load(), data.diagnostics.tmp4.load()));
    canvas.TextOut(10, 900, Format("alarm_off=%d", data.module0AlarmOffFreq));

    canvas.TextOut(0, 184, "MHz");
    for (int k = 0; k < 18; ++k) canvas.TextOut(70 + 50 * k, 184, Format("%d", CorrectionLabelsMHz[k]));

    const int n = ModuleCountBound(s);
    for (int i = 0; i < n; ++i) {
        const int y = 200 + 32 * i;
        canvas.TextOut(0, y, Format("%d module=", i + 1));
        for (int k = 0; k < 18; ++k) {
            const int value = data.correction.table[i][2 * k].load();
            int divisor = data.correction.table[i][2 * k + 1].load();
            // A zero divisor counts as 256, which avoids dividing by zero and gives 135680 / 256 =
            // 530, the figure in the default row.
            if (divisor == 0) divisor = 256;
            canvas.TextOut(70 + 50 * k, y, Format("%d", value));
            canvas.TextOut(70 + 50 * k, y + 16, Format("%d", 135680 / divisor));
        }
        canvas.TextOut(970, y, data.correction.requested[i].load() ? "ERROR" : "OK     ");
    }
    const int y = 200 + 32 * n;
    canvas.TextOut(0, y, "default=");
    for (int k = 0; k < 18; ++k) {
        const int code = CorrectionLabelsMHz[k] == 1200 ? 65535 : MHzToCode(CorrectionLabelsMHz[k]);
        canvas.TextOut(70 + 50 * k, y, Format("%d", code));
        canvas.TextOut(70 + 50 * k, y + 16, "530");
    }
}

}  // namespace

std::string FormatTime(std::int64_t time, const char* pattern) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) return {};
    char text[129];
    // strftime returns 0 when the text does not fit, and the buffer's contents are then undefined,
    // so an empty string is returned.
    const std::size_t n = std::strftime(text, sizeof text, pattern, &local);
    return n == 0 ? std::string() : std::string(text, n);
}

// Each field is cut to its own unit, so 90000 seconds gives 01:00:00 with %H:%M:%S, and the whole
// day appears only with %D.
std::string FormatDuration(std::int64_t seconds, const char* pattern) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        // A percent sign at the very end is copied as it is, so the step to the next character
        // never passes the terminator.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        char two[24];
        switch (*++p) {
            case 'D':
                std::snprintf(two, sizeof two, "%lld", static_cast<long long>(seconds / 86400));
                break;
            case 'H':
                std::snprintf(two, sizeof two, "%02d", static_cast<int>(seconds / 3600 % 24));
                break;
            case 'M':
                std::snprintf(two, sizeof two, "%02d", static_cast<int>(seconds / 60 % 60));
                break;
            case 'S':
                std::snprintf(two, sizeof two, "%02d", static_cast<int>(seconds % 60));
                break;
            case '%':
                std::snprintf(two, sizeof two, "%%");
                break;
            default:
                // An unknown letter is kept together with its percent sign.
                std::snprintf(two, sizeof two, "%%%c", *p);
                break;
        }
        out += two;
    }
    return out;
}

// The log scrolls by half a page instead of a line, and the newest record stays in sight. With 10
// rows, 24 records start at 48 / 10 = 4, (4 - 1) * 10 / 2 = 15, and 25 records start at 20. Beyond
// the early return the quotient is at least 2, so the unsigned subtraction cannot wrap.
std::uint32_t LiveLogFirstRecord(std::uint32_t n, std::uint32_t rows) {
    if (rows == 0 || n <= rows) return 0;
    return ((2 * n / rows) - 1) * rows / 2;
}

void DrawMainView(Canvas& canvas, const MainViewData& data) {
    auto& s = const_cast<SettingsBlock&>(data.settings);
    const Font previousFont = canvas.SelectFont(ViewFont);

    int offline = 0;
    for (int i = 0; i < ModuleCountBound(s); ++i)
        if (SharedSettings(s).moduleOffline(i).load()) ++offline;
    bool anyEnabled = false;
    for (int i = 0; i < MaxModules; ++i)
        if (SharedSettings(s).moduleEnabled(i).load()) anyEnabled = true;

    // The log starts below the mode line, or lower still when the offline count takes a second
    // line.
    int y = 14;
    if (!anyEnabled)
        canvas.TextOut(0, 0, "Module scan failed...");
    else
        canvas.TextOut(0, 0,
                       (SharedSettings(s).modeFlags().load() & ModeDetecting) ? "DETECTING" : "ADAPTATION");
    if (offline > 0) {
        canvas.TextOut(0, 16, Format("Number of modules temporarily offline: %d", offline));
        y = 28;
    }
    if (s.showLiveLog) DrawLiveLog(canvas, data, y);
    if (s.showCorrectionData) DrawCorrection(canvas, data);
    canvas.SelectFont(previousFont);
}

// The state is the number of keys matched so far. A wrong key sets it to 0 and is not tried again
// as a first key; the third key resets it whether it matches or not.
bool ServiceKeys::Step(int& state, const char* sequence, char key) {
    switch (state) {
        case 0:
            state = key == sequence[0] ? 1 : 0;
            return false;
        case 1:
            state = key == sequence[1] ? 2 : 0;
            return false;
        default:
            state = 0;
            return key == sequence[2];
    }
}

int ServiceKeys::Feed(char key) {
    // Both recognizers run before the result is chosen, so each sees every key even when the other
    // one completes.
    const bool first = Step(state_[0], ServiceSequence, key);
    const bool second = Step(state_[1], Service1Sequence, key);
    return first ? 1 : second ? 2 : 0;
}

}  // namespace kestal
