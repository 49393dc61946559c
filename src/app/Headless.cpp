/*
 * Runs the engine without a window: a host that turns message boxes, dialogs, repaints and
 * observations into log lines or preset answers, with the start-up and shutdown around it.
 * RunHeadless checks the publishing choice and the data directory, blocks the stop signals, builds
 * loop, host and frame in that order, and posts the frame's creation as a task for the loop. A
 * separate thread waits for SIGINT and SIGTERM and does no more than ask for the close. Repaint
 * and close requests set atomic flags and post tasks, so the frame's own work stays on the thread
 * that runs the loop.
 */
#include "app/Headless.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "app/CMainFrame.h"
#include "app/DataDirectory.h"
#include "app/Publishing.h"
#include "app/ShellForms.h"
#include "monitor/NullCanvas.h"

namespace kestal {

namespace {

constexpr const char* LinkStateNames[] = {"closed", "opened", "polling", "stopping", "stopped"};
// EventLine builds a std::string from these entries, so a kind added to AlarmKindCount needs a
// name here: a missing one would be a null pointer.
constexpr const char* AlarmKindNames[AlarmKindCount] = {
    "NoConnect", "DetectorDc", "DetectorAc", "Dect", "Gsm", "Bluetooth", "Wlan", "Reserved", "Scanner"};

const char* ModeName(int mode) {
    switch (mode) {
        case ModeDetecting:
            return "Detecting";
        case ModeAdaptation:
            return "Adaptation";
        case ModeClearAdaptation:
            return "Clear adaptation results";
        default:
            return "unknown";
    }
}

std::string EventLine(const EventLogChange& change) {
    std::string kinds;
    for (int k = 0; k < AlarmKindCount; ++k)
        if (change.record.alarmKinds[k]) kinds += (kinds.empty() ? "" : ",") + std::string(AlarmKindNames[k]);
    // All nine names joined by commas take 72 characters, which leaves room for ordinary numbers;
    // snprintf cuts a longer line instead of overrunning the buffer. Modules count from 0 inside
    // and from 1 in the text.
    char line[160];
    if (change.opened)
        std::snprintf(line, sizeof line, "event opened: record %lld module %d %s",
                      static_cast<long long>(change.number), change.record.module + 1, kinds.c_str());
    else
        std::snprintf(line, sizeof line, "event closed: record %lld module %d %s duration %lld s",
                      static_cast<long long>(change.number), change.record.module + 1, kinds.c_str(),
                      static_cast<long long>(change.record.duration));
    return line;
}

LinePriority PriorityOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
        case MessageIcon::Exclamation:  // the console's failure notices
            return LinePriority::Error;
        case MessageIcon::Warning:
            return LinePriority::Warning;
        default:
            return LinePriority::Notice;
    }
}

}  // namespace

std::string ObservationLine(const Observation& observation) {
    // One overload per kind of observation; std::visit does not compile if an alternative of the
    // variant has none that accepts it.
    struct Format {
        std::string operator()(const LinkStateObserved& o) const {
            // The state indexes LinkStateNames directly, so a value outside the enumerated range
            // has to be caught first.
            const bool known = o.state >= LinkClosed && o.state <= LinkStopped;
            return std::string("link: ") + (known ? LinkStateNames[o.state] : "unknown");
        }
        std::string operator()(const ModeObserved& o) const {
            return std::string("mode: ") + ModeName(o.mode);
        }
        std::string operator()(const EventLogChange& change) const { return EventLine(change); }
        std::string operator()(const LinkHealthObserved& o) const { return HealthLine(o); }
        std::string operator()(const FileProblemObserved& o) const { return o.text; }
        std::string operator()(const PublishProblemObserved& o) const { return o.text; }
    };
    return std::visit(Format{}, observation);
}

void HeadlessHost::Error(LinePriority priority, std::string_view text) {
    err_ << FormatLine(errSink_, priority, text, std::time(nullptr)) << std::endl;
}

Answer HeadlessHost::MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                                MessageIcon icon) {
    Error(PriorityOf(icon), std::string(caption) + ": " + std::string(text));
    // Nobody is there to confirm, so a question is answered No and whatever it asked about does
    // not go ahead.
    return buttons == MessageButtons::Ok ? Answer::Ok : Answer::No;
}

void HeadlessHost::StartTimers() {
    loop_.StartTimers(
        [this] {
            frame_->OnTimer1();
            // The link-error dialog closes itself once polling runs again.
            if (linkErrorShown_ && LinkErrorResolved(frame_->LinkState())) {
                // Cleared before the frame is told, so that a new link error raised from within
                // that call keeps its own flag.
                linkErrorShown_ = false;
                Error(LinePriority::Notice, "Error!: the base station answers again");
                frame_->OnLinkErrorDialogClosed(true);
            }
        },
        CMainFrame::Timer1Period, [this] { frame_->OnTimer2(); }, CMainFrame::Timer2Period);
}

void HeadlessHost::RequestRepaint(int module) {
    // The range check comes first because module indexes the array. The exchange merges requests:
    // while a pass for this panel is still queued, further ones post nothing.
    if (module < 0 || module >= MaxModules || repaintPending_[module].exchange(true)) return;
    loop_.Post([this, module] {
        // Cleared before painting, so a request that arrives during the pass queues another one
        // and the newest state is not missed.
        repaintPending_[module] = false;
        if (closing_) return;
        NullCanvas canvas;
        frame_->PaintPanel(module, canvas);
    });
}

void HeadlessHost::ShowLinkErrorDialog() {
    // Returns at once instead of waiting as a modal dialog would; the flag stands for the open
    // dialog until timer 1 finds the link working again.
    linkErrorShown_ = true;
    const LinkErrorForm form = LoadLinkErrorForm();
    Error(LinePriority::Error, form.caption + ": " + form.line1 + " " + form.line2);
}

bool HeadlessHost::RunFirstRunDialog(FirstRunChoice& choice) {
    if (firstRunModules_ == 0) return false;
    // The list starts at "2"; a count of 1 is OK with no entry selected.
    choice.selectedEntry = firstRunModules_ >= 2 ? firstRunModules_ - 2 : -1;
    out_ << FormatLine(outSink_, LinePriority::Info,
                       "first run: " + std::to_string(firstRunModules_) + " modules", std::time(nullptr))
         << std::endl;
    return true;
}

void HeadlessHost::RequestClose() {
    // Set here and not in the task, because a start-up occupying the loop would keep the task
    // waiting. The frame itself is closed in the task, on the loop's thread.
    closeRequested_ = true;  // a start-up still busy on the loop's thread stops early
    loop_.Post([this] {
        // A second signal finds closing_ already set, so OnClose and Quit run once.
        if (closing_.exchange(true)) return;
        frame_->OnClose();
        loop_.Quit();
    });
}

void HeadlessHost::Observe(const Observation& observation) {
    if (const auto* health = std::get_if<LinkHealthObserved>(&observation)) {
        // The health once a minute, and at once when it changes.
        const auto now = std::chrono::steady_clock::now();
        // The broker counts as changed only when both reports carry a publishing state; one that
        // appears or disappears waits for the next due line.
        const bool brokerChanged = lastHealth_ && health->publishing && lastHealth_->publishing &&
                                   health->publishing->reached != lastHealth_->publishing->reached;
        const bool due = !lastHealth_ || LinkHealthChanged(lastHealth_->report, health->report) ||
                         brokerChanged || now - lastHealthAt_ >= HealthLinePeriod;
        if (!due) return;
        // Remembers the last line printed, not the last report received: changes are measured
        // against what the reader saw, and a line printed for a change restarts the minute.
        lastHealth_ = *health;
        lastHealthAt_ = now;
    }
    LinePriority priority = LinePriority::Info;
    if (const auto* problem = std::get_if<FileProblemObserved>(&observation))
        priority = problem->resolved ? LinePriority::Notice : LinePriority::Error;
    if (std::holds_alternative<PublishProblemObserved>(observation)) priority = LinePriority::Error;
    out_ << FormatLine(outSink_, priority, ObservationLine(observation), std::time(nullptr)) << std::endl;
}

int RunHeadless(const CommandLine& commandLine) {
    ApplyLinkChoice(commandLine);
    const PublishingChoice publishing =
        ChoosePublishing(commandLine, [](const char* name) { return std::getenv(name); });
    // Exit status 2 means a bad publishing choice; 1 means the data directory or the frame's
    // creation failed.
    if (!publishing.error.empty()) {
        std::cerr << FormatLine(DetectLineSink(2), LinePriority::Error, "kestal: " + publishing.error,
                                std::time(nullptr))
                  << std::endl;
        return 2;
    }
    const DataDirectory data = PrepareDataDirectory(commandLine.dir);
    if (!data.error.empty()) {
        std::cerr << FormatLine(DetectLineSink(2), LinePriority::Error, "kestal: " + data.error,
                                std::time(nullptr))
                  << std::endl;
        return 1;
    }

    // SIGINT and SIGTERM are taken by a thread of their own; every other thread, the polling
    // worker included, starts with them blocked. A start in the background may have left them
    // ignored, and an ignored signal never reaches sigtimedwait.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask when they are created, so this precedes the frame and the watcher.
    // A signal sent before the watcher runs stays pending until sigtimedwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The host keeps a reference to the loop and the frame is built on the host, so each is
    // declared before its user and destroyed after it.
    EventLoop loop;
    HeadlessHost host(loop, std::cout, std::cerr, commandLine.modules);
    host.SetLineSinks(DetectLineSink(1), DetectLineSink(2));
    constexpr int ScreenHeight = 768;
    auto frame = std::make_unique<CMainFrame>(host, ScreenHeight);
    host.Attach(*frame);
    frame->SetPublishing(publishing);

    std::atomic<bool> finished{false};
    std::thread signalWatcher([&] {
        // The wait ends every 200 ms to look at finished; without a timeout the join below would
        // hang when the loop ends without a signal.
        const timespec step{0, 200'000'000};
        while (!finished) {
            if (sigtimedwait(&stopSignals, nullptr, &step) > 0) host.RequestClose();
        }
    });

    int status = 0;
    // Queued before Run, so creation happens inside the running loop. The captured locals outlive
    // the task because Run returns before they go out of scope.
    loop.Post([&] {
        if (frame->OnCreate(data.path) != 0) {
            status = 1;
            loop.Quit();
        }
    });
    loop.Run();

    // The watcher calls into the host, so it is stopped and joined while host and loop still
    // exist.
    finished = true;
    signalWatcher.join();
    frame.reset();
    return status;
}

}  // namespace kestal
