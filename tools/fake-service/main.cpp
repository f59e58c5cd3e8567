#include "FakeService.h"
#include "TokenStateFile.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The exit status when another program, most likely another fake service, already listens on the port: the run
// command tells that apart from other failures.
constexpr int portInUseStatus = 3;

void printUsage(std::FILE* stream, const char* program) {
    std::fprintf(stream,
                 "usage: %s [--port N] [--state FILE]\n"
                 "Stands in for the Tarnwell service on 127.0.0.1, port 8765 by default (0 takes a free port).\n"
                 "--state keeps the tokens it issues in FILE, for a later start with the same file.\n",
                 program);
}

} // namespace

// fake-service [--port N] [--state FILE]: serves on 127.0.0.1, port 8765 by default; 0 picks a free port. The first
// line of the output names the address it listens on. With --state, the tokens it issues are kept in FILE and
// accepted again by a later start with the same file.
int main(int argc, char** argv) {
    using tarnwell::fakeservice::FakeService;
    using tarnwell::fakeservice::TokenStateFile;

    int port = 8765;
    std::optional<TokenStateFile> tokenFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            tokenFile.emplace(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(stdout, argv[0]);
            return 0;
        } else {
            printUsage(stderr, argv[0]);
            return 2;
        }
    }
    TokenStateFile::Tokens issued;
    if (tokenFile) {
        TokenStateFile::Loaded loaded = tokenFile->load();
        if (!loaded.tokens) {
            std::fprintf(stderr, "fake-service: %s\n", loaded.error.c_str());
            return 1;
        }
        issued = std::move(*loaded.tokens);
    }

    httplib::Server server;
    // cpp-httplib's own options add SO_REUSEPORT, with which a second service binds the same port and the kernel
    // splits the client's connections between the two. SO_REUSEADDR alone still lets a restart take the port while
    // the last run's connections linger, but never while another socket listens on it.
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    FakeService service(std::move(tokenFile), std::move(issued));
    service.install(server);
    // A scripted reply may carry a category list as large as the service sends, escaped into the control request.
    server.set_payload_max_length(64 * 1024 * 1024);
    const char host[] = "127.0.0.1";
    errno = 0;
    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        const bool inUse = errno == EADDRINUSE;
        std::fprintf(stderr, "fake-service: cannot listen on %s:%d: %s\n", host, port,
                     inUse ? "the port is in use (is another fake service running?)" : std::strerror(errno));
        return inUse ? portInUseStatus : 1;
    }
    std::printf("fake-service listening on http://%s:%d\n", host, bound);
    std::printf("demo account: %s / %s\n", FakeService::demoEmail, FakeService::demoPassword);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
