/*
 * Runs a small Wayland server on its own thread that offers a seat, ext-idle-notify-v1 and KDE's
 * idle global, and lets the test thread drive it. Calls from the test thread queue a command under
 * the mutex and write to an eventfd. The server's event loop wakes on that fd and runs the queued
 * commands, so idle and resume events are sent from the server's thread. Each notification a
 * client asks for is recorded with its timeout and dropped by its destroy callback. The test reads
 * those records and the KDE bind count under the same mutex, and the destructor posts termination
 * and joins before it tears the display down.
 */
#include "tests/wayland/FakeIdleCompositor.h"

#include "ext-idle-notify-v1-server-protocol.h"
#include "idle-server-protocol.h"

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

namespace tarnwell::testing {

// Everything but the command queue and the counts is touched by the server's thread alone.
struct FakeIdleCompositor::Server {
    // One client's idle notification and the timeout it asked for, in milliseconds as the protocol
    // carries it.
    struct Notification {
        wl_resource* resource;
        uint32_t timeout;
    };

    wl_display* display = wl_display_create();
    // A non-blocking eventfd: each post adds 1 to its counter and the read in runCommands resets
    // it, so several posts made before the loop wakes are handled by one wake-up.
    int wakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wl_event_source* wakeUpSource = nullptr;
    mutable std::mutex mutex;
    std::vector<std::function<void()>> commands;
    std::vector<Notification> notifications;
    int kdeIdleBinds = 0;
    std::thread thread;

    // Runs the command on the server's thread.
    void post(std::function<void()> command) {
        {
            const std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
        }
        // An eventfd write must be an 8-byte counter increment; it makes the fd readable for the
        // event source registered in the constructor.
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeUp, &one, sizeof one);
    }

    void runCommands() {
        uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wakeUp, &count, sizeof count);
        // The queue is swapped out under the lock and run outside it, so a command can take the
        // mutex itself, as send does, without deadlocking on the non-recursive mutex.
        std::vector<std::function<void()>> due;
        {
            const std::lock_guard lock(mutex);
            due.swap(commands);
        }
        for (const auto& command : due)
            command();
    }

    // Holding the mutex while sending keeps notificationTimeouts on the test thread from reading
    // the list while it is in use.
    void send(void (*event)(wl_resource*)) {
        const std::lock_guard lock(mutex);
        for (const Notification& notification : notifications)
            event(notification.resource);
    }

    // Recovers the Server from the user data given to wl_resource_set_implementation.
    static Server& of(wl_resource* resource) { return *static_cast<Server*>(wl_resource_get_user_data(resource)); }

    static void bindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
        // The adapters make no request of the seat: it only names the seat of a notification.
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    }

    // The resource gets no implementation; the bind is only counted, so the test can check that no
    // client used KDE's protocol.
    static void bindKdeIdle(wl_client* client, void* data, uint32_t version, uint32_t id) {
        wl_resource_create(client, &org_kde_kwin_idle_interface, static_cast<int>(version), id);
        Server& server = *static_cast<Server*>(data);
        const std::lock_guard lock(server.mutex);
        ++server.kdeIdleBinds;
    }

    // get_idle_notification creates the notification at the notifier's version and records it; its
    // destroy callback erases the record whether the client destroys it or disconnects.
    static void bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct ext_idle_notification_v1_interface notificationImplementation {
            .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
        };
        static const struct ext_idle_notifier_v1_interface notifierImplementation {
            .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
            .get_idle_notification = [](wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout,
                                        wl_resource*) {
                Server& server = of(notifier);
                wl_resource* resource = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                           wl_resource_get_version(notifier), id);
                // Records are erased by resource pointer, so with two notifications only the
                // destroyed one is removed.
                wl_resource_set_implementation(resource, &notificationImplementation, &server, [](wl_resource* gone) {
                    Server& server = of(gone);
                    const std::lock_guard lock(server.mutex);
                    std::erase_if(server.notifications,
                                  [gone](const Notification& notification) { return notification.resource == gone; });
                });
                const std::lock_guard lock(server.mutex);
                server.notifications.push_back({resource, timeout});
            },
        };
        wl_resource* resource =
            wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &notifierImplementation, data, nullptr);
    }
};

// The socket name is chosen in XDG_RUNTIME_DIR. The globals and the wake-up source are set up
// before the thread starts, so from then on only the server thread touches the display until it is
// joined.
FakeIdleCompositor::FakeIdleCompositor() : server_(std::make_unique<Server>()) {
    socketName_ = QString::fromUtf8(wl_display_add_socket_auto(server_->display));
    wl_global_create(server_->display, &wl_seat_interface, 1, server_.get(), &Server::bindSeat);
    wl_global_create(server_->display, &ext_idle_notifier_v1_interface, 1, server_.get(), &Server::bindNotifier);
    wl_global_create(server_->display, &org_kde_kwin_idle_interface, 1, server_.get(), &Server::bindKdeIdle);
    server_->wakeUpSource = wl_event_loop_add_fd(
        wl_display_get_event_loop(server_->display), server_->wakeUp, WL_EVENT_READABLE,
        [](int, uint32_t, void* data) {
            static_cast<Server*>(data)->runCommands();
            return 0;
        },
        server_.get());
    // wl_display_run loops until wl_display_terminate is called.
    server_->thread = std::thread([display = server_->display] { wl_display_run(display); });
}

FakeIdleCompositor::~FakeIdleCompositor() {
    // Termination is posted, not called, so it runs on the server's thread inside its loop; join
    // then waits for wl_display_run to return.
    server_->post([display = server_->display] { wl_display_terminate(display); });
    server_->thread.join();
    // The fd source, the clients and the display are torn down only after the join, when no other
    // thread uses them; the eventfd is closed last.
    wl_event_source_remove(server_->wakeUpSource);
    wl_display_destroy_clients(server_->display);
    wl_display_destroy(server_->display);
    ::close(server_->wakeUp);
}

// Returns at once; clients get the event once the server thread runs the command.
void FakeIdleCompositor::reportIdle() {
    server_->post([server = server_.get()] { server->send(&ext_idle_notification_v1_send_idled); });
}

void FakeIdleCompositor::reportInput() {
    server_->post([server = server_.get()] { server->send(&ext_idle_notification_v1_send_resumed); });
}

// Copied under the mutex in creation order, since erase_if keeps the order of the remaining
// records.
std::vector<uint32_t> FakeIdleCompositor::notificationTimeouts() const {
    const std::lock_guard lock(server_->mutex);
    std::vector<uint32_t> timeouts;
    for (const Server::Notification& notification : server_->notifications)
        timeouts.push_back(notification.timeout);
    return timeouts;
}

int FakeIdleCompositor::kdeIdleBinds() const {
    const std::lock_guard lock(server_->mutex);
    return server_->kdeIdleBinds;
}

} // namespace tarnwell::testing
