// A host port for tests: shows nothing, answers every box with OK, and records what it was asked.
// The worker's requests may come from its own thread, so everything is counted atomically or
// under the lock.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/QuietHost.h"
#include "link/RecordingLinkPort.h"
#include "monitor/DisplayOptionsForm.h"
#include "monitor/NameForm.h"
#include "monitor/PanelMenu.h"
#include "settings/SettingsBlock.h"

namespace kestal::test {

// Stands in for the window system: it records what the frame asks and answers from fields the test
// sets beforehand. A form dialog first copies the form it was shown, then either cancels, when no
// answer is set, or overwrites the form with the answer and returns OK. Message boxes and file
// problems are kept under a lock and read back as copies. The remaining records are plain fields
// without a lock, so they must be set and read on the thread that makes those calls.
struct MessageBoxCall {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
};

class TestHost : public RecordingLinkPort<QuietHost> {
  public:
    Answer MessageBox(std::string_view text, std::string_view caption, MessageButtons buttons,
                      MessageIcon icon) override {
        std::lock_guard g(lock_);
        // The views may point at text that ends with the call, so the record takes its own
        // strings.
        boxes_.push_back({std::string(text), std::string(caption), buttons, icon});
        // Only a Yes/No question looks at questionAnswer, which is No until a test changes it;
        // other boxes get Ok.
        return buttons == MessageButtons::YesNo ? questionAnswer : Answer::Ok;
    }
    std::vector<MessageBoxCall> Boxes() {
        std::lock_guard g(lock_);
        // A copy made under the lock, so the caller can walk it while new boxes arrive.
        return boxes_;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        // Boxes takes the lock and frees it before the loop starts. Locking here too would lock a
        // non-recursive mutex twice on one thread.
        for (const auto& box : Boxes()) texts.push_back(box.text);
        return texts;
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (const auto& box : Boxes()) captions.push_back(box.caption);
        return captions;
    }
    void ClearMessages() {
        // Only the boxes go; file problems, shown forms and counters stay as they are.
        std::lock_guard g(lock_);
        boxes_.clear();
    }

    void PlacePanel(int module, const Rect& rect, bool spectrumLayout) override {
        // The module is used as an index unchecked, so it must lie in 0 to MaxModules - 1. Only
        // the latest placement is kept.
        placed[module] = {rect, spectrumLayout};
    }
    void SetPanelWaterfallRows(int module, int rows) override { waterfallRows[module] = rows; }
    std::optional<std::string> ChooseExportFile(int module, ExportKind kind,
                                                const std::string& folder) override {
        exportAsked = {module, kind};
        // Shared with ChooseSettingsFile, as is chosenFile: the later call overwrites the folder,
        // and one set choice answers both choosers until it is changed.
        chooserFolder = folder;
        return chosenFile;
    }
    std::optional<Rect> PanelWindowRect(int module) const override { return windowRects[module]; }
    std::optional<Rect> ViewRect() const override { return viewRect; }

    bool RunFirstRunDialog(FirstRunChoice& choice) override {
        firstRunShown = choice;
        // The form was recorded above, so a test can see what was offered even when it cancels;
        // choice is then left as it came.
        if (!firstRunAnswer) return false;
        choice = *firstRunAnswer;
        return true;
    }
    std::optional<std::string> ChooseSettingsFile(bool, const std::string& folder) override {
        chooserFolder = folder;
        return chosenFile;
    }
    void SetPanelTitle(int module, const std::string& title) override { titles[module] = title; }

    // The panels' dialogs and menu: what they were shown, and what the operator answers.
    bool RunNameDialog(NameForm& form) override {
        nameShown = form;
        if (!nameAnswer) return false;
        // Replaces the whole form, so the answer must carry the fields the test does not mean to
        // change as well.
        form = *nameAnswer;
        return true;
    }
    bool RunDisplayOptionsDialog(DisplayOptionsForm& form) override {
        displayOptionsShown = form;
        if (!displayOptionsAnswer) return false;
        form = *displayOptionsAnswer;
        return true;
    }
    void ShowSpectrumDialog() override { ++spectrumDialogShows; }
    void HideSpectrumDialog() override { ++spectrumDialogHides; }
    int TrackPanelMenu(int module, int, int, const PanelPopup& popup) override {
        menuModule = module;
        menuShown = popup;
        // The answer is not used up: each later menu gets the same command until the test sets
        // another or 0.
        return menuAnswer;
    }
    void SetTrayIcon(int icon) override { trayIcon = icon; }
    void Observe(const Observation& observation) override {
        // Other kinds of observation give a null pointer here and are dropped.
        if (const auto* problem = std::get_if<FileProblemObserved>(&observation)) {
            std::lock_guard g(lock_);
            fileProblems_.push_back(*problem);
        }
    }
    std::vector<std::string> FileProblems() {
        std::vector<std::string> texts;
        for (const auto& problem : FileProblemNotices()) texts.push_back(problem.text);
        return texts;
    }
    std::vector<FileProblemObserved> FileProblemNotices() {
        std::lock_guard g(lock_);
        return fileProblems_;
    }

    // Window thread: what the window system answers, and what it was last told.
    Answer questionAnswer = Answer::No;            // to Yes/No questions
    std::optional<FirstRunChoice> firstRunAnswer;  // none: the dialog is cancelled
    std::optional<FirstRunChoice> firstRunShown;
    std::optional<std::string> chosenFile;        // the file dialogs' choice
    std::string chooserFolder;                    // and the folder they opened in
    std::optional<Rect> windowRects[MaxModules];  // the panel windows' places
    std::optional<Rect> viewRect;                 // the main view's place
    struct Placement {
        Rect rect;
        bool spectrumLayout;
    };
    Placement placed[MaxModules]{};
    int trayIcon = 0;
    std::string titles[MaxModules];
    std::optional<NameForm> nameShown, nameAnswer;  // none: Cancel
    std::optional<DisplayOptionsForm> displayOptionsShown, displayOptionsAnswer;
    int spectrumDialogShows = 0, spectrumDialogHides = 0;
    int menuModule = -1;
    std::optional<PanelPopup> menuShown;
    int menuAnswer = 0;  // the command chosen; 0: none
    int waterfallRows[MaxModules] = {};
    std::optional<std::pair<int, ExportKind>> exportAsked;

  private:
    // Guards the two lists below and nothing else.
    std::mutex lock_;
    std::vector<MessageBoxCall> boxes_;
    std::vector<FileProblemObserved> fileProblems_;
};

}  // namespace kestal::test
