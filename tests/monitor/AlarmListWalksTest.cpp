// The indexed alarm-list walks of a pass against the plain entry-by-entry walks, on long random
// sequences: frequencies that come and go, alarm-offs, emptied entries, a full list, "Adaptation".
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "log/EventLog.h"
#include "log/TempDir.h"
#include "monitor/EventDetection.h"
#include "monitor/LinearAlarmWalks.h"

namespace kestal::testing {
namespace {

// Applies the same random operations to the indexed alarm list and to a plain reference list, and
// stops at the first difference. Step draws a key and an operation; the operation changes or
// queries both lists and compares the results at once, while the full contents are compared at
// intervals. The phases share one fixture and run in order, each starting from the list the last
// one left. Both lists must get every change, or all later comparisons lose their meaning.
struct Phase {
    const char* name;
    int steps;
    int maxFrequency;  // random frequencies 1..maxFrequency
    // Weights of the operations.
    int scanner, alarmOff, persist, empty;
};

// The order matters: the second phase never empties entries at random and draws from the full
// 16-bit range, so that the third begins with a crowded list, which the fourth then thins out.
constexpr Phase Phases[] = {
    {"few frequencies, many holes", 4000, 6, 5, 3, 2, 2},
    {"filling up", 18000, 0xFFFF, 20, 1, 1, 0},
    {"full list", 3000, 40, 5, 2, 2, 1},
    {"thinning out", 4000, 0xFFFF, 2, 4, 1, 10},
};

// The parameter seeds the generator, so a failing seed and step can be run again with the same
// sequence.
class AlarmListWalks : public ::testing::TestWithParam<unsigned> {
  protected:
    AlarmListWalks() : random(GetParam()) {
        log->SetPath(dir.File("protocol.dat"));
        // Collects the record indices of changes that are not openings; AlarmOff compares them
        // with the reference's.
        log->SetListener([this](const EventLogChange& change) {
            if (!change.opened) closed.push_back(static_cast<std::uint32_t>(change.index));
        });
        s.modeFlags = ModeDetecting;
    }

    int Uniform(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    // Half the time the module and frequency of some entry (held or emptied), else fresh ones;
    // now and then a frequency no entry can hold.
    std::pair<int, std::int32_t> Key(const Phase& phase) {
        if (Uniform(0, 1) == 0) {
            const AlarmListEntry& e = reference[Uniform(0, AlarmListSize - 1)];
            // An emptied entry is used as a key half the time, with frequency 0; otherwise a fresh
            // key is drawn below.
            if (e.frequency != 0 || Uniform(0, 1) == 0) return {e.module, e.frequency};
        }
        const int module = Uniform(0, MaxModules - 1);
        switch (Uniform(0, 200)) {
            case 0:
                return {module, 0};
            case 1:
                // These do not fit in 16 bits: 0x10000 + 5 cut to 16 bits is 5, so a search
                // comparing only the low bits would find the wrong entry.
                return {module, 0x10000 + Uniform(1, 40)};
            case 2:
                return {module, -Uniform(1, 40)};
            default:
                return {module, Uniform(1, phase.maxFrequency)};
        }
    }

    // The scanning-receiver search and, when not listed, the new entry, as event processing does.
    void Scanner(int module, std::int32_t frequency) {
        const AlarmListPlace want = reference.Find(module, frequency);
        const AlarmListPlace got = FindAlarmListPlace(list, module, frequency);
        ASSERT_EQ(got.listed, want.listed);
        ASSERT_EQ(got.entry, want.entry);
        if (got.listed) return;
        // One new entry in eight, on average, has no log record, so alarm-offs also meet entries
        // with nothing to close.
        const std::uint32_t record = Uniform(0, 7) == 0
                                         ? AlarmListNoRecord
                                         : static_cast<std::uint32_t>(log->QueueEventRecord(EventRecord{}));
        const auto m = static_cast<std::uint8_t>(module);
        const auto f = static_cast<std::uint16_t>(frequency);
        list.Set(got.entry, m, f, record);
        reference.Set(got.entry, m, f, record);
    }

    void AlarmOff(int module, std::int32_t frequency) {
        ModuleState st(module);
        st.alarmOffFreq = frequency;
        // Must come before the call, since the listener appends to this vector during it.
        closed.clear();
        const std::vector<std::uint32_t> want = reference.AlarmOff(module, frequency);
        HandleAlarmOff(st, EventBook{*log, list, adds});
        ASSERT_EQ(closed, want);
        ASSERT_EQ(st.eventsClosed, static_cast<std::int32_t>(want.size()));
    }

    void Persist(int module) {
        ModuleState st(module);
        st.persistLimit = Uniform(0, 1) ? 18 : 9;
        // Starting counts of 0 to 25 fall on both sides of either limit, 9 or 18.
        st.persistCount = Uniform(0, 25);
        std::int32_t wantCount = st.persistCount;
        const bool wantAlarm = reference.Persist(module, st.persistLimit, wantCount);
        ASSERT_EQ(ScannerAlarms(st, s, list), wantAlarm);
        ASSERT_EQ(st.persistCount, wantCount);
    }

    void Step(const Phase& phase) {
        const auto [module, frequency] = Key(phase);
        // The weights divide the range: with 5, 3, 2 and 2, picks 0-4 search, 5-7 switch alarms
        // off, 8-9 test persistence and 10-11 empty an entry.
        int pick = Uniform(0, phase.scanner + phase.alarmOff + phase.persist + phase.empty - 1);
        if ((pick -= phase.scanner) < 0) return Scanner(module, frequency);
        if ((pick -= phase.alarmOff) < 0) return AlarmOff(module, frequency);
        if ((pick -= phase.persist) < 0) return Persist(module);
        const int i = Uniform(0, AlarmListSize - 1);
        list.Empty(i);
        reference.Empty(i);
    }

    // The array the worker reads, and the counts kept beside it.
    void ExpectSameList() {
        ASSERT_EQ(list.FirstEmpty(), reference.FirstEmpty());
        for (int m = 0; m < MaxModules; ++m) {
            ASSERT_EQ(list.ModuleEntries(m), reference.Entries(m)) << m;
        }
        for (int i = 0; i < AlarmListSize; ++i) {
            ASSERT_EQ(list.Frequency(i), reference[i].frequency) << i;
            // Frequency 0 marks an empty entry, whose module and record are not compared.
            if (reference[i].frequency == 0) continue;
            ASSERT_EQ(list.Module(i), reference[i].module) << i;
            ASSERT_EQ(list.RecordIndex(i), reference[i].recordIndex) << i;
        }
    }

    void Run(const Phase& phase) {
        SCOPED_TRACE(phase.name);
        for (int step = 0; step < phase.steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // A fatal assertion only leaves the function it stands in; this wrapper also ends the
            // run, so that no step works on lists that already differ.
            ASSERT_NO_FATAL_FAILURE(Step(phase));
            if (step % 1000 == 999) {
                ASSERT_NO_FATAL_FAILURE(ExpectSameList());
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSameList());
    }

    std::mt19937 random;
    TempDir dir;
    SettingsBlock s{};
    std::int64_t now = 1'700'000'000;
    // Initialised from s and now, so it must be declared after them; being declared after dir, it
    // is also destroyed before the directory is removed.
    std::unique_ptr<EventLog> log = std::make_unique<EventLog>(s, [this] { return now; });
    std::vector<std::uint32_t> closed;
    std::uint32_t adds = 0;
    std::unique_ptr<AlarmList> list_ = std::make_unique<AlarmList>();
    AlarmList& list = *list_;
    std::unique_ptr<LinearAlarmList> reference_ = std::make_unique<LinearAlarmList>();
    LinearAlarmList& reference = *reference_;
};

TEST_P(AlarmListWalks, AgreeWithTheEntryByEntryWalks) {
    for (const Phase& phase : Phases) ASSERT_NO_FATAL_FAILURE(Run(phase));
    // "Adaptation" empties the list; it fills again from entry 0.
    list.Clear();
    reference.Clear();
    ASSERT_NO_FATAL_FAILURE(Run(Phases[0]));
}

INSTANTIATE_TEST_SUITE_P(Seeds, AlarmListWalks, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace kestal::testing
