// One Live Monitor refresh (mini-monitor, five cards, graphs over a full ring, process table and
// one stream line) after the window has already shown N ticks. The stream keeps the newest hour,
// so the cost of a refresh after ten hours matches the cost after one.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <QApplication>
#include <filesystem>
#include <memory>
#include <random>

#include "style.h"
#include "velmora_app.h"

namespace {

velmora::ActivitySnapshot tick(long n) {
    velmora::ActivitySnapshot s;
    s.time = fmt::format("2026-03-01 {:02}:{:02}:{:02}", n / 3600 % 24, n / 60 % 60, n % 60);
    s.cpu_pct = static_cast<double>(n % 100);
    s.ram_used_gb = 12.5;
    s.ram_total_gb = 31.7;
    s.ram_pct = 39.4;
    s.swap_used_gb = 2.0;
    s.swap_total_gb = 8.0;
    s.swap_pct = 25.0;
    s.gpu_util = static_cast<double>(n % 97);
    s.top_procs = {{4242, "VeryLongGameExecutableName.exe", 10240.4, 0.0},
                   {77, "steamwebhelper.exe", 812.0, 0.0},
                   {901, "Discord.exe", 433.7, 0.0}};
    return s;
}

class Window {
  public:
    Window() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(rd()));
        velmora::AppPaths paths{root_, root_ / "config.json", root_ / "logs"};
        velmora::create_app_folders(paths);
        auto services = velmora::default_app_services(paths);
        services.telemetry_port = 0;
        app = std::make_unique<velmora::VelmoraApp>(std::move(services));
    }
    ~Window() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void show_tick(long n) {
        const auto s = tick(n);
        app->activity_history.append(s);
        app->_update_monitor_ui(s);
    }
    std::unique_ptr<velmora::VelmoraApp> app;

  private:
    std::filesystem::path root_;
};

void BM_MonitorRefreshAfterTicks(benchmark::State& state) {
    Window window;
    long n = 0;
    for (; n < state.range(0); ++n) window.show_tick(n);
    for (auto _ : state) window.show_tick(n++);
}
BENCHMARK(BM_MonitorRefreshAfterTicks)
    ->Arg(0)
    ->Arg(3600)
    ->Arg(36000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication qt(qt_argc, argv);
    velmora::style::apply_dark_theme(qt);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
