// Records what the link layer asks of the windows above it. A mixin, so that the link tests'
// port and the frame tests' host record the same way. The worker's requests come from its own
// thread, so they are counted atomically.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "link/LinkPort.h"
#include "settings/SettingsBlock.h"

namespace kestal::test {

template <class Base>
class RecordingLinkPort : public Base {
  public:
    void ShowLinkErrorDialog() override { linkErrorDialogs.fetch_add(1); }
    void ShowScanProgress() override { scanProgress.fetch_add(1); }
    bool IsForeground() const override { return foreground.load(); }
    void ShowPanel(int module, bool visible) override {
        shownPanels.push_back(visible ? module : -1 - module);
    }
    void RequestClose() override { closeRequests.fetch_add(1); }
    void RequestRepaint(int module) override { repaints[module].fetch_add(1); }
    void RequestShowPanel(int module) override { showRequests[module].fetch_add(1); }
    void PlayAlarmSound() override { beeps.fetch_add(1); }

    std::atomic<int> repaints[MaxModules]{};
    std::atomic<int> showRequests[MaxModules]{};
    std::atomic<int> beeps{0};
    std::atomic<int> linkErrorDialogs{0};
    std::atomic<int> scanProgress{0};
    std::atomic<int> closeRequests{0};
    std::atomic<bool> foreground{true};
    std::vector<int> shownPanels;  // window thread: module, or -1 - module when hidden
};

// The link tests' port: also keeps the texts of the OK boxes.
class TestLinkPort final : public RecordingLinkPort<LinkPort> {
  public:
    void ShowMessage(std::string_view text) override {
        std::lock_guard g(lock_);
        messages_.emplace_back(text);
    }
    std::vector<std::string> Messages() {
        std::lock_guard g(lock_);
        return messages_;
    }
    void ClearMessages() {
        std::lock_guard g(lock_);
        messages_.clear();
    }

  private:
    std::mutex lock_;
    std::vector<std::string> messages_;
};

}  // namespace kestal::test
