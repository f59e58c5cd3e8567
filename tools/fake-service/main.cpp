#include "FakeService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// fake-service [--port N]: serves on 127.0.0.1, port 8765 by default; 0 picks a free port. The first line of the
// output names the address it listens on.
int main(int argc, char** argv) {
    int port = 8765;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
            return 2;
        }
    }

    httplib::Server server;
    tarnwell::fakeservice::FakeService service;
    service.install(server);
    // A scripted reply may carry a category list as large as the service sends, escaped into the control request.
    server.set_payload_max_length(64 * 1024 * 1024);
    const char host[] = "127.0.0.1";
    port = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (port < 0) {
        std::fprintf(stderr, "fake-service: cannot listen on %s\n", host);
        return 1;
    }
    std::printf("fake-service listening on http://%s:%d\n", host, port);
    std::printf("demo account: %s / %s\n", tarnwell::fakeservice::FakeService::demoEmail,
                tarnwell::fakeservice::FakeService::demoPassword);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
