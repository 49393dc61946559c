// The rules of the modeless "Spectrum settings" window: the members its controls show and one
// handler per control. The window reads its controls into the members where a handler says so,
// calls the handler, shows the boxes it returns and, when the members were written, shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "monitor/SpectrumDisplay.h"
#include "settings/SettingsBlock.h"

namespace kestal {

// What the controls show, as they show it.
struct SpectrumDialogData {
    int gainIndex = 0;  // "x1" 0, "x4" 1
    int bandIndex = 0;  // "10 MHz" 0 ... "1200 MHz" 7
    int freqMode = 0;   // "beginning frequency" 0, "center frequency:" 1
    std::string startText;
    std::string endText;
    std::string centerText;
    bool showMain = false;
    bool decrement = false;  // the "Set decrement" box
    bool showDynamic = false;
};

// A box the window shows: the warning or the error of a range.
struct SpectrumNotice {
    std::string_view text;
    std::string_view caption;
    bool error = false;  // error icon, else warning icon
};

inline constexpr SpectrumNotice RangeAdjustedWarning{
    "Outside of the range. The frequency range will be automatically adjusted.", "Warning!", false};
inline constexpr SpectrumNotice IncorrectFrequencyError{"Incorrect frequency: outside of the valid range.",
                                                        "Error!", true};

// What a handler did: the boxes in the order shown, and whether the members are to be shown.
struct SpectrumDialogResult {
    std::vector<SpectrumNotice> notices;
    bool controlsWritten = false;
};

// The spans of the eight bandwidth buttons, by index.
inline constexpr int BandSpans[] = {1, 2, 4, 8, 16, 32, 64, 128};
inline constexpr const char* BandTexts[] = {"10 MHz",  "20 MHz",  "40 MHz",  "80 MHz",
                                            "150 MHz", "300 MHz", "600 MHz", "1200 MHz"};
constexpr int BandCount = 8;

class SpectrumSettings {
  public:
    SpectrumSettings(SettingsBlock& settings, SpectrumSubtraction& subtraction)
        : s_(settings), subtraction_(subtraction) {}

    SpectrumDialogData data;

    // Once, when the window is created.
    SpectrumDialogResult OnInitDialog();
    // "Show main template", "Show dynamic template": after the controls were read.
    void OnShowMainTemplate();
    void OnShowDynamicTemplate();
    // "x1", "x4": gainIndex 0 or 1; the "Set decrement" box is unchecked.
    void OnGain(int gainIndex);
    // "Set decrement": the box's new state.
    void OnSetDecrement(bool checked);
    // A bandwidth button, after the controls were read.
    SpectrumDialogResult OnBandwidth(int bandIndex);
    // "Entire range": the edit fields are not read first.
    SpectrumDialogResult OnEntireRange();
    // "Apply" and Enter, after the controls were read.
    SpectrumDialogResult OnApply() { return ApplyRange(); }

    SpectrumDialogResult RecalculateRange(bool silent);
    SpectrumDialogResult ApplyRange();

  private:
    void RecalculateInto(bool silent, SpectrumDialogResult& result);

    SettingsBlock& s_;
    SpectrumSubtraction& subtraction_;
};

// The number an edit field holds: its leading decimal number, 0 when there is none (or it is not finite).
double FieldNumber(std::string_view text);

}  // namespace kestal
