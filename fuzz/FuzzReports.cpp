// Arbitrary settings and arbitrary blocks from the wire, decoded and passed through every panel:
// nothing may read or write out of bounds, whatever the station sends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "FuzzFolder.h"
#include "link/ReportDecoder.h"
#include "log/EventLog.h"
#include "monitor/NullCanvas.h"
#include "monitor/UpdatePanel.h"
#include "settings/ConfigFile.h"
#include "settings/FactorySettings.h"

namespace {

using namespace kestal;

struct Console {
    FuzzFolder folder;
    SettingsBlock settings{};
    CorrectionState correction;
    LinkDiagnostics diagnostics;
    AlarmList alarmList;
    std::uint32_t alarmListAdds = 0;
    std::unique_ptr<EventLog> log = std::make_unique<EventLog>(settings, [] { return std::int64_t{1000}; });
    ReportSlots slots{};
    std::unique_ptr<CDlgKestal> panels[MaxModules];
};

// Empties the entries in use only: walking all of a mostly empty list would cost more than the
// rest of a run.
void EmptyAlarmList(AlarmList& list) {
    int inUse = 0;
    for (int m = 0; m < 256; ++m) inUse += list.ModuleEntries(m);
    for (int i = 0; inUse > 0 && i < AlarmListSize; ++i)
        if (list.Frequency(i) != 0) {
            list.Empty(i);
            --inUse;
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Console* c = [] {
        auto* console = new Console;
        console->log->SetPath(console->folder.File("protocol.dat"));
        return console;
    }();
    FactorySettings(c->settings, 768, {});
    if (size >= sizeof(SettingsBlock)) {
        // The settings as a damaged current.cfg might hold them.
        std::memcpy(&c->settings, data, sizeof(SettingsBlock));
        ClampLoadedSettings(c->settings);
        data += sizeof(SettingsBlock);
        size -= sizeof(SettingsBlock);
    }
    c->correction.Request();
    // Fresh panels in the same storage: allocating 32 of them per run would cost more than the run.
    for (int m = 0; m < MaxModules; ++m) {
        if (!c->panels[m]) c->panels[m] = std::make_unique<CDlgKestal>(m);
        std::destroy_at(c->panels[m].get());
        std::construct_at(c->panels[m].get(), m);
    }

    const int n = ModuleCountBound(c->settings);
    // Three cycles, so that histories, identification and events move on.
    for (int cycle = 0; cycle < 3; ++cycle) {
        c->slots.MarkEmpty(n);
        std::uint8_t block[ModuleReportSize];
        for (std::size_t at = 0; at + 1 <= size; at += ModuleReportSize) {
            const std::size_t got = std::min(size - at, ModuleReportSize);
            std::memset(block, 0, sizeof block);
            std::memcpy(block, data + at, got);
            if (!c->slots.Store(block)) break;
        }
        DecodeReports(
            c->slots, n, SharedSettings(c->settings), c->correction, c->diagnostics,
            [&](int i, auto&& fn) { c->panels[i]->WithReport(fn); }, [](int) {});
        PassContext context{c->settings, c->alarmList, c->alarmListAdds, *c->log, cycle % 2 == 1, {}};
        NullCanvas canvas;
        for (int m = 0; m < MaxModules; ++m) UpdatePanel(*c->panels[m], context, canvas);
    }
    c->log->DeleteEventLog();
    EmptyAlarmList(c->alarmList);
    return 0;
}
