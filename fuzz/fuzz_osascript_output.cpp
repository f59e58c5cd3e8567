// What an osascript run prints. As error output, parseErrorOutput reads a number and a source range (never a
// negative one) from its last line; as standard output, replyText makes the reply whose text the web session
// controller reduces to a domain.

#include "fuzz/FuzzSupport.h"
#include "platform/script/OsascriptLibrary.h"
#include "tracking/web/URLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const ScriptErrorInfo error = OsascriptLibrary::parseErrorOutput(QString::fromUtf8(bytes));
    if (error.errorRange)
        FUZZ_CHECK(error.errorRange->location >= 0 && error.errorRange->length >= 0);

    const std::optional<QString> reply = OsascriptLibrary::replyText(bytes);
    FUZZ_CHECK(reply.has_value() == !(bytes.isEmpty() || bytes == "\n"));
    if (reply) {
        static const URLParser parser;
        const std::optional<QString> domain = parser.domain(*reply);
        if (domain)
            FUZZ_CHECK(!domain->isEmpty() && *domain == domain->toLower());
    }
    return 0;
}
