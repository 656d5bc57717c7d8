// The Win32 calls behind the frame-rate and input-latency estimators.

#include "platform/desktop_probe.h"

#include <windows.h>
#include <dwmapi.h>

#include "unique_handle.h"
#include "wide_text.h"

namespace platform {
namespace {

class MappedView final : public SharedMemoryView {
public:
    MappedView(win::UniqueHandle mapping, const void* view, std::size_t size)
        : mapping_(std::move(mapping)), view_(view), size_(size) {}
    ~MappedView() override { ::UnmapViewOfFile(view_); }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    const unsigned char* data() const override {
        return static_cast<const unsigned char*>(view_);
    }
    std::size_t size() const override { return size_; }

private:
    win::UniqueHandle mapping_;
    const void* view_;
    std::size_t size_;
};

class WindowsDesktopProbe final : public DesktopProbe {
public:
    bool available() const override { return true; }

    std::uint32_t tick_count_ms() override { return ::GetTickCount(); }

    std::optional<std::uint32_t> last_input_tick_ms() override {
        LASTINPUTINFO info{};
        info.cbSize = sizeof info;
        if (!::GetLastInputInfo(&info)) return std::nullopt;
        return info.dwTime;
    }

    bool has_foreground_window() override { return ::GetForegroundWindow() != nullptr; }

    // Windows 8.1 and later answer E_INVALIDARG for any window other than NULL (the whole
    // desktop); the estimator then falls back to its formula, which is what it is meant to do
    // whenever this call fails.
    std::optional<CompositionTiming> composition_timing() override {
        const HWND window = ::GetForegroundWindow();
        if (window == nullptr) return std::nullopt;
        DWM_TIMING_INFO timing{};
        timing.cbSize = sizeof timing;
        if (::DwmGetCompositionTimingInfo(window, &timing) != S_OK) return std::nullopt;
        return CompositionTiming{timing.cFrameComplete, timing.cFrame};
    }

    std::unique_ptr<SharedMemoryView> open_shared_memory(const std::string& name,
                                                         std::size_t size) override {
        if (size == 0) return nullptr;
        win::UniqueHandle mapping(
            ::OpenFileMappingW(FILE_MAP_READ, FALSE, win::widen(name).c_str()));
        if (!mapping) return nullptr;
        // Mapping more than the section holds fails, so a short mapping gives no view at all.
        const void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, size);
        if (view == nullptr) return nullptr;
        MEMORY_BASIC_INFORMATION region{};
        if (::VirtualQuery(view, &region, sizeof region) == 0 || region.RegionSize < size) {
            ::UnmapViewOfFile(view);
            return nullptr;
        }
        return std::make_unique<MappedView>(std::move(mapping), view, size);
    }
};

}  // namespace

std::unique_ptr<DesktopProbe> make_desktop_probe() {
    return std::make_unique<WindowsDesktopProbe>();
}

}  // namespace platform
