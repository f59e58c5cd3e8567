#pragma once

#include <httplib.h>

#include <string>

namespace tarnwell::fakeservice {

// The one line the service prints for each request of the client it answered, so that whoever runs it sees what the
// client sent: method, path and status; for an upload, its sessions with the names as sent (already masked by the
// client), and for a token request its grant. Never a token, a password or a header. Control characters in a name
// are shown escaped, so a name cannot rewrite the terminal. Called on any server thread; keeps no state.
class RequestLine {
public:
    static std::string describe(const httplib::Request& request, const httplib::Response& response);
};

} // namespace tarnwell::fakeservice
