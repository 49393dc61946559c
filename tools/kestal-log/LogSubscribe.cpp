/*
 * Receives events and health messages from an MQTT broker and writes them as the log tool's lines.
 * RunSubscribe owns the session loop; its handlers read each payload, drop repeats, reduce the
 * event to an EventRecord for the filters and print what passes. RowOf starts from the tool's
 * normal row and puts the post's own values over it. The handlers and the loop share the last
 * problem text and the time of the last message, which supply the error line and the end of a run
 * that does not follow.
 */
#include "LogSubscribe.h"

#include <chrono>
#include <ostream>

#include "log/LogExport.h"
#include "log/LogFilterMatch.h"
#include "publish/MqttSession.h"
#include "publish/Topics.h"
#include "text/TerminalText.h"

namespace kestal::logtool {

namespace {

constexpr int LoopMs = 100;
// Without following, a connected session counts as finished once no message has come for this
// long.
constexpr auto QuietEnd = std::chrono::seconds(1);

// A missing or null value gives an empty cell, so it cannot be mistaken for a measured 0.
std::string NumberText(const Json& value) {
    return value.is_number() ? value.dump() : std::string();
}

std::string TextOf(const Json& o, const char* key) {
    const auto found = o.find(key);
    return found != o.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The window's conditions and the tool's own. Messages of many posts come in no order of time,
// so the period is each event's own start: later than From, not later than To.
bool Passes(const EventRecord& r, const WindowQuery& q) {
    const LogFilter& f = q.filter;
    // This switch covers the period and the record conditions together; the open-only and kind
    // choices in Extra apply even when it is off.
    if (f.useConditions) {
        if (f.fromOn && r.startTime <= q.from) return false;
        if (f.toOn && r.startTime > q.to) return false;
        if (!PassesRecordConditions(r, f)) return false;
    }
    return q.Extra(r);
}

}  // namespace

bool RepeatFilter::FirstTime(const ReceivedEvent& e) {
    // Record 12 of post A with start 1000 gives "A\n12\n1000\no" when it opens and the same ending
    // in c when it closes, so both pass once.
    std::string key = e.post + '\n' + std::to_string(e.record) + '\n' + std::to_string(e.startTime) +
                      (e.closed ? "\nc" : "\no");
    if (!seen_.insert(key).second) return false;
    order_.push_back(std::move(key));
    // Both containers hold the same keys, so the oldest leaves the set first, while order_ still
    // holds its text. A repeat does not renew its place; once pushed out, a message would pass
    // again.
    if (order_.size() > Capacity) {
        seen_.erase(order_.front());
        order_.pop_front();
    }
    return true;
}

EventRecord RecordOf(const ReceivedEvent& e) {
    EventRecord r{};
    const Json& o = e.object;
    const int module = o.value("module", 0);
    // Messages count modules from 1, records from 0: 1 becomes 0 and 256 becomes 255. A missing
    // number or one outside that range also becomes 255.
    r.module = static_cast<std::uint8_t>(module >= 1 && module <= 256 ? module - 1 : 255);
    r.startTime = e.startTime;
    const auto duration = o.find("duration");
    // A duration of 0 marks an open event, which the open-only choice tests. A close that carries
    // no whole number therefore gets 1, so that it does not pass as open.
    r.duration = !e.closed                                              ? 0
                 : duration != o.end() && duration->is_number_integer() ? duration->get<std::int64_t>()
                                                                        : 1;
    if (const auto kinds = o.find("kinds"); kinds != o.end() && kinds->is_array())
        for (const Json& k : *kinds)
            for (int i = 0; i < AlarmKindCount; ++i)
                if (k == JsonKindNames[i]) r.alarmKinds[i] = 1;
    const auto frequency = o.find("frequencyMHz");
    r.frequencyMHz = frequency != o.end() && frequency->is_number() ? frequency->get<double>() : 0.0;
    return r;
}

LogRow RowOf(const ReceivedEvent& e, const SettingsBlock& settings) {
    const Json& o = e.object;
    const EventRecord r = RecordOf(e);
    // The message counts records from 1, BuildLogRow from 0; record 0 or less is held at 0.
    LogRow row = BuildLogRow(r, static_cast<int>(std::max<std::int64_t>(0, e.record - 1)), settings);
    const std::string name = TextOf(o, "name");
    // The name comes from the message, not from the local settings: module 3 called Hall gives "3
    // Hall", without a name just "3".
    row[1].text = std::to_string(r.module + 1) + (name.empty() ? "" : " " + name);
    const char* values[] = {"frequencyMHz", "widthMHz",  "levelScannerDb",
                            "levelZeroDb",  "levelDcDb", "levelAcDb"};
    // Fills columns 4 to 9 in the order of values, so the two must change together.
    for (int c = 0; c < 6; ++c) row[4 + c].text = NumberText(o.value(values[c], Json()));
    row[10].text = TextOf(o, "signal");
    row[11].text = TextOf(o, "comment");
    return row;
}

std::string SubscribedCsvHeader() {
    return "Post," + LogCsvHeader();
}

std::string SubscribedLine(const ReceivedEvent& e, Output output, const SettingsBlock& settings) {
    switch (output) {
        case Output::Json:
            // Writes the object as received, so fields that the record and the row do not carry
            // are kept.
            return JsonLine(e.object);
        case Output::Csv:
            return CsvField(e.post) + "," + LogCsvLine(RecordOf(e), RowOf(e, settings));
        default:
            // A post's texts come from outside: shown escaped, as every cell of the table.
            return std::string(e.closed ? "closed  " : "opened  ") + TerminalText(e.post) + "  " +
                   LogTextLine(RowOf(e, settings));
    }
}

std::string SubscribedHealthLine(std::string_view payload, Output output) {
    // The last argument turns exceptions off: broken JSON gives a value that is no object, and the
    // result is an empty line.
    const Json o = Json::parse(payload, nullptr, false);
    if (!o.is_object() || !o.contains("post")) return {};
    if (output == Output::Json) return JsonLine(o);
    std::string line =
        "health  " + TerminalText(TextOf(o, "post")) + "  " + TerminalText(TextOf(o, "status"));
    if (const auto link = o.find("link"); link != o.end() && link->is_object())
        line += "  " + TerminalText(TextOf(*link, "line"));
    // With post north, status online, link line up and 3 behind, the text is "health  north
    // online  up, 3 behind".
    if (const auto behind = o.find("behind"); behind != o.end() && behind->is_number_integer())
        line += ", " + behind->dump() + " behind";
    return line + "\n";
}

int RunSubscribe(const Options& o, RunContext& context, const WindowQuery& q, const SettingsBlock& settings) {
    std::ostream& out = context.out;
    ParsedEndpoint parsed = ParseBrokerUrl(o.subscribe);
    if (!parsed.error.empty()) {
        context.err << "kestal-log: " << parsed.error << "\n";
        return UsageError;
    }
    MqttEndpoint endpoint = parsed.endpoint;
    endpoint.caFile = o.caFile;
    endpoint.user = o.user;
    if (!o.passwordFile.empty()) {
        const PasswordRead read = ReadPasswordFile(o.passwordFile);
        if (!read.error.empty()) {
            context.err << "kestal-log: " << read.error << "\n";
            return FileError;
        }
        endpoint.password = read.password;
    }

    // Lives outside the session loop, so messages the broker sends again after a reconnect are
    // still recognised.
    RepeatFilter repeats;
    std::string problem;
    auto lastNews = std::chrono::steady_clock::now();
    if (o.output == Output::Csv) out << SubscribedCsvHeader();
    out.flush();
    // The handlers are built once, before any session exists. They reach the live one through this
    // pointer, which must be set before Connect().
    MqttSession* current = nullptr;
    MqttSession::Handlers handlers;
    handlers.connected = [&](int code, std::string_view text) {
        if (code != 0) {
            problem = std::string(text);
            return;
        }
        problem.clear();
        // Subscribing here, not after Connect(), renews the subscriptions on every new connection.
        // The quiet time also starts anew, so a slow connect does not use it up.
        current->Subscribe(AllEventsFilter());
        if (o.health) current->Subscribe(AllHealthFilter());
        lastNews = std::chrono::steady_clock::now();
    };
    handlers.disconnected = [&](std::string_view text) { problem = std::string(text); };
    handlers.message = [&](std::string_view topic, std::string_view payload, bool) {
        lastNews = std::chrono::steady_clock::now();
        if (topic.ends_with("/health")) {
            if (o.health) out << SubscribedHealthLine(payload, o.output);
            return;
        }
        const auto e = ReadEventMessage(payload);
        // The repeat check comes before the filters, so an event is remembered even when the
        // conditions reject it. A payload that is no event is dropped without a word.
        if (!e || !repeats.FirstTime(*e)) return;
        const EventRecord r = RecordOf(*e);
        if (!Passes(r, q)) return;
        out << SubscribedLine(*e, o.output, settings);
    };

    bool everConnected = false;
    while (true) {
        MqttSession session(endpoint, handlers);
        current = &session;
        if (const std::string error = session.Connect(); !error.empty()) problem = error;
        while (session.Loop(LoopMs)) {
            everConnected = everConnected || session.Connected();
            out.flush();
            // Following ends only when the context says so. Otherwise the session must be
            // connected as well as quiet, or a slow connect would look like the end of the
            // messages.
            if (o.follow ? !context.keepFollowing()
                         : session.Connected() && std::chrono::steady_clock::now() - lastNews >= QuietEnd)
                return out ? Done : FileError;
        }
        out.flush();
        // Reached when the session's loop has ended by itself. Only a run that follows tries
        // again, after a pause and with a new session.
        if (!o.follow || !context.keepFollowing()) break;
        context.err << "kestal-log: "
                    << TerminalText(problem.empty() ? "the broker's connection was lost" : problem)
                    << "; trying again\n";
        context.waitForPoll();
    }
    context.err << "kestal-log: " << TerminalText(o.subscribe) << ": "
                << TerminalText(problem.empty() ? std::string("the broker's connection was lost") : problem)
                << "\n";
    return everConnected ? Done : FileError;
}

}  // namespace kestal::logtool
