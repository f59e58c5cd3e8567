/*
 * Checks URLParser's domain(), which turns a URL into the host a web session is kept under, or
 * into nothing. Hosts come back lowercased in ASCII-compatible form, with the user, the port and
 * one leading www label removed. URLs that have no host or fail to parse give no domain. A second
 * table checks that the documents host is narrowed to a subdomain picked from the first path
 * segment, after an optional account prefix.
 */
#include "tracking/web/URLParser.h"

#include <QTest>

using namespace tarnwell;

class URLParserTest : public QObject {
    Q_OBJECT

    void addRow(const char* name, const QString& url, const std::optional<QString>& domain) {
        // Both data functions add rows of this shape, matching the url and domain columns each of
        // them declares.
        QTest::newRow(name) << url << domain;
    }

private slots:
    void domain_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("domain");

        addRow("plain host", "https://example.com/path?q=1", "example.com");
        addRow("capitals and www", "HTTPS://WWW.Example.COM/Page", "example.com");
        // A whole leading www label, in any case, is removed once; the next three rows show that a
        // longer label or a later one is kept.
        addRow("two www labels lose only the first", "https://www.www.example.com/", "www.example.com");
        addRow("a letter before www", "https://awww.example.com/", "awww.example.com");
        addRow("a digit after www", "https://www1.example.com/", "www1.example.com");
        addRow("www later in the host", "https://mail.www.example.com/", "mail.www.example.com");
        // A host shorter than the www label is returned as it is.
        addRow("host shorter than the label", "http://ww/", "ww");
        addRow("port and user are not part of the host", "https://user@www.example.com:8443/", "example.com");
        addRow("browser page", "chrome://newtab/", "newtab");
        // A URL without a host gives nullopt rather than an empty string.
        addRow("blank page has no host", "about:blank", std::nullopt);
        addRow("file has no host", "file:///home/user/page.html", std::nullopt);
        addRow("text that is not a url", "not a url", std::nullopt);
        addRow("empty text", "", std::nullopt);
        // The space inside the host makes the URL fail to parse.
        addRow("unparsable url", "http://exa mple.com/", std::nullopt);
        // Without its "www." label nothing of the host is left: no domain to keep a web session for.
        addRow("host that is only the www label", "http://www./", std::nullopt);
        addRow("www label alone in capitals", "HTTPS://WWW./path", std::nullopt);
        // International names keep their ASCII-compatible form, the form browsers report and lists are keyed on.
        addRow("international host written in ASCII", "https://xn--bcher-kva.de/", "xn--bcher-kva.de");
        addRow("international host under a generic top-level domain", "https://www.XN--80AK6AA92E.com/",
               "xn--80ak6aa92e.com");
        addRow("international top-level domain", "https://xn--e1afmkfd.xn--p1ai/", "xn--e1afmkfd.xn--p1ai");
        // A Unicode host is lowercased and converted to the same ASCII-compatible form as the row
        // written in ASCII.
        addRow("international host written in Unicode", "https://www.BÜCHER.de/", "xn--bcher-kva.de");
    }
    void domain() {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, domain);
        QCOMPARE(URLParser().domain(url), domain);
    }

    void officeSuiteDocuments_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("domain");

        addRow("document", "https://docs.google.com/document/d/abc/edit", "docs.google.com");
        // On the documents host the first path segment picks the subdomain, so spreadsheets maps
        // to sheets and presentation to slides.
        addRow("spreadsheet", "https://docs.google.com/spreadsheets/d/abc/edit", "sheets.google.com");
        // A leading u/<number> account prefix is skipped before the kind is read.
        addRow("account prefix, presentation", "https://docs.google.com/u/1/presentation/d/abc", "slides.google.com");
        addRow("forms", "https://docs.google.com/forms/d/e/abc/viewform", "forms.google.com");
        addRow("drawings", "https://docs.google.com/drawings/d/abc", "drawings.google.com");
        addRow("videos", "https://docs.google.com/videos/d/abc", "vids.google.com");
        addRow("capitals and www", "https://WWW.Docs.Google.com/Spreadsheets/d/ABC", "sheets.google.com");
        addRow("only the account prefix", "https://docs.google.com/u/0/", "docs.google.com");
        addRow("only u", "https://docs.google.com/u", "docs.google.com");
        addRow("no path", "https://docs.google.com", "docs.google.com");
        addRow("unknown kind", "https://docs.google.com/unknown/spreadsheets", "docs.google.com");
        addRow("kind further down is not looked at", "https://docs.google.com/a/b/spreadsheets", "docs.google.com");
        // The mapping applies only to the documents host.
        addRow("same path on another host", "https://drive.google.com/spreadsheets/d/abc", "drive.google.com");
    }
    // Reuses domain()'s body; QFETCH reads the current row of whichever data function belongs to
    // the running test.
    void officeSuiteDocuments() { domain(); }
};

QTEST_GUILESS_MAIN(URLParserTest)
#include "tst_urlparser.moc"
