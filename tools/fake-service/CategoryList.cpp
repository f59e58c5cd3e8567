#include "CategoryList.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarnwell::fakeservice {

namespace {

using Json = nlohmann::ordered_json;

std::string hashedName(const std::string& name) {
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha256);
    return digest.left(8).toHex().toStdString();
}

bool isHashKey(const std::string& key) {
    return key.size() == 16 &&
           std::ranges::all_of(key, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Json entry(const char* category, bool sensitive) {
    return {{"category", category}, {"sensitive", sensitive}};
}

} // namespace

CategoryList CategoryList::demo() {
    Json apps = {
        {hashedName("com.microsoft.VSCode"), entry("development", false)},
        {hashedName("com.spotify.client"), entry("music", false)},
    };
    // What a newcomer uses on a Debian desktop, by the ids the client reports for them: the desktop-file id of the
    // application's entry (without ".desktop"), so that their sessions read as the applications they switched to.
    for (const char* terminal : {"org.gnome.Terminal", "org.kde.konsole", "xfce4-terminal", "lxterminal",
                                 "mate-terminal", "debian-xterm", "debian-uxterm", "foot", "com.gexperts.Tilix"})
        apps[hashedName(terminal)] = entry("development", false);
    for (const char* editor : {"org.gnome.TextEditor", "org.gnome.gedit", "org.kde.kate", "org.kde.kwrite",
                               "org.xfce.mousepad", "pluma", "gvim", "emacs", "code"})
        apps[hashedName(editor)] = entry("development", false);
    for (const char* browser : {"chromium", "firefox-esr", "firefox"})
        apps[hashedName(browser)] = entry("browsing", false);
    for (const char* files : {"org.gnome.Nautilus", "org.kde.dolphin", "thunar", "pcmanfm", "caja", "nemo"})
        apps[hashedName(files)] = entry("utilities", false);
    const Json list = {
        {"sites",
         {
             {hashedName("github.com"), entry("development", false)},
             {hashedName("wikipedia.org"), entry("reference", false)},
             {hashedName("healthline.com"), entry("health", true)},
             {hashedName("reddit.com"), entry("hidden", true)},
             // The hosts of the pages the browser tests serve on the loopback interface.
             {hashedName("localhost"), entry("development", false)},
             {hashedName("127.0.0.1"), entry("development", false)},
         }},
        {"apps", apps},
        {"sensitive_categories", {{{"slug", "health"}, {"name", "Health"}}, {{"slug", "hidden"}, {"name", "Hidden"}}}},
    };
    return *parse(list.dump());
}

std::optional<CategoryList> CategoryList::parse(const std::string& body) {
    // Not the ordered kind: its inserts search the keys one by one, which takes minutes for a list of 100,000.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    CategoryList list;
    list.body_ = body;
    for (const auto& [key, table] : {std::pair{"sites", &list.sites_}, std::pair{"apps", &list.apps_}}) {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_object())
            return std::nullopt;
        for (const auto& [name, value] : found->items()) {
            if (!isHashKey(name))
                return std::nullopt;
            // The client drops an entry that is not an object and defaults the fields of a malformed one.
            if (!value.is_object())
                continue;
            Entry& kept = (*table)[name];
            if (const auto category = value.find("category"); category != value.end() && category->is_string())
                kept.category = category->get<std::string>();
            if (const auto sensitive = value.find("sensitive"); sensitive != value.end() && sensitive->is_boolean())
                kept.sensitive = sensitive->get<bool>();
        }
    }
    return list;
}

bool CategoryList::lists(Kind kind, const std::string& name) const {
    return entries(kind).contains(hashedName(name));
}

bool CategoryList::allows(Kind kind, const std::string& name, const std::set<std::string>& optIns) const {
    const auto found = entries(kind).find(hashedName(name));
    if (found == entries(kind).end())
        return false;
    const Entry& listed = found->second;
    return !listed.sensitive || (listed.category && *listed.category != "hidden" && optIns.contains(*listed.category));
}

} // namespace tarnwell::fakeservice
