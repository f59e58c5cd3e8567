#include "TokenStateFile.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarnwell::fakeservice {

namespace {

using Json = nlohmann::ordered_json;

constexpr char accessKey[] = "access_tokens";
constexpr char refreshKey[] = "refresh_tokens";

// The strings of the member `key` of `state`, or none when it is not an array of strings.
std::optional<std::set<std::string>> stringSet(const Json& state, const char* key) {
    const auto member = state.find(key);
    if (member == state.end() || !member->is_array())
        return std::nullopt;
    std::set<std::string> strings;
    for (const Json& item : *member) {
        if (!item.is_string())
            return std::nullopt;
        strings.insert(item.get<std::string>());
    }
    return strings;
}

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

TokenStateFile::Loaded TokenStateFile::load() const {
    std::error_code error;
    if (std::filesystem::is_directory(path_, error))
        return {std::nullopt, path_ + " is a folder, not a state file"};
    std::ifstream file(path_, std::ios::binary);
    if (!file) {
        if (errno != ENOENT)
            return {std::nullopt, systemError("cannot read " + path_)};
        // The first run: the file is made at the first change, in a folder that must be there by then.
        const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
        if (!folder.empty() && !std::filesystem::is_directory(folder, error))
            return {std::nullopt,
                    "cannot keep the state in " + path_ + ": the folder " + folder.string() + " does not exist"};
        return {Tokens{}, {}};
    }
    std::ostringstream text;
    text << file.rdbuf();
    const Json state = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    const std::string notOurs = path_ + " is not a state file of the fake service: ";
    if (!state.is_object())
        return {std::nullopt, notOurs + "it is not a JSON object"};
    std::optional<std::set<std::string>> access = stringSet(state, accessKey);
    std::optional<std::set<std::string>> refresh = stringSet(state, refreshKey);
    if (!access || !refresh)
        return {std::nullopt, notOurs + "\"" + accessKey + "\" and \"" + refreshKey + "\" must be arrays of strings"};
    return {Tokens{std::move(*access), std::move(*refresh)}, {}};
}

std::optional<std::string> TokenStateFile::save(const Tokens& tokens) const {
    const std::string text = Json{{accessKey, tokens.access}, {refreshKey, tokens.refresh}}.dump(2) + "\n";
    // Written beside the file and renamed over it: a service stopped in the middle leaves the old file whole.
    const std::string temporary = path_ + ".new";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return systemError("cannot write " + temporary);
    bool done = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closing may be where a delayed write error shows.
    done = ::close(descriptor) == 0 && done;
    if (!done) {
        const std::string error = systemError("cannot write " + temporary);
        std::remove(temporary.c_str());
        return error;
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0)
        return systemError("cannot replace " + path_);
    return std::nullopt;
}

} // namespace tarnwell::fakeservice
