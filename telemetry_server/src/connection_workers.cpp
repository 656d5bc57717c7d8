#include "connection_workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http_connection.h"

namespace velmora {
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// How long a thread without a connection waits for the next one before it ends.
constexpr std::chrono::seconds kIdleThreadLife{30};
}  // namespace

struct ConnectionWorkers::Worker {
    net::io_context ioc{1};
    std::condition_variable wake;
    std::optional<tcp::socket> job;
    bool reserved = true;  // set aside by the listener, or serving
};

struct ConnectionWorkers::Pool {
    explicit Pool(TelemetryServerSettings s) : settings(std::move(s)), handler(settings) {}

    const TelemetryServerSettings settings;
    const TelemetryHTTPHandler handler;

    std::mutex lock;
    std::vector<Worker*> idle;  // the most recently idle last: its caches are warm
    std::size_t threads = 0;
    bool stopping = false;

    // The body of one thread: serve the connection handed over, then wait for the next.
    static void work(const std::shared_ptr<Pool>& self, const std::shared_ptr<Worker>& me) {
        std::unique_lock<std::mutex> guard(self->lock);
        for (;;) {
            me->wake.wait_for(guard, kIdleThreadLife, [&] {
                return me->job.has_value() || (self->stopping && !me->reserved);
            });
            if (!me->job) {
                // Only a thread nobody set aside may end.
                if (me->reserved) continue;
                auto it = std::find(self->idle.begin(), self->idle.end(), me.get());
                if (it != self->idle.end()) self->idle.erase(it);
                --self->threads;
                return;
            }
            tcp::socket socket = std::move(*me->job);
            me->job.reset();
            guard.unlock();
            try {
                serve_connection(me->ioc, socket, self->handler, self->settings);
            } catch (...) {
                // The connection is lost; the thread goes on.
            }
            guard.lock();
            me->reserved = false;
            self->idle.push_back(me.get());
        }
    }
};

ConnectionWorkers::ConnectionWorkers(TelemetryServerSettings settings)
    : pool_(std::make_shared<Pool>(std::move(settings))) {}

ConnectionWorkers::~ConnectionWorkers() {
    std::lock_guard<std::mutex> guard(pool_->lock);
    pool_->stopping = true;
    for (Worker* w : pool_->idle) w->wake.notify_one();
    pool_->idle.clear();
}

ConnectionWorkers::Worker* ConnectionWorkers::reserve() {
    std::lock_guard<std::mutex> guard(pool_->lock);
    if (pool_->stopping) return nullptr;
    if (!pool_->idle.empty()) {
        Worker* w = pool_->idle.back();
        pool_->idle.pop_back();
        w->reserved = true;
        return w;
    }
    if (pool_->threads >= pool_->settings.max_connections) return nullptr;
    try {
        auto worker = std::make_shared<Worker>();
        std::thread([pool = pool_, worker] { Pool::work(pool, worker); }).detach();
        ++pool_->threads;
        return worker.get();
    } catch (...) {
        return nullptr;  // no thread to be had
    }
}

net::io_context& ConnectionWorkers::context_of(Worker* worker) { return worker->ioc; }

void ConnectionWorkers::hand_over(Worker* worker, tcp::socket socket) {
    {
        std::lock_guard<std::mutex> guard(pool_->lock);
        worker->job.emplace(std::move(socket));
    }
    worker->wake.notify_one();
}

void ConnectionWorkers::release(Worker* worker) {
    std::lock_guard<std::mutex> guard(pool_->lock);
    worker->reserved = false;
    if (pool_->stopping) {
        worker->wake.notify_one();
    } else {
        pool_->idle.push_back(worker);
    }
}

void ConnectionWorkers::serve_or_refuse(tcp::socket socket) {
    boost::system::error_code ec;
    Worker* worker = reserve();
    if (worker == nullptr) {
        socket.close(ec);  // every thread is busy with a connection: this one is refused
        return;
    }
    // Move the connection onto the thread's own context.
    const auto protocol = socket.local_endpoint(ec).protocol();
    if (ec) {
        socket.close(ec);
        release(worker);
        return;
    }
    const auto handle = socket.release(ec);
    if (ec) {
        socket.close(ec);
        release(worker);
        return;
    }
    tcp::socket moved(worker->ioc);
    moved.assign(protocol, handle, ec);
    if (ec) {
        release(worker);
        return;
    }
    hand_over(worker, std::move(moved));
}

}  // namespace velmora
