#pragma once

#include "CategoryList.h"

#include <httplib.h>

#include <set>
#include <string>
#include <vector>

namespace tarnwell::fakeservice {

// What the client may send to each endpoint of the service: required and forbidden headers, the query, and the JSON
// body member by member. Each check returns the ways the request breaks that, one readable line each, and nothing for
// a well-formed request. Whether the account, token or password is right is the endpoint's own answer, not a breach.
// Called on the server thread that received the request, under the service's lock.
class RequestContract {
public:
    using Lines = std::vector<std::string>;

    // A sign-in (password grant) or a token refresh: every key of its grant in order, nulls written, not left out.
    static Lines tokenRequest(const httplib::Request& request);
    // An activity upload with its bearer token; names in clear only where `list` allows them (see
    // UploadBodyContract).
    static Lines upload(const httplib::Request& request, const CategoryList& list,
                        const std::set<std::string>& optInsHeld);
    // The summary: a bearer token and a query of exactly one item, the offset from UTC as a decimal integer.
    static Lines summary(const httplib::Request& request);
    // The category list, asked anonymously, revalidated only with an entity tag that the service sent.
    static Lines categoryListRequest(const httplib::Request& request, const std::set<std::string>& entityTags);
    // An anonymous report of unlisted time: a name that `list` does not list, time snapped to a bucket.
    static Lines unlistedReport(const httplib::Request& request, const CategoryList& list);
};

} // namespace tarnwell::fakeservice
