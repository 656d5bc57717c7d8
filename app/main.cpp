// Entry point: the window, or the sampler and phone server alone with --headless.

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app_core/app_paths.h"
#include "app_core/headless_runner.h"
#include "app_core/test_command.h"
#include "platform/environment.h"
#include "style.h"
#include "velmora_app.h"

namespace {

// Both window-less modes receive this flag by reference, which is how a signal reaches their work.
std::atomic<bool> g_stop_requested{false};

// Does nothing but set the flag, as little else is allowed inside a signal handler.
extern "C" void request_stop(int) { g_stop_requested = true; }

constexpr const char* kUsage =
    "Usage: velmora [options]\n"
    "\n"
    "Watches the machine live, logs it, stress-tests it and serves live figures to a phone.\n"
    "\n"
    "Options:\n"
    "  --headless   run the sampler and the phone server without a window; Ctrl+C stops\n"
    "  --test cpu|ram|gpu|all [--seconds N] [--ram-gb X]\n"
    "               run a stress test without the window; Ctrl+C aborts it\n"
    "  --help       show this help and exit\n";

// Ends the process without static destructors, so background threads that are still running
// cannot trip over objects torn down under them.
[[noreturn]] void finish(int status) {
    // quick_exit does not flush the C++ streams, so without these calls the last buffered output
    // could be lost.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::quick_exit(status);
}

}  // namespace

// Picks one of three modes: a stress test, headless, or the window. The test command is looked for
// first because its own options, such as --seconds, would be rejected as unknown by the loop
// further down. Exit status 2 means bad arguments, 1 that the folders could not be created.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (velmora::wants_test_command(args)) {
        const auto parsed = velmora::parse_test_command(args);
        // The parse result holds either a reason text or a TestCommand, so once this branch has
        // returned, the std::get below cannot throw.
        if (const auto* reason = std::get_if<std::string>(&parsed)) {
            std::cerr << "velmora: " << *reason << "\n\n" << velmora::kTestUsage;
            return 2;
        }
        std::signal(SIGINT, request_stop);
        std::signal(SIGTERM, request_stop);
        finish(velmora::run_test_command(std::get<velmora::TestCommand>(parsed), std::cout,
                                         g_stop_requested));
    }

    bool headless = false;
    // Arguments are handled left to right and the first decisive one wins: "--headless --help"
    // prints the help, while an unknown option before --help ends with status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--headless") {
            headless = true;
            continue;
        }
        std::cerr << "velmora: unknown option '" << arg << "'\n\n" << kUsage;
        return 2;
    }

    const velmora::AppPaths paths = velmora::resolve_app_paths();

    // Has to be settled before QApplication is built, since that ends the process when it cannot
    // reach a display. A missing display therefore falls back to headless mode even without the
    // option.
    if (headless || !platform::has_graphical_display()) {
        if (!headless) std::cout << "No display found: starting without a window." << std::endl;
        if (auto error = velmora::create_app_folders(paths)) {
            std::cout << "Velmora cannot start: " << *error << std::endl;
            return 1;
        }
        std::signal(SIGINT, request_stop);
        std::signal(SIGTERM, request_stop);
        velmora::TelemetryServerSettings telemetry;
        {
            // Only to learn the program's folder, where the phone page lies.
            QCoreApplication core(argc, argv);
            // The inner scope destroys the temporary QCoreApplication before the long headless run
            // begins; only the folder is kept.
            telemetry.page_folder = velmora::program_folder();
        }
        finish(velmora::run_headless(paths, g_stop_requested, std::cout, telemetry));
    }

    QApplication app(argc, argv);
    velmora::style::apply_dark_theme(app);

    // Comes after QApplication because the message box needs one; the text also goes to the
    // console.
    if (auto error = velmora::create_app_folders(paths)) {
        const std::string text = "Velmora cannot start: " + *error;
        std::cout << text << std::endl;
        QMessageBox::critical(nullptr, "Velmora", QString::fromStdString(text));
        return 1;
    }

    // Not deleted here: finish() ends the process with the window and the application object still
    // in place, so threads still running keep valid objects until the end.
    auto* window = new velmora::VelmoraApp(velmora::default_app_services(paths));
    window->show();
    const int status = app.exec();
    finish(status);
}
