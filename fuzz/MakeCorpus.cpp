// Writes the fuzzers' seed corpus: settings images and logs with torn tails for FuzzFiles, and
// the simulated station's real report blocks behind a settings image for FuzzReports.
//   MakeCorpus FOLDER   (fills FOLDER/files and FOLDER/reports)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/CommandFrameBuilder.h"
#include "log/EventRecord.h"
#include "settings/FactorySettings.h"
#include "settings/SharedSettings.h"
#include "sim/BaseStation.h"

namespace {

using namespace kestal;
using Bytes = std::vector<std::uint8_t>;

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The raw memory of the struct, which is the form FuzzReports copies back into its SettingsBlock.
Bytes Image(const SettingsBlock& s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&s);
    return {p, p + sizeof s};
}

SettingsBlock Detecting() {
    SettingsBlock s{};
    FactorySettings(s, 768, [&] { s.modeFlags = ModeAdaptation; });
    // Four modules, to agree with the initial frame in Answers and the module numbers in Log.
    s.moduleCount = 4;
    s.modeFlags = ModeDetecting;
    s.alarmOnIdentified = 1;
    for (int m = 0; m < 4; ++m) s.thresholdDc[m] = s.thresholdAc[m] = 30;
    return s;
}

// Builds `records` whole records one minute apart, then `tornBytes` of filler, as if writing had
// stopped inside the next record.
Bytes Log(int records, std::size_t tornBytes) {
    Bytes bytes;
    for (int i = 0; i < records; ++i) {
        EventRecord r{};
        r.module = static_cast<std::uint8_t>(i % 4);
        // Sets one kind per record, going round indices 1 to 8; index 0 is left clear.
        r.alarmKinds[1 + i % 8] = 1;
        r.startTime = 1'700'000'000 + i * 60;
        // Records 0, 3, 6 and so on get duration 0; record 1 gets 6 and record 2 gets 7.
        r.duration = i % 3 == 0 ? 0 : 5 + i;  // some left open
        r.levelDc = 90;
        r.thresholdDc = 30;
        r.frequencyMHz = 433.9;
        r.signalType = static_cast<std::uint8_t>(i % 5);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        bytes.insert(bytes.end(), p, p + sizeof r);
    }
    bytes.resize(bytes.size() + tornBytes, 0x5A);
    return bytes;
}

// The station's answers to a console polling it every cycle, at the given moments of the demo.
std::vector<Bytes> Answers(const std::vector<sim::Millis>& moments) {
    // Plays the console's side in steps of 500 ms. Each step sends one frame, collects the output
    // up to the step's end, and builds the poll for the next step. It ends only when every moment
    // has its answer, and a step serves one moment at most, so `moments` should ascend.
    sim::BaseStation station(sim::DemoScenario());
    SettingsBlock s = Detecting();
    CommandFrame frame{};
    BuildInitialFrame(frame, 4);
    AlarmList alarms;
    std::uint32_t cursor = 0;
    std::atomic<std::int32_t> ranges{0};
    CorrectionState correction;
    std::vector<Bytes> answers;
    std::size_t next = 0;
    for (sim::Millis now = 0; next < moments.size(); now += 500) {
        station.Receive({reinterpret_cast<const std::uint8_t*>(&frame), sizeof frame}, now);
        const auto out = station.Output(now + 500);
        // Takes the first answer at or after the wanted moment; a lone lead byte does not count.
        // For 2000, the step that sends at 2000 and looks at 2500 is the earliest that can serve.
        if (now >= moments[next] && out.size() > 1) {
            answers.emplace_back(out.begin() + 1, out.end());  // without the lead byte
            ++next;
        }
        // Emptied at every step, kept or not, so that the next output begins with a lead byte
        // again. `out` points into the station's buffer and must be copied before this.
        station.Consume(out.size());
        BuildPollFrame(frame, SharedSettings(s), FrameSources{alarms, cursor, ranges, correction});
    }
    return answers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path files = std::filesystem::path(argv[1]) / "files";
    const std::filesystem::path reports = std::filesystem::path(argv[1]) / "reports";
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(reports);

    const SettingsBlock s = Detecting();
    Bytes image = Image(s);
    Write(files / "settings", image);
    // A cut-off image and, below, one with 100 bytes too many, so that fuzzing starts from both
    // kinds of wrong length.
    Write(files / "settings-short", Bytes(image.begin(), image.begin() + 40));
    Bytes longer = image;
    longer.resize(image.size() + 100, 0);
    Write(files / "settings-longer", longer);
    Write(files / "log-12-records", Log(12, 0));
    Write(files / "log-5-torn", Log(5, 37));
    Write(files / "log-1-torn", Log(1, 79));

    // The demo's story: adaptation, GSM and a DC rise, a lost module, a transmitter, DECT.
    const std::vector<sim::Millis> moments = {2000, 9000, 31000, 76000, 81000};
    const auto answers = Answers(moments);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The image must come first and whole: FuzzReports takes exactly sizeof(SettingsBlock)
        // bytes off the front and reads the rest as blocks.
        Bytes seed = image;
        seed.insert(seed.end(), answers[i].begin(), answers[i].end());
        // Answers come back in the order of the moments, so index i fits both; 76000 gives
        // "answer-76s".
        Write(reports / ("answer-" + std::to_string(moments[i] / 1000) + "s"), seed);
    }
    Write(reports / "blocks-alone", answers.empty() ? Bytes{} : answers.front());
    return 0;
}
