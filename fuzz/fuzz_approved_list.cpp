// The category list as the service sends it: ApprovedList::decode either refuses it with DecodingError or keeps
// only entries under hashed-name keys.

#include "fuzz/FuzzSupport.h"
#include "sync/DecodingError.h"
#include "sync/approvedlist/ApprovedList.h"
#include "sync/approvedlist/HashedName.h"

namespace {

bool isHashedName(const QString& key) {
    if (key.size() != 16)
        return false;
    for (const QChar c : key)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell;
    const QByteArrayView json(data, qsizetype(size));
    ApprovedList list;
    try {
        list = ApprovedList::decode(json);
    } catch (const DecodingError&) {
        return 0;
    }
    // Every entry is listed under a hashed name that finds it again.
    for (const HashedNameTable* table : {&list.sites, &list.apps})
        table->forEach([table](const QString& key, const ApprovedList::Entry& entry) {
            FUZZ_CHECK(isHashedName(key));
            FUZZ_CHECK(table->entry(key) == entry);
        });
    // A name is listed exactly when its hash is a key.
    const QString probe = QString::fromUtf8(json.first(std::min<qsizetype>(32, json.size())).toByteArray());
    FUZZ_CHECK(list.listsSite(probe) == list.sites.contains(hashedName(probe)));
    FUZZ_CHECK(list.listsApp(probe) == list.apps.contains(hashedName(probe)));
    return 0;
}
