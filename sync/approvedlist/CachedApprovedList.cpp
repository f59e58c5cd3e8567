#include "sync/approvedlist/CachedApprovedList.h"

#include "sync/DecodingError.h"
#include "sync/DecodeJsonObject.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace tarnwell {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), std::size_t(bytes.size())};
}

QString text(const Json& string) {
    const auto& bytes = string.get_ref<const Json::string_t&>();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Qt's strict mode still lets the padding go missing; encode() always writes it, so a body without it was not
// written by us.
QByteArray decodeBody(const Json& body) {
    const auto& base64 = body.get_ref<const Json::string_t&>();
    if (base64.size() % 4 != 0)
        throw DecodingError("Cached approved list body is not padded base64");
    const QByteArray encoded = QByteArray::fromRawData(base64.data(), qsizetype(base64.size()));
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw DecodingError("Cached approved list body is not valid base64");
    return std::move(*decoded);
}

} // namespace

QByteArray CachedApprovedList::encode() const {
    Json envelope = Json::object();
    if (etag)
        envelope["etag"] = utf8(*etag);
    const QByteArray base64 = body.toBase64();
    envelope["body"] = std::string(base64.constData(), std::size_t(base64.size()));
    const std::string json = envelope.dump();
    return QByteArray(json.data(), qsizetype(json.size()));
}

CachedApprovedList CachedApprovedList::decode(QByteArrayView json) {
    return decodeJsonObject<Json>(json, "Cached approved list", [](const Json& envelope) {
        CachedApprovedList cached;
        const auto body = envelope.find("body");
        if (body == envelope.end())
            throw DecodingError("Cached approved list has no \"body\" key");
        if (!body->is_string())
            throw DecodingError(std::string("Cached approved list \"body\" is not a string but ") + body->type_name());
        cached.body = decodeBody(*body);

        if (const auto etag = envelope.find("etag"); etag != envelope.end() && !etag->is_null()) {
            if (!etag->is_string())
                throw DecodingError(std::string("Cached approved list \"etag\" is not a string but ") +
                                    etag->type_name());
            cached.etag = text(*etag);
        }
        return cached;
    });
}

} // namespace tarnwell
