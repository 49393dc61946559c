/*
 * Copies one module's raw report into its panel values and tracks the correction tables asked for.
 * A report passes the missing check, the plain fields, the correction table and the spectrum in
 * that order, and may finally enable its module. FinishCorrectionRequest then decides for all
 * modules together whether the request stays pending.
 */
#include "link/ReportDecoder.h"

namespace kestal {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void TakeCorrectionTable(std::uint8_t* b, int i, CorrectionState& correction) {
    const std::uint32_t marker = Le32(b + CorrectionMarkerOffset);
    // Wiped whether or not the table is taken, so the same bytes in the buffer cannot match a
    // second time.
    b[CorrectionMarkerOffset] = 0;
    if (marker != CorrectionMarker || correction.requested[i].load() == 0) return;
    bool valid = true;
    for (int j = 0; j < CorrectionValueCount; ++j) {
        const std::uint16_t value = Le16(b + CorrectionValuesOffset + 2 * j);
        correction.table[i][j].store(value);
        if (value == CorrectionInvalidValue) valid = false;
    }
    // A table with an invalid value is stored all the same, but its request stays up, so a later
    // report can overwrite it.
    if (valid) correction.requested[i].store(0);
}

}  // namespace

bool DecodeModuleReport(std::uint8_t* b, const std::uint8_t* slot0, int i, ReportValues& v, SharedSettings s,
                        CorrectionState& correction, LinkDiagnostics& diagnostics) {
    // A missing report leaves the earlier values and the count of good reports untouched.
    if (b[0] == NoReportMarker) {
        ++v.missedReports;
        return false;
    }
    const auto& r = *reinterpret_cast<const ModuleReport*>(b);
    v.levelDc = r.levelDc;
    v.levelAc = r.levelAc;
    v.widthCode = r.widthCode;
    if (v.widthCode != 0) diagnostics.reportsWithWidth.fetch_add(1, std::memory_order_relaxed);
    v.frequencyCode = Le16(r.frequency);
    v.alarmOffFreq = Le16(r.alarmOffFreq);
    v.fillFraction = Le16(r.fillFraction);
    v.levelScanner = r.levelScanner;
    v.levelZero = r.levelZero;
    v.signalType = r.signalType;

    if (correction.pending.load() != 0) TakeCorrectionTable(b, i, correction);

    diagnostics.tmp3.store(slot0[526], std::memory_order_relaxed);
    diagnostics.tmp4.store(slot0[527], std::memory_order_relaxed);
    if (r.kind == KindDynamicTemplate) {
        std::memcpy(v.dynamicTemplate, r.spectrum, SpectrumPoints);
    } else if (r.kind == KindMainTemplate) {
        std::memcpy(v.mainTemplate, r.spectrum, SpectrumPoints);
    } else {
        // Any kind other than the two templates counts as a live spectrum, and the kind itself
        // becomes the high byte of the tag.
        std::memcpy(v.spectrum, r.spectrum, SpectrumPoints);
        v.spectrumTag = static_cast<std::uint16_t>(r.kind << 8 | r.tagLow);
    }
    // Adds the two halves of the byte and one: 0x35 gives 3 + 5 + 1 = 9. The result lies between 1
    // and 31.
    v.barCells = (r.counts >> 4) + (r.counts & 15) + 1;
    v.powerCode = r.powerCode;
    v.missedReports = 0;

    // The first five good reports only count up; from the sixth on, a module can be enabled. True
    // is returned only by the call that enables it.
    if (v.goodReports < 5) {
        ++v.goodReports;
        return false;
    }
    if (s.moduleEnabled(i).load() == 0 && s.moduleOffline(i).load() == 0) {
        s.moduleEnabled(i).store(1);
        return true;
    }
    return false;
}

void FinishCorrectionRequest(CorrectionState& correction, int moduleCount) {
    if (correction.pending.load() == 0) {
        correction.cycles = 0;
        return;
    }
    ++correction.cycles;
    bool outstanding = false;
    for (int i = 0; i < moduleCount && i < MaxModules; ++i)
        if (correction.requested[i].load() != 0) outstanding = true;
    // Gives up on the fourth counted cycle even if some module has not delivered a valid table.
    if (correction.cycles > 3 || !outstanding) correction.pending.store(0);
}

}  // namespace kestal
