// The test console's operations of the main window: abort, the four starters and the rule that
// only one test runs at a time.
#include "dialogs.h"
#include "tabs/tester_tab.h"
#include "velmora_app.h"

namespace velmora {

void VelmoraApp::_stop_test_action() { tester->stop(); }

bool VelmoraApp::_start_test_thread(std::function<void()> body) {
    if (active_test_thread && active_test_thread->running()) {
        dialogs::warning(this, "Busy",
                         "A benchmark is already running. Please wait or click Abort.");
        return false;
    }
    active_test_thread = BackgroundThread::start(std::move(body));
    return true;
}

void VelmoraApp::_start_cpu_test() {
    _start_test_thread([this] { tester->run_cpu_test(18); });
}

void VelmoraApp::_start_ram_test() {
    _start_test_thread([this] { tester->run_ram_test(4.0, 2); });
}

void VelmoraApp::_start_gpu_test() {
    _start_test_thread([this] { tester->run_gpu_vram_test(18); });
}

void VelmoraApp::_start_all_tests() {
    StorageStep storage = _full_run_storage_step();
    _start_test_thread([this, storage = std::move(storage)] {
        run_full_system(
            *tester,
            [this](const std::string& title, const std::string& detail, const StepStatus& status) {
                _update_graphical_step(title, detail, status);
            },
            storage, FullRunArguments{14, 3.5, 1, 14});
    });
}

StorageStep VelmoraApp::_full_run_storage_step() {
    // Without drives the step is skipped. The storage benchmark of the first discovered drive
    // (128 MB, its card left as it is) joins here once drives are benchmarked.
    return [] { return std::optional<bool>(); };
}

}  // namespace velmora
