#include "link/PollWorker.h"

#include <chrono>

#include "link/CommandFrameBuilder.h"
#include "link/WireFormat.h"

namespace kestal {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds ClosedLookAgain{200};
constexpr milliseconds BeforeInitialFrame{1000};  // its last QuietLine checks that the line is quiet
constexpr milliseconds BetweenInitialFrames{500};
constexpr milliseconds AfterScanFrame{5000};
constexpr std::uint32_t LeadByteTimeoutMs = 1500;
constexpr std::uint32_t BlockTimeoutPerModuleMs = 500;  // (N + 1) x this for each block
constexpr int AlarmCyclesPerBeep = 2;
// Longer than the chip's latency timer (16 ms), after which it hands on whatever it holds.
constexpr milliseconds QuietLine{50};
// An answer of 32 modules takes 18.2 s to cross a 9600-baud line.
constexpr milliseconds LongestDrain{20000};

// The worker's own data, alive for its whole run.
struct WorkerBuffers {
    CommandFrame frame{};
    ReportSlots slots{};
    std::uint8_t block[ModuleReportSize]{};
    bool drainAfterCycle = false;  // the first cycle after an open: a second answer may follow
};

// Purges until nothing more has come for QuietLine, and for at least `least`. On a serial line an
// answer takes its time (up to 18 s at 9600 baud): a purge drops only what has arrived, and the
// rest, read as the next answer, would put every block after it out of step. It is still coming
// after a cycle cut short, and after the first cycle that follows an open, when the station
// answers both initial frames.
void DrainLine(PollContext& c, milliseconds least = milliseconds{0}) {
    LinkClock& clock = c.link.Clock();
    for (milliseconds waited{0}; waited < LongestDrain;) {
        c.link.Purge();
        clock.Sleep(QuietLine);
        waited += QuietLine;
        std::uint32_t rx = 0, tx = 0, events = 0;
        if (c.link.GetStatus(&rx, &tx, &events) != 0 || c.link.LinkState.Is(LinkStopping)) break;
        if (rx == 0 && waited >= least) break;
    }
    c.link.Purge();
}

void SendInitialFrames(PollContext& c, WorkerBuffers& w) {
    LinkClock& clock = c.link.Clock();
    std::uint32_t written = 0;
    clock.Sleep(BeforeInitialFrame - QuietLine);
    DrainLine(c);
    BuildInitialFrame(w.frame, static_cast<std::uint8_t>(c.settings.ModuleCountBound()));
    c.link.Write(&w.frame, sizeof w.frame, &written);
    clock.Sleep(BetweenInitialFrames);
    c.link.Write(&w.frame, sizeof w.frame, &written);
    w.drainAfterCycle = true;
    c.link.LinkState.StartPolling();
}

// Lead byte, then blocks up to the terminator. False on a short read: the buffers are purged
// before the link is given up, since the worker makes no driver call after setting 0.
bool ReadReports(PollContext& c, WorkerBuffers& w, int moduleCount) {
    LinkHandOver& state = c.link.LinkState;
    const std::uint32_t blockTimeoutMs =
        static_cast<std::uint32_t>(moduleCount + 1) * BlockTimeoutPerModuleMs;
    std::uint32_t received = 0;
    c.link.Read(w.block, 1, received, &state, LeadByteTimeoutMs);  // neither examined nor required
    for (int blocks = 0;; ++blocks) {
        c.link.Read(w.block, ModuleReportSize, received, &state, blockTimeoutMs);
        // A station that never stops sending must not keep a stop request waiting forever.
        if (received < ModuleReportSize || state.Is(LinkStopping)) {
            // Blocks came, but one of them short or no terminator after them.
            if (blocks > 0 && received < ModuleReportSize) c.diagnostics.badBlocks.fetch_add(1);
            c.link.Purge();
            state.GiveUp();
            return false;
        }
        if (!w.slots.Store(w.block)) return true;
    }
}

void DecodeIntoPanels(PollContext& c, WorkerBuffers& w, int moduleCount) {
    auto withPanel = [&](int i, auto&& decode) {
        c.panels.TryUseLinkPanel(i, [&](LinkPanel& panel) { panel.WithReportValues(decode); });
    };
    auto showPanel = [&](int i) {
        c.panels.TryUseLinkPanel(i, [&](LinkPanel&) { c.host.RequestShowPanel(i); });
    };
    DecodeReports(w.slots, moduleCount, c.settings, c.correction, c.diagnostics, withPanel, showPanel);
}

void RepaintAndBeep(PollContext& c) {
    bool alarm = false;
    for (int i = 0; i < MaxModules; ++i) {
        c.panels.TryUseLinkPanel(i, [&](LinkPanel& panel) {
            c.host.RequestRepaint(i);
            if (c.settings.auralAlarm().load() != 0 && panel.AlarmActive()) alarm = true;
        });
    }
    if (!alarm) return;
    const std::int32_t cycles = c.beepCycles.load() + 1;
    c.beepCycles.store(cycles >= AlarmCyclesPerBeep ? 0 : cycles);
    if (cycles >= AlarmCyclesPerBeep) c.host.PlayAlarmSound();
}

// One poll cycle; false when it failed (nothing sent, nothing decoded).
bool RunPollCycle(PollContext& c, WorkerBuffers& w) {
    const int moduleCount = c.settings.ModuleCountBound();
    w.slots.MarkEmpty(moduleCount);
    if (!ReadReports(c, w, moduleCount)) return false;
    if (w.drainAfterCycle) {
        // The answer to the second initial frame may not have begun yet. It comes as long after
        // that frame as the first answer came after the first; this cycle began as the second
        // frame went and read the first answer once it was there, so that answer begins within
        // half a second from here: the drain lasts that, and two quiet checks more.
        DrainLine(c, BetweenInitialFrames + 2 * QuietLine);
        w.drainAfterCycle = false;
    } else {
        c.link.Purge();
    }
    const FrameKind kind = BuildPollFrame(
        w.frame, c.settings, FrameSources{c.alarmList, c.alarmListCursor, c.rangesToSend, c.correction});
    std::uint32_t written = 0;
    c.link.Write(&w.frame, sizeof w.frame, &written);
    DecodeIntoPanels(c, w, moduleCount);
    c.diagnostics.goodCycles.fetch_add(1);
    if (kind == FrameKind::Scan) c.link.Clock().Sleep(AfterScanFrame);
    return true;
}

}  // namespace

int PollWorker(PollContext context) {
    WorkerBuffers buffers;
    for (;;) {
        switch (context.link.LinkState.load()) {
            case LinkClosed:
                context.link.Clock().Sleep(ClosedLookAgain);
                break;
            case LinkOpened:
                SendInitialFrames(context, buffers);
                break;
            case LinkPolling:
                if (RunPollCycle(context, buffers)) RepaintAndBeep(context);
                break;
            case LinkStopping:
                context.link.Close();
                context.link.LinkState.Stopped();
                return 0;
            default:
                break;
        }
    }
}

}  // namespace kestal
