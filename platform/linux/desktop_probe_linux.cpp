// Linux has no GetLastInputInfo, DWM or RTSS: the estimators fall back to their fixed figures
// and the frame-rate formula.

#include "platform/desktop_probe.h"

#include <chrono>

namespace platform {
namespace {

class LinuxDesktopProbe final : public DesktopProbe {
public:
    bool available() const override { return false; }
    std::uint32_t tick_count_ms() override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(ms.count());
    }
    std::optional<std::uint32_t> last_input_tick_ms() override { return std::nullopt; }
    bool has_foreground_window() override { return false; }
    std::optional<CompositionTiming> composition_timing() override { return std::nullopt; }
    std::unique_ptr<SharedMemoryView> open_shared_memory(const std::string&, std::size_t) override {
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<DesktopProbe> make_desktop_probe() { return std::make_unique<LinuxDesktopProbe>(); }

}  // namespace platform
