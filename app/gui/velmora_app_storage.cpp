// The storage drives of the main window: discovery into the drive cards, the benchmark of one
// drive from its card, of every drive in turn, and of the first drive in the full system run.
#include "tabs/drive_cards.h"
#include "tabs/tester_tab.h"
#include "velmora_app.h"

namespace velmora {

void VelmoraApp::_populate_drive_cards() {
    StorageBenchmarkOptions options;
    options.data_folder = services.paths.data_dir;
    tester->set_storage_options(std::move(options));

    if (!drive_cards_view) {
        drive_cards_view = std::make_unique<DriveCards>(
            tester_tab->drives_list, [this](const DriveInfo& d) { _benchmark_single_drive(d); });
    }
    // On the UI thread, as the tab is built: the queries can hold up start-up for a few seconds.
    const DriveDiscovery found =
        DiagnosticTester::get_available_storage_drives(services.run_command);
    available_drives = found.drives;
    drive_cards_view->populate(found);
}

StorageStep VelmoraApp::_full_run_storage_step() {
    // The first drive in discovery order; its card is left as it is.
    if (available_drives.empty()) return [] { return std::optional<bool>(); };
    return [this, drive = available_drives.front()] {
        return std::optional<bool>(tester->run_storage_benchmark(drive, 128).ok);
    };
}

void VelmoraApp::_post_drive_card_update(const std::string& path,
                                         const StorageBenchmarkResult& result) {
    after(0, [this, path, result] {
        if (drive_cards_view) drive_cards_view->show_result(path, result);
    });
}

void VelmoraApp::_benchmark_single_drive(const DriveInfo& drive) {
    _start_test_thread([this, drive] {
        const StorageBenchmarkResult result = tester->run_storage_benchmark(drive, 128);
        if (result.ok) _post_drive_card_update(drive.path, result);
    });
}

void VelmoraApp::_benchmark_all_drives() {
    // The list is set once before any test thread exists; the thread works on its own copy.
    _start_test_thread([this, drives = available_drives] {
        tester->clear_stop_request();
        for (const DriveInfo& drive : drives) {
            if (tester->stop_requested()) break;
            const StorageBenchmarkResult result = tester->run_storage_benchmark(drive, 128);
            if (result.ok) _post_drive_card_update(drive.path, result);
        }
        if (!tester->stop_requested()) {
            _update_graphical_step(
                "All Drives Benchmarked",
                "Completed write/read speed and SMART health analysis across all attached drives.",
                "SUCCESS");
        }
    });
}

}  // namespace velmora
