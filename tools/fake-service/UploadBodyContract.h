#pragma once

#include "CategoryList.h"
#include "Violations.h"

#include <set>
#include <string>

namespace tarnwell::fakeservice {

// The activity upload body as the client writes it: its members and their order, their types, the dates and ids of
// the sessions, and the masking of every application and domain that the category list does not allow in clear.
// One instance checks one body, on the server thread that received it, under the service's lock.
class UploadBodyContract {
public:
    using Json = Violations::Json;

    // Offsets from UTC stay within 18 hours either way, in seconds.
    static constexpr long long largestUtcOffset = 18 * 3600;

    // `list` is the category list the service sent; `optInsHeld` the sensitive categories the service last took from
    // the client, which the client allows in clear unless the body brings a change of them.
    UploadBodyContract(const CategoryList& list, const std::set<std::string>& optInsHeld, Violations& violations);

    void check(const Json& body);

private:
    void checkAppSession(const Json& session, const std::string& where);
    void checkWebSession(const Json& session, const std::string& where);
    void checkMusicSession(const Json& session, const std::string& where);
    // The shared members of every session: a fresh lower-case id, and an end not before the start.
    void checkIdAndDates(const Json& session, const std::string& where);
    // An application in clear is a supported browser or one the list allows; a masked one shows both placeholders.
    void checkDesktopApp(const Json& session, const std::string& where);
    void checkDomain(const Json& session, const std::string& where);
    // The opt-ins the client's name filter used: those the body sends, or else those the service holds.
    void takeOptIns(const Json& body);

    const CategoryList& list_;
    std::set<std::string> optIns_;
    std::set<std::string> ids_;
    Violations& violations_;
};

} // namespace tarnwell::fakeservice
