#pragma once

#include <optional>
#include <set>
#include <string>

namespace tarnwell::fakeservice {

// The tokens the service has issued and still accepts, kept in a JSON file so that a restarted service goes on
// accepting the ones a client holds in its keyring. Written whole on every change, in one step (a reader never sees
// half a file), readable by its owner only. Used under the service's lock.
class TokenStateFile {
public:
    struct Tokens {
        std::set<std::string> access;
        std::set<std::string> refresh;
    };
    // What reading the file gave: the tokens, or why it cannot be used.
    struct Loaded {
        std::optional<Tokens> tokens;
        std::string error;
    };

    explicit TokenStateFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // No tokens when the file does not exist yet (the first run); an error when it cannot be read or is not a file
    // this service wrote, which the service refuses rather than start afresh over tokens a client may still hold, and
    // when it could not be written either (its folder is missing), rather than fail at every change.
    Loaded load() const;
    // Replaces the file's contents with `tokens`; the reason when it could not be written.
    std::optional<std::string> save(const Tokens& tokens) const;

private:
    std::string path_;
};

} // namespace tarnwell::fakeservice
