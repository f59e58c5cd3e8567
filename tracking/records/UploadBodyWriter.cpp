#include "tracking/records/UploadBodyWriter.h"

namespace tarnwell {

namespace {

template <typename Question>
bool answerOnce(QHash<QString, std::optional<bool>>& answers, const QString& name, Question ask) {
    std::optional<bool>& answer = answers[name]; // one look-up for a name asked before and for a new one
    if (!answer)
        answer = ask(name);
    return *answer;
}

} // namespace

UploadBodyWriter::UploadBodyWriter(EncodingContext context, QDateTime encodingTime, qsizetype recordCount)
    : context_(std::move(context)), encodingTime_(std::move(encodingTime)), dates_(DataFormatter::timeZone(context_)),
      json_(256 + 200 * recordCount) {
    allowedSites_.reserve(recordCount);
}

bool UploadBodyWriter::allowsSite(const QString& domain) {
    return answerOnce(allowedSites_, domain, [this](const QString& name) { return context_.allowsSite(name); });
}

bool UploadBodyWriter::allowsApp(const QString& bundleIdentifier) {
    return answerOnce(allowedApps_, bundleIdentifier, [this](const QString& name) { return context_.allowsApp(name); });
}

void UploadBodyWriter::id(const QUuid& id) {
    // QUuid::toByteArray()'s layout, without its allocation: 8-4-4-4-12 lower-case hexadecimal digits.
    static constexpr char hexDigits[] = "0123456789abcdef";
    char text[36];
    char* at = text;
    const auto put = [&at](unsigned long long value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *at++ = hexDigits[(value >> shift) & 0xf];
    };
    put(id.data1, 8);
    *at++ = '-';
    put(id.data2, 4);
    *at++ = '-';
    put(id.data3, 4);
    *at++ = '-';
    put(id.data4[0], 2);
    put(id.data4[1], 2);
    *at++ = '-';
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
    json_.plainString(std::string_view(text, sizeof text));
}

void UploadBodyWriter::date(const QDateTime& date) {
    const DataFormatter::DateFormatter::Text text = dates_.text(date);
    json_.plainString(std::string_view(text.data(), text.size()));
}

} // namespace tarnwell
