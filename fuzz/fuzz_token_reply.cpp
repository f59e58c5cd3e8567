// The token endpoint's reply: AuthToken::decode either refuses it with DecodingError or yields tokens that survive
// the way they are kept, as UTF-8 bytes in the keychain read back as text.

#include "fuzz/FuzzSupport.h"
#include "sync/DecodingError.h"
#include "sync/auth/AuthToken.h"
#include "sync/auth/TokenText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell;
    AuthToken token;
    try {
        token = AuthToken::decode(QByteArrayView(data, qsizetype(size)));
    } catch (const DecodingError&) {
        return 0;
    }
    for (const std::optional<QString>& text : {token.accessToken, token.refreshToken})
        if (text)
            FUZZ_CHECK(tokenText(text->toUtf8()) == text);
    return 0;
}
