/*
 * Builds a category list JSON by hand. Each name from largeCategoryListName is hashed and written
 * under "sites" for the first half and "apps" for the second. Each name gets one of six category
 * entries in turn, and the list of sensitive categories follows.
 */
#include "tests/support/LargeCategoryList.h"

#include "sync/approvedlist/HashedName.h"

namespace tarnwell::testing {

QString largeCategoryListName(int i) {
    return i < largeCategoryListSize / 2 ? QStringLiteral("site%1.example").arg(i)
                                         : QStringLiteral("com.example.app%1").arg(i);
}

std::string largeCategoryListJson() {
    std::string json = R"({"version":1,"sites":{)";
    for (int i = 0; i < largeCategoryListSize; ++i) {
        // At the midpoint the sites object closes and apps opens in place of a comma. With 100000
        // entries that is i == 50000, the first bundle identifier, which matches the split in
        // largeCategoryListName.
        if (i == largeCategoryListSize / 2)
            json += R"(},"apps":{)";
        else if (i > 0)
            json += ',';
        json += '"';
        json += hashedName(largeCategoryListName(i)).toStdString();
        static const char* const entries[] = {
            R"(":{"category":"health","sensitive":true})",    R"(":{"category":"news","sensitive":false})",
            R"(":{"category":"shopping","sensitive":false})", R"(":{"category":"dating","sensitive":true})",
            R"(":{"category":"sports","sensitive":false})",   R"(":{"category":"religion","sensitive":true})"};
        // Cycles through the six entries, so i = 7 gets news. Three of the six are sensitive, so
        // half the list is sensitive.
        json += entries[i % 6];
    }
    json += R"(},"sensitive_categories":[{"slug":"health","name":"Health"},{"slug":"dating","name":"Dating"},)"
            R"({"slug":"religion","name":"Religion"}]})";
    return json;
}

} // namespace tarnwell::testing
