#include "sync/DecodeJsonObject.h"
#include "sync/DecodingError.h"
#include "sync/activity/ApiActivityUploadResponseData.h"
#include "sync/approvedlist/ApprovedList.h"
#include "sync/approvedlist/CachedApprovedList.h"
#include "sync/auth/AuthToken.h"
#include "sync/unlisted/UnlistedTimeReporterState.h"

#include <QTest>

#include <functional>

using namespace tarnwell;

namespace {

using Decode = std::function<void(QByteArrayView)>;

// A reader of JSON from outside, with a document it accepts. The document holds "$text" where a string it reads
// goes, "$ignored" as the value of a key it skips and, where it reads a number, "$number" there.
struct Decoder {
    const char* name;
    Decode decode;
    QByteArray document;
    // A document that differs from an accepted one only by a value of the wrong type.
    QByteArray wrongType;
};

const Decoder decoders[] = {
    {"category list", [](QByteArrayView json) { (void)ApprovedList::decode(json); },
     R"({"sites": {"a379a6f6eeafb9a5": {"category": $text, "sensitive": $number}}, "apps": {}, "v": $ignored})",
     R"({"sites": {"a379a6f6eeafb9a5": {}}, "apps": []})"},
    {"category list cache", [](QByteArrayView json) { (void)CachedApprovedList::decode(json); },
     R"({"etag": $text, "body": "e30=", "v": $ignored})", R"({"etag": ["e1"], "body": "e30="})"},
    {"unlisted-time state", [](QByteArrayView json) { (void)UnlistedTimeReporterState::decode(json); },
     R"({"periodStart": $number, "sites": {"alpha.org": 60}, "apps": {}, "v": $ignored,
         "pending": [{"appOrDomain": "domain", "name": $text, "seconds": 600, "failures": 0}]})",
     R"({"periodStart": "1", "sites": {}, "apps": {}, "pending": []})"},
    {"activity reply", [](QByteArrayView json) { (void)ApiActivityUploadResponseData::decode(json); },
     R"({"total_time": $number, "messages": [{"message": $text}], "v": $ignored})", R"({"total_time": "60"})"},
    {"token reply", [](QByteArrayView json) { (void)AuthToken::decode(json); },
     R"({"access_token": $text, "created_at": $number, "expires_in": 7200, "v": $ignored})",
     R"({"access_token": "a", "created_at": 1, "expires_in": true})"},
};

// The decoder's document with its placeholders filled; a placeholder left out takes a value the decoder accepts.
QByteArray filled(const Decoder& decoder, QByteArray number, QByteArray ignored, QByteArray text) {
    return QByteArray(decoder.document)
        .replace("$number", number.isEmpty() ? "1" : number)
        .replace("$ignored", ignored.isEmpty() ? "0" : ignored)
        .replace("$text", text.isEmpty() ? R"("a")" : text);
}

// Nested arrays that, as the value of a top-level key, make the document `depth` deep.
QByteArray nestedTo(int depth) {
    return QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']');
}

} // namespace

Q_DECLARE_METATYPE(Decode)

// Whatever arrives from the service or from disk, each decoder either decodes it or fails with DecodingError,
// which its caller turns into the failure it owes: nothing else may leave a decoder.
class TestHostileJson : public QObject {
    Q_OBJECT

private slots:
    void decoderFailsOnlyWithDecodingError_data() {
        QTest::addColumn<Decode>("decode");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");

        for (const Decoder& d : decoders) {
            const QByteArray accepted = filled(d, {}, {}, {});
            QTest::addRow("%s: accepted", d.name) << d.decode << accepted << true;
            QTest::addRow("%s: syntax error", d.name) << d.decode << accepted.chopped(1) << false;
            QTest::addRow("%s: wrong type", d.name) << d.decode << d.wrongType << false;
            if (d.document.contains("$number")) {
                QTest::addRow("%s: 1e400 in a number", d.name) << d.decode << filled(d, "1e400", {}, {}) << false;
                QTest::addRow("%s: -1e400 in a number", d.name) << d.decode << filled(d, "-1e400", {}, {}) << false;
            }
            QTest::addRow("%s: 1e400 in an ignored key", d.name) << d.decode << filled(d, {}, "1e400", {}) << false;
            QTest::addRow("%s: ill-formed UTF-8", d.name) << d.decode << filled(d, {}, {}, "\"\xff\xfe\"") << false;
            QTest::addRow("%s: unpaired surrogate", d.name) << d.decode << filled(d, {}, {}, R"("\ud800")") << false;
            QTest::addRow("%s: nested to the limit", d.name)
                << d.decode << filled(d, {}, nestedTo(maximumJsonNesting), {}) << true;
            QTest::addRow("%s: nested beyond the limit", d.name)
                << d.decode << filled(d, {}, nestedTo(maximumJsonNesting + 1), {}) << false;
        }
    }
    void decoderFailsOnlyWithDecodingError() {
        QFETCH(Decode, decode);
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);

        bool refused = false;
        try {
            decode(json);
        } catch (const DecodingError&) {
            refused = true;
        } catch (const std::exception& error) {
            QFAIL(qPrintable(QStringLiteral("left with another exception: ") + QString::fromUtf8(error.what())));
        }
        QCOMPARE(refused, !accepted);
    }

    // Brackets and quotes inside strings are text, not structure.
    void nestingDepth_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("depth");

        QTest::newRow("flat") << QByteArray(R"({"a": 1})") << 1;
        QTest::newRow("arrays in an object") << QByteArray(R"({"a": [[1], [2]], "b": {}})") << 3;
        // Not raw strings: moc loses track of the class on a backslash or an unbalanced brace inside one.
        QTest::newRow("brackets in a string") << QByteArray("{\"a\": \"[[{{\"}") << 1;
        QTest::newRow("escaped quote before brackets") << QByteArray("{\"a\": \"\\\"[[\", \"b\": [1]}") << 2;
        QTest::newRow("escaped backslash ends the string") << QByteArray("{\"a\": \"\\\\\", \"b\": [[1]]}") << 3;
    }
    void nestingDepth() {
        QFETCH(QByteArray, json);
        QFETCH(int, depth);

        QCOMPARE(jsonNestingDepth(json, maximumJsonNesting), depth);
    }
};

QTEST_APPLESS_MAIN(TestHostileJson)
#include "tst_hostilejson.moc"
