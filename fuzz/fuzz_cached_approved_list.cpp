// The on-disk cache of the category list: CachedApprovedList::decode either refuses the file with DecodingError or
// yields a value that encodes to a file which decodes to the same value and encodes to the same bytes. The body it
// holds is then read as the list, as the store does at start.

#include "fuzz/FuzzSupport.h"
#include "sync/DecodingError.h"
#include "sync/approvedlist/ApprovedList.h"
#include "sync/approvedlist/CachedApprovedList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell;
    CachedApprovedList cached;
    try {
        cached = CachedApprovedList::decode(QByteArrayView(data, qsizetype(size)));
    } catch (const DecodingError&) {
        return 0;
    }
    const QByteArray encoded = cached.encode();
    CachedApprovedList again;
    try {
        again = CachedApprovedList::decode(encoded);
    } catch (const DecodingError&) {
        FUZZ_FAIL("a file we wrote could not be read back");
    }
    FUZZ_CHECK(again == cached);
    FUZZ_CHECK(again.encode() == encoded);

    try {
        ApprovedList::decode(cached.body);
    } catch (const DecodingError&) {
    }
    return 0;
}
