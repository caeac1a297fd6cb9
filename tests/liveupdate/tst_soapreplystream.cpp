/*
 * Checks a streaming reader of SOAP replies, which passes the base64 text of the result element to
 * a sink as decoded bytes while it arrives and keeps the markup around it. Each reply is fed in
 * several piece sizes, both with no known frame and with one learned from an earlier reply. Each
 * outcome is compared with a reader of whole documents. Rows cover accepted payloads, encodings
 * and character references, refused content, reuse of a known frame, the bound on markup, and
 * non-SOAP pages left for the caller.
 */
#include "TestSupport.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapReplyStream.h"
#include "platform/VelmarError.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

namespace {

// The namespace the response element must carry; `reply` declares the same one, so rows that use
// another namespace are not taken as the result.
const QString Ns = QStringLiteral("http://tempuri.org/");

// Wraps `result` in a get_streamResponse element in `Ns`, inside the envelope the test support
// builds.
QByteArray reply(const QByteArray &result)
{
    return TestSupport::soapEnvelope("<get_streamResponse xmlns=\"http://tempuri.org/\">" + result
                                     + "</get_streamResponse>");
}

// `document` as a service that writes UTF-16 or UTF-32 sends it, with or without a byte order
// mark.
QByteArray encoded(const QByteArray &document, QStringConverter::Encoding encoding, bool mark)
{
    // With WriteBom the encoder puts a byte order mark before the first character; Default writes
    // none, so the reader must go by the declaration alone.
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                          : QStringConverter::Flag::Default);
    // Every double-quoted "utf-8" in the text becomes "utf-16" before encoding, so the declared
    // encoding is no longer UTF-8.
    return encoder(QString::fromUtf8(document).replace(u"\"utf-8\""_qs, u"\"utf-16\""_qs));
}

// The payload as the whole document says, read into a tree.
QByteArray wholeDocumentPayload(const QByteArray &bytes)
{
    // Parses the whole reply at once, giving an answer that does not depend on how the bytes were
    // split.
    const XmlElement document = parseXmlDocument(bytes, QStringLiteral("The reply"));
    const XmlElement &response =
        SoapEnvelope::responseElement(document, Ns, QStringLiteral("get_stream"));
    const XmlElement *result = response.child(u"get_streamResult");
    // An absent result element gives an empty payload, as the streaming reader's sink does.
    return result ? readBase64(*result) : QByteArray();
}

// Everything one streamed read produced; `failure` stays empty unless the reader threw or its byte
// count disagreed with the sink.
struct Outcome
{
    QByteArray payload;
    QByteArray envelope;
    QString failure;
    // Empty when the reader handed back no tree.
    std::optional<XmlElement> document;
};

using KnownFrame = SoapReplyStream::KnownFrame;

// Feeds `bytes` in pieces of `piece` bytes, as the network might deliver them, to a reader
// that knows `known`.
Outcome stream(const QByteArray &bytes, qsizetype piece,
               std::shared_ptr<KnownFrame> known = nullptr)
{
    // The sink lambda appends each decoded chunk, so `payload` is the concatenation of all chunks
    // in order.
    Outcome outcome;
    SoapReplyStream reader(
        Ns, QStringLiteral("get_stream"), QStringLiteral("get_streamResult"),
        [&outcome](QByteArrayView b) { outcome.payload.append(b); }, std::move(known));
    // Any VelmarError thrown by feed or finish ends the read; its message becomes the failure and
    // later steps are skipped.
    try {
        // The last piece is shortened to what is left: 10 bytes in pieces of 7 feed 7 then 3.
        // Empty input feeds nothing, and only finish runs.
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reader.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        // finish comes after the last feed, and takeDocument after finish.
        outcome.envelope = reader.finish();
        outcome.document = reader.takeDocument();
        // The count the reader reports must match the bytes the sink actually got.
        if (reader.payloadBytes() != outcome.payload.size())
            outcome.failure = QStringLiteral("payloadBytes() disagrees with the sink");
    } catch (const VelmarError &error) {
        outcome.failure = error.message();
    }
    return outcome;
}

// The frames a reader may start with: none, and that of a plain reply read before.
QList<std::shared_ptr<KnownFrame>> frames()
{
    // Reading a plain reply into an empty frame fills it; a piece of 1 << 20 bytes feeds the reply
    // in one go.
    auto known = std::make_shared<KnownFrame>();
    stream(reply("<get_streamResult>QUJD</get_streamResult>"), 1 << 20, known);
    Q_ASSERT(known->document);
    // Each test runs once with no frame and once with the frame learned here.
    return {nullptr, known};
}

} // namespace

class tst_SoapReplyStream : public QObject
{
    Q_OBJECT

private slots:
    void payloadGoesToTheSink_data();
    void payloadGoesToTheSink();
    void refusesWhatIsNotAPlainPayload_data();
    void refusesWhatIsNotAPlainPayload();
    void knownFrameIsNotReadAgain();
    void envelopeIsBounded();
    void errorPagesAreKeptForTheCaller();
};

void tst_SoapReplyStream::payloadGoesToTheSink_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("payload");

    // 70000 bytes, filled as 17500 32-bit words so no byte is left uninitialised; seed 5 keeps the
    // data the same on every run.
    QByteArray random(70000, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);

    QTest::newRow("plain") << reply("<get_streamResult>" + random.toBase64()
                                    + "</get_streamResult>")
                           << random;
    QTest::newRow("line-wrapped") << reply(
        "<get_streamResult>\r\n" + random.toBase64(QByteArray::Base64Encoding).insert(76, "\r\n")
        + "\r\n</get_streamResult>")
                                  << random;
    QTest::newRow("prefixed-elements")
        << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                      "<t:get_streamResponse xmlns:t=\"http://tempuri.org/\"><t:get_streamResult>"
                      "QUJD</t:get_streamResult></t:get_streamResponse></s:Body></s:Envelope>")
        << QByteArray("ABC");
    // A '>' inside an attribute value must not end the start tag early.
    QTest::newRow("attribute-with-angle-bracket")
        << reply("<get_streamResult note=\"a>b\">QUJD</get_streamResult>") << QByteArray("ABC");
    QTest::newRow("empty-element") << reply("<get_streamResult />") << QByteArray();
    QTest::newRow("empty-pair") << reply("<get_streamResult></get_streamResult>") << QByteArray();
    QTest::newRow("nil") << reply("<get_streamResult xsi:nil=\"true\"/>") << QByteArray();
    QTest::newRow("absent") << reply("") << QByteArray();
    // Only a result element directly inside the response counts; one nested deeper is ordinary
    // markup and yields no payload.
    QTest::newRow("same-name-elsewhere-is-markup")
        << reply("<other><get_streamResult>QUJD</get_streamResult></other>") << QByteArray();
    QTest::newRow("after-a-sibling")
        << reply("<note>x</note><get_streamResult>QUJD</get_streamResult>") << QByteArray("ABC");
    QTest::newRow("in-another-namespace-is-markup")
        << reply("<get_streamResult xmlns=\"urn:other\">QUJD</get_streamResult>") << QByteArray();
    QTest::newRow("header-before-body")
        << QByteArray("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                      "<soap:Header><x>&lt;</x></soap:Header><soap:Body>"
                      "<get_streamResponse xmlns=\"http://tempuri.org/\"><get_streamResult>QUJD"
                      "</get_streamResult></get_streamResponse></soap:Body></soap:Envelope>")
        << QByteArray("ABC");
    // Character references stand for their characters, as anywhere in XML.
    QTest::newRow("references-for-line-breaks")
        << reply("<get_streamResult>QUJD&#13;&#10;REVG&#13;&#10;</get_streamResult>")
        << QByteArray("ABCDEF");
    QTest::newRow("hexadecimal-references")
        << reply("<get_streamResult>QUJD&#xD;&#xa;REVG</get_streamResult>") << QByteArray("ABCDEF");
    // Leading zeros in a reference do not change the character it stands for.
    QTest::newRow("references-for-letters")
        << reply("<get_streamResult>&#x51;U&#74;D&#x0000000000052;EVG</get_streamResult>")
        << QByteArray("ABCDEF");
    const QByteArray plain =
        reply("<get_streamResult>" + random.toBase64() + "</get_streamResult>");
    QTest::newRow("utf-16-little-endian-with-mark")
        << encoded(plain, QStringConverter::Utf16LE, true) << random;
    QTest::newRow("utf-16-big-endian-with-mark")
        << encoded(plain, QStringConverter::Utf16BE, true) << random;
    QTest::newRow("utf-16-declared-without-mark")
        << encoded(plain, QStringConverter::Utf16LE, false) << random;
    QTest::newRow("utf-32-with-mark") << encoded(plain, QStringConverter::Utf32BE, true) << random;
}

void tst_SoapReplyStream::payloadGoesToTheSink()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, payload);
    for (const std::shared_ptr<KnownFrame> &known : frames()) {
        // Pieces of 1, 7 and 4096 bytes and the whole reply split tags, references and multi-byte
        // characters at different points.
        for (qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096), bytes.size()}) {
            const Outcome outcome = stream(bytes, piece, known);
            QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
            QCOMPARE(outcome.payload, payload);
            // What is left parses as a reply whose result element is empty or absent, and so
            // does the tree read as it came, whether known before or not.
            for (const XmlElement &document :
                 {parseXmlDocument(outcome.envelope, QStringLiteral("The reply")),
                  outcome.document.value_or(XmlElement())}) {
                // A default XmlElement has an empty name, which marks that no tree was handed
                // back.
                if (document.name.isEmpty())
                    continue; // no tree read as it came
                const XmlElement &response =
                    SoapEnvelope::responseElement(document, Ns, QStringLiteral("get_stream"));
                const XmlElement *result = response.child(u"get_streamResult");
                QVERIFY(!result || result->text.isEmpty());
            }
            // The payload is not kept in the envelope: for the 70000-byte rows the base64 text is
            // 93336 characters, far above this bound.
            QVERIFY(outcome.envelope.size() < 1000);
        }
    }
    // The reader of whole documents says the same.
    QCOMPARE(wholeDocumentPayload(bytes), payload);
}

void tst_SoapReplyStream::refusesWhatIsNotAPlainPayload_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // Each row is refused whatever the frame and whatever the piece size, with a message
    // containing the given words.
    QTest::newRow("invalid-character")
        << reply("<get_streamResult>QU$D</get_streamResult>") << u"outside the base64 alphabet"_qs;
    QTest::newRow("entity-in-payload") << reply("<get_streamResult>QU&amp;D</get_streamResult>")
                                       << u"outside the base64 alphabet"_qs;
    QTest::newRow("reference-to-another-character")
        << reply("<get_streamResult>QU&#xE9;D</get_streamResult>")
        << u"outside the base64 alphabet"_qs;
    QTest::newRow("reference-past-the-last-character")
        << reply("<get_streamResult>QU&#x110041;D</get_streamResult>")
        << u"outside the base64 alphabet"_qs;
    QTest::newRow("reference-with-capital-x")
        << reply("<get_streamResult>QU&#X4A;D</get_streamResult>")
        << u"outside the base64 alphabet"_qs;
    QTest::newRow("reference-without-digits")
        << reply("<get_streamResult>QU&#;JD</get_streamResult>")
        << u"outside the base64 alphabet"_qs;
    QTest::newRow("reference-without-end") << reply("<get_streamResult>QUJ&#68</get_streamResult>")
                                           << u"outside the base64 alphabet"_qs;
    const QByteArray utf16 = encoded(reply("<get_streamResult>QUJD</get_streamResult>"),
                                     QStringConverter::Utf16LE, true);
    // One trailing byte leaves an odd length, which cuts the last UTF-16 code unit in half.
    QTest::newRow("utf-16-cut-inside-a-character") << utf16 + 'x' << u"is not valid UTF-16"_qs;
    QTest::newRow("utf-16-lone-surrogate")
        << QByteArray(utf16).insert(utf16.indexOf("Q\0U\0"), "\x00\xD8", 2)
        << u"is not valid UTF-16"_qs;
    // Five base64 characters leave one group of four unfinished.
    QTest::newRow("cut-group") << reply("<get_streamResult>QUJDQ</get_streamResult>")
                               << u"inside a group"_qs;
    QTest::newRow("child-element") << reply("<get_streamResult><b>QUJD</b></get_streamResult>")
                                   << u"holds more than base64 text"_qs;
    QTest::newRow("comment-then-text")
        << reply("<get_streamResult>QUJD<!-- x -->QUJD</get_streamResult>")
        << u"holds more than base64 text"_qs;
    QTest::newRow("cdata") << reply("<get_streamResult><![CDATA[QUJD]]></get_streamResult>")
                           << u"holds more than base64 text"_qs;
    QTest::newRow("two-results") << reply(
        "<get_streamResult>QUJD</get_streamResult><get_streamResult>QUJD</get_streamResult>")
                                 << u"more than one get_streamResult"_qs;
    // Cut to 600 bytes, the reply stops in the middle of the base64 text, with no end tag.
    QTest::newRow("ends-inside-payload")
        << reply("<get_streamResult>" + QByteArray(1000, 'Q')).left(600) << u"ended before"_qs;
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE x [<!ENTITY a \"b\">]>") + reply("")
                             << u"document type declaration"_qs;
}

void tst_SoapReplyStream::refusesWhatIsNotAPlainPayload()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    for (const std::shared_ptr<KnownFrame> &known : frames()) {
        // Single bytes and the whole reply are enough here; a refusal depends on content, not on
        // where pieces break.
        for (qsizetype piece : {qsizetype(1), bytes.size()}) {
            const Outcome outcome = stream(bytes, piece, known);
            QVERIFY2(outcome.failure.contains(message), qPrintable(outcome.failure));
        }
    }
}

void tst_SoapReplyStream::knownFrameIsNotReadAgain()
{
    auto known = frames().last();
    // A frame read again would be rebuilt from the bytes and lose this name, so a name that
    // survives shows the frame was reused.
    known->document->name = u"Marked"_qs; // what a reader that reads it again would not see
    // The same markup around another payload: taken as known, in whatever pieces it comes.
    for (qsizetype piece : {qsizetype(1), qsizetype(5), qsizetype(1000)}) {
        const Outcome same =
            stream(reply("<get_streamResult>QUJDREVG</get_streamResult>"), piece, known);
        QVERIFY2(same.failure.isEmpty(), qPrintable(same.failure));
        QCOMPARE(same.payload, QByteArray("ABCDEF"));
        QCOMPARE(same.document->name, u"Marked"_qs);
    }
    // Other markup is read, and becomes the frame known.
    const QByteArray other =
        TestSupport::soapEnvelope("<get_streamResponse xmlns=\"http://tempuri.org/\"><note/>"
                                  "<get_streamResult>QUJD</get_streamResult></get_streamResponse>");
    // Pieces of 3 bytes, so the differing markup is met partway through the stream.
    const Outcome read = stream(other, 3, known);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.document->name, u"Envelope"_qs);
    // The frame's `before` now holds the new markup up to and including the result start tag.
    QVERIFY(known->before.endsWith("<note/><get_streamResult>"));
    QCOMPARE(known->document->name, u"Envelope"_qs);

    // After an empty result element what follows is markup, not payload: no frame to take.
    const QByteArray empty = reply("<get_streamResult/>QUJD");
    auto fresh = std::make_shared<KnownFrame>();
    const Outcome first = stream(empty, 1000, fresh);
    // A second run with the same frame must give the same outcome as the first, and the frame
    // stays empty.
    const Outcome again = stream(empty, 1000, fresh);
    QCOMPARE(again.failure, first.failure);
    QCOMPARE(again.payload, first.payload);
    QVERIFY(!fresh->document);
}

void tst_SoapReplyStream::envelopeIsBounded()
{
    // A reply may carry any payload, but not endless markup around it.
    const QByteArray filler = "<soap:Header>" + QByteArray(SoapReplyStream::MaxEnvelopeSize, 'x');
    const Outcome outcome =
        stream(reply("").insert(reply("").indexOf("<soap:Body>"), filler), 65536);
    QVERIFY2(outcome.failure.contains(u"besides its payload"_qs), qPrintable(outcome.failure));
}

void tst_SoapReplyStream::errorPagesAreKeptForTheCaller()
{
    // An HTML error page is not judged while it arrives: the caller knows the HTTP status.
    const QByteArray page = "<html><body><p>Service Unavailable</body></html>";
    const Outcome outcome = stream(page, 5);
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
    QCOMPARE(outcome.envelope, page);
}

// Runs the test without creating an application object.
QTEST_APPLESS_MAIN(tst_SoapReplyStream)
#include "tst_soapreplystream.moc"
