#include "connection_workers.h"

#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "http_connection.h"

namespace velmora {
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// How long a thread without a connection waits for the next one before it ends.
constexpr std::chrono::seconds kIdleThreadLife{30};
}  // namespace

struct ConnectionWorkers::Pool {
    explicit Pool(TelemetryServerSettings s) : settings(std::move(s)), handler(settings) {}

    const TelemetryServerSettings settings;
    const TelemetryHTTPHandler handler;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<tcp::socket::native_handle_type> waiting;  // accepted, not yet taken
    std::size_t threads = 0;                              // alive, busy or idle
    std::size_t idle = 0;                                 // waiting for a connection
    bool stopping = false;

    static void close_handle(tcp::socket::native_handle_type handle) {
        net::io_context ioc{1};
        boost::system::error_code ignored;
        tcp::socket socket(ioc);
        socket.assign(tcp::v4(), handle, ignored);
        socket.close(ignored);
    }

    // The body of one thread: take a connection, serve it, wait for the next.
    static void work(const std::shared_ptr<Pool>& self) {
        net::io_context ioc{1};
        for (;;) {
            tcp::socket::native_handle_type handle;
            {
                std::unique_lock<std::mutex> guard(self->lock);
                ++self->idle;
                self->wake.wait_for(guard, kIdleThreadLife,
                                    [&] { return self->stopping || !self->waiting.empty(); });
                --self->idle;
                if (self->waiting.empty()) {
                    --self->threads;
                    return;
                }
                handle = self->waiting.front();
                self->waiting.pop_front();
            }
            try {
                boost::system::error_code ec;
                tcp::socket socket(ioc);
                socket.assign(tcp::v4(), handle, ec);
                if (ec) {
                    close_handle(handle);
                    continue;
                }
                serve_connection(ioc, socket, self->handler, self->settings);
            } catch (...) {
                // The connection is lost; the thread goes on.
            }
        }
    }
};

ConnectionWorkers::ConnectionWorkers(TelemetryServerSettings settings)
    : pool_(std::make_shared<Pool>(std::move(settings))) {}

ConnectionWorkers::~ConnectionWorkers() {
    std::deque<tcp::socket::native_handle_type> left;
    {
        std::lock_guard<std::mutex> guard(pool_->lock);
        pool_->stopping = true;
        left.swap(pool_->waiting);
    }
    pool_->wake.notify_all();
    for (auto handle : left) Pool::close_handle(handle);
}

void ConnectionWorkers::serve(tcp::socket socket) {
    boost::system::error_code ec;
    {
        std::unique_lock<std::mutex> guard(pool_->lock);
        const bool idle_thread_free = pool_->idle > pool_->waiting.size();
        if (!pool_->stopping && (idle_thread_free || pool_->threads < pool_->settings.max_connections)) {
            const auto handle = socket.release(ec);
            if (ec) {
                socket.close(ec);
                return;
            }
            pool_->waiting.push_back(handle);
            if (idle_thread_free) {
                guard.unlock();
                pool_->wake.notify_one();
                return;
            }
            ++pool_->threads;
            try {
                std::thread([pool = pool_] { Pool::work(pool); }).detach();
            } catch (...) {
                // No thread to be had: this connection goes unanswered.
                --pool_->threads;
                pool_->waiting.pop_back();
                guard.unlock();
                Pool::close_handle(handle);
            }
            return;
        }
    }
    // Every thread is busy with a connection: this one is refused.
    socket.close(ec);
}

}  // namespace velmora
