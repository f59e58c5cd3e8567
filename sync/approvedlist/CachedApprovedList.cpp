#include "sync/approvedlist/CachedApprovedList.h"

#include "sync/DecodingError.h"
#include "sync/approvedlist/JsonObjectEvents.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwell {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), std::size_t(bytes.size())};
}

// Base64 as encode() writes it (padded, unwrapped, the bits past the last byte zero) decoded in one pass; nothing
// for any other text. Qt's decoder takes several times as long, and the cache file is almost all base64.
std::optional<QByteArray> decodeCanonicalBase64(std::string_view text) {
    static constexpr auto values = [] {
        std::array<std::int8_t, 256> values{};
        values.fill(-1);
        constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            values[static_cast<unsigned char>(alphabet[i])] = std::int8_t(i);
        return values;
    }();
    const auto value = [&](std::size_t i) { return std::int32_t(values[static_cast<unsigned char>(text[i])]); };

    if (text.size() % 4 != 0)
        return std::nullopt;
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    const std::size_t whole = padding == 0 ? text.size() : text.size() - 4;
    QByteArray bytes(qsizetype(text.size() / 4 * 3 - padding), Qt::Uninitialized);
    char* out = bytes.data();
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::int32_t a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const std::uint32_t group = std::uint32_t(a << 18 | b << 12 | c << 6 | d);
        *out++ = char(group >> 16);
        *out++ = char(group >> 8);
        *out++ = char(group);
    }
    if (padding > 0) {
        const std::int32_t a = value(whole), b = value(whole + 1), c = padding == 1 ? value(whole + 2) : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const std::uint32_t group = std::uint32_t(a << 18 | b << 12 | c << 6);
        if ((group & (padding == 1 ? 0xffu : 0xffffu)) != 0)
            return std::nullopt;
        *out++ = char(group >> 16);
        if (padding == 1)
            *out++ = char(group >> 8);
    }
    return bytes;
}

// The bytes of a body; none when it is not base64. What the one-pass decoder leaves is judged by Qt's strict mode.
std::optional<QByteArray> bodyBytes(std::string_view base64) {
    if (auto bytes = decodeCanonicalBase64(base64))
        return bytes;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(base64.data(), qsizetype(base64.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// Qt's strict mode still lets the padding go missing; encode() always writes it, so a body without it was not
// written by us.
QByteArray decodeBody(std::string_view base64) {
    if (base64.size() % 4 != 0)
        throw DecodingError("Cached approved list body is not padded base64");
    auto bytes = bodyBytes(base64);
    if (!bytes)
        throw DecodingError("Cached approved list body is not valid base64");
    return std::move(*bytes);
}

// The envelope exactly as encode() writes it, read without the JSON parser: the parser's work on each character of
// the body costs about as much as decoding the list inside it. Nothing when the text has another form or its body
// does not decode, which then takes the general way, so that every refusal says what the general way says. Only text
// that parses to the same values is taken: an ASCII etag with no escapes but \" and \\, no white space, nothing
// after, and a body that decodes, so it holds nothing but base64 characters, which are their own JSON string.
std::optional<CachedApprovedList> decodeWrittenForm(QByteArrayView json) {
    constexpr std::string_view etagStart = R"({"etag":")";
    constexpr std::string_view bodyStart = R"({"body":")";
    constexpr std::string_view bodyAfterEtag = R"(","body":")";
    constexpr std::string_view end = R"("})";

    std::string_view rest(json.data(), std::size_t(json.size()));
    CachedApprovedList cached;
    if (rest.starts_with(etagStart)) {
        rest.remove_prefix(etagStart.size());
        QByteArray etag;
        std::size_t i = 0;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            const auto c = static_cast<unsigned char>(rest[i]);
            if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == '"' || rest[i + 1] == '\\'))
                etag.append(rest[++i]);
            else if (c >= 0x20 && c < 0x7f && c != '\\')
                etag.append(char(c));
            else
                return std::nullopt;
        }
        rest.remove_prefix(i);
        if (!rest.starts_with(bodyAfterEtag))
            return std::nullopt;
        rest.remove_prefix(bodyAfterEtag.size());
        cached.etag = QString::fromLatin1(etag);
    } else if (rest.starts_with(bodyStart)) {
        rest.remove_prefix(bodyStart.size());
    } else {
        return std::nullopt;
    }
    if (!rest.ends_with(end))
        return std::nullopt;
    rest.remove_suffix(end.size());
    if (rest.size() % 4 != 0)
        return std::nullopt;
    auto body = bodyBytes(rest);
    if (!body)
        return std::nullopt;
    cached.body = std::move(*body);
    return cached;
}

// Takes the envelope's parse events: only "body" and "etag" are kept, each as its last occurrence left it (JSON's
// last duplicate wins), and checked once the whole envelope parsed, body first.
class EnvelopeReader {
public:
    void key(const std::string& name) {
        member_ = name == "body" ? Member::Body : name == "etag" ? Member::Etag : Member::Ignored;
    }
    void scalar(JsonKind kind) { other(kind); }
    void boolean(bool) { other(JsonKind::Boolean); }
    void string(std::string& text) {
        if (member_ == Member::Body) {
            bodyKind_ = JsonKind::String;
            // Taken from the parser rather than copied: the body is most of the envelope.
            base64_ = std::move(text);
        } else if (member_ == Member::Etag) {
            etagKind_ = JsonKind::String;
            etag_ = QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
    }
    bool enter(JsonKind kind) {
        other(kind);
        return false;
    }
    void leave() {}

    CachedApprovedList finish() {
        if (!bodyKind_)
            throw DecodingError("Cached approved list has no \"body\" key");
        if (*bodyKind_ != JsonKind::String)
            throw DecodingError(std::string("Cached approved list \"body\" is not a string but ") +
                                jsonKindName(*bodyKind_));
        CachedApprovedList cached;
        cached.body = decodeBody(std::exchange(base64_, {}));
        if (etagKind_) {
            if (*etagKind_ != JsonKind::String)
                throw DecodingError(std::string("Cached approved list \"etag\" is not a string but ") +
                                    jsonKindName(*etagKind_));
            cached.etag = std::move(etag_);
        }
        return cached;
    }

private:
    enum class Member { Ignored, Body, Etag };

    void other(JsonKind kind) {
        if (member_ == Member::Body) {
            bodyKind_ = kind;
            base64_ = {};
        } else if (member_ == Member::Etag) {
            // A null "etag" is no entity tag, as a missing one.
            etagKind_ = kind == JsonKind::Null ? std::nullopt : std::optional(kind);
        }
    }

    Member member_ = Member::Ignored;
    std::optional<JsonKind> bodyKind_;
    std::string base64_;
    std::optional<JsonKind> etagKind_;
    QString etag_;
};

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
    if (auto cached = decodeWrittenForm(json))
        return std::move(*cached);
    EnvelopeReader reader;
    return readJsonObjectEvents(json, "Cached approved list", reader);
}

} // namespace tarnwell
