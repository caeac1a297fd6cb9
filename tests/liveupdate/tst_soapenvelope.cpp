/*
 * Tests the SOAP 1.1 layer of the live-update client: request envelopes and SOAP actions, the
 * result classes written and read back through LiveUpdateXml, and the errors raised for faults and
 * malformed replies. A reply is read in one of two ways: parsed whole into an XmlElement tree by
 * parseXmlDocument and then located with SoapEnvelope::responseElement, or fed in slices to
 * ListingReply. One test checks that these two paths agree on every listing reply. Errors are
 * caught as VelmarError, and faults as ServiceFault, and are matched by the text of their message,
 * mostly through failureOf. RequestTemplate is checked against SoapEnvelope::request, whose bytes
 * it must reproduce exactly whenever it agrees to fill.
 */
#include "TestSupport.h"
#include "liveupdate/ListingReply.h"
#include "liveupdate/ServiceFault.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <QTest>
#include <QTimeZone>

using namespace TestSupport;

namespace {

// Every request and reply in these tests uses this service namespace. responseElement checks the
// response element against it, and writeResult passes it to the response writer.
const QString Ns = QStringLiteral("http://tempuri.org/");

// The result element of a reply to `operation`, read back as the client reads it.
template <typename T> T readResult(const QByteArray &reply, const QString &operation)
{
    // The name given to parseXmlDocument is how the document is called in its error messages, as
    // the empty row of unexpectedDocumentsAreRefused shows with "The reply is empty".
    const XmlElement document = parseXmlDocument(reply, QStringLiteral("The reply"));
    // responseElement throws on a fault or on a body element other than the operation's response
    // in Ns, so the result lookup below is only reached for a matching reply.
    const XmlElement &response = SoapEnvelope::responseElement(document, Ns, operation);
    const XmlElement *result = response.child(QString(operation + QStringLiteral("Result")));
    // A missing result element yields a default T rather than an error, so a test expecting values
    // must find them in the reply itself.
    return result ? LiveUpdateXml::fromXml<T>(*result) : T();
}

// The listing of a reply, read as the client reads one into a tree first; or why it cannot be.
std::pair<dir_info, QString> treeListing(const QByteArray &reply)
{
    // Everything from parsing to conversion sits inside the try. A malformed document, a fault or
    // an invalid value therefore all become the message half of the pair, next to an empty
    // dir_info.
    try {
        const XmlElement document = parseXmlDocument(reply, QStringLiteral("The reply"));
        const XmlElement &response = SoapEnvelope::responseElement(document, Ns, u"op"_qs);
        const XmlElement *result = response.child(u"opResult");
        // A nil result and a missing result both give a default dir_info with no error; the
        // nil-result and no-result rows compare against this.
        return {result && !result->nil ? LiveUpdateXml::fromXml<dir_info>(*result) : dir_info(),
                QString()};
    } catch (const VelmarError &error) {
        return {dir_info(), error.message()};
    }
}

// The same read by ListingReply, in pieces of `piece` bytes.
std::pair<dir_info, QString> streamedListing(const QByteArray &reply, qsizetype piece)
{
    try {
        ListingReply reader(Ns, u"op"_qs);
        for (qsizetype at = 0; at < reply.size(); at += piece)
            reader.feed(QByteArrayView(reply).sliced(at, std::min(piece, reply.size() - at)));
        QString failure;
        // finish yields no document and fills failure when the reply could not be read as a whole
        // document; that text is returned just as a thrown message would be.
        const std::optional<XmlElement> document = reader.finish(failure);
        if (!document)
            return {dir_info(), failure};
        // The returned element is not used. The call is made for its checks, so a fault or a wrong
        // response element gives an error here as it does in treeListing.
        SoapEnvelope::responseElement(*document, Ns, u"op"_qs);
        // The listing the reader collected while it was being fed is taken out after the envelope
        // has passed the checks.
        return {reader.takeListing(), QString()};
    } catch (const VelmarError &error) {
        return {dir_info(), error.message()};
    }
}

// Builds a reply the way the service would: the value inside an operation + "Result" element
// within the operation's response. readResult can read it back with the same operation name.
template <typename T> QByteArray writeResult(const T &value, const QString &operation)
{
    return SoapEnvelope::response(Ns, operation, [&](SoapWriter &writer) {
        writer.begin(operation + QStringLiteral("Result"));
        LiveUpdateXml::writeXml(writer, value);
        writer.end();
    });
}

} // namespace

// Each slot tests one rule of the envelope code; the _data slots supply rows that QTest runs the
// matching slot once for.
class tst_SoapEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void requestBody();
    void soapActionIsQuotedNamespacePlusOperation();
    void templateWritesWhatTheWriterWrites_data();
    void templateWritesWhatTheWriterWrites();
    void unsetFieldsAreNotWritten();
    void setEmptyFieldsAreWritten();
    void everyClassReadsBackWhatItWrites();
    void readsAnAsmxTree();
    void absentArraysReadAsEmpty();
    void nilElementsReadAsAbsent();
    void readsDotNetDateTimes();
    void invalidValuesAreRefused_data();
    void invalidValuesAreRefused();
    void faultsRaiseTheirText_data();
    void faultsRaiseTheirText();
    void faultCodesSayWhetherTheyLast_data();
    void faultCodesSayWhetherTheyLast();
    void listingReadAsItArrivesIsTheTreesListing_data();
    void listingReadAsItArrivesIsTheTreesListing();
    void unexpectedDocumentsAreRefused_data();
    void unexpectedDocumentsAreRefused();
    void streamFrameEnclosesThePayload();
    void requestElementIsCheckedForTheNamespace();
};

void tst_SoapEnvelope::requestBody()
{
    const QByteArray body =
        SoapEnvelope::request(Ns, QStringLiteral("get_stream"), [](SoapWriter &w) {
            // The file name holds markup characters and a Cyrillic letter, so the expected body
            // checks both escaping and UTF-8 encoding.
            w.text(QStringLiteral("file_name"), QStringLiteral("Bin\\Velmar <&> \u0416.exe"));
            w.int64(QStringLiteral("offset"), 50000000);
            w.int64(QStringLiteral("count"), 50000000);
        });
    // The expected bytes hold an XML declaration, an envelope declaring the soap, xsi and xsd
    // prefixes, a body that makes the service namespace the default, and one child per written
    // field in the order written. The text ends with a newline after the envelope.
    QCOMPARE(body,
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                        "<soap:Body xmlns=\"http://tempuri.org/\"><get_stream>"
                        "<file_name>Bin\\Velmar &lt;&amp;&gt; \xd0\x96.exe</file_name>"
                        "<offset>50000000</offset><count>50000000</count>"
                        "</get_stream></soap:Body></soap:Envelope>\n"));
}

void tst_SoapEnvelope::soapActionIsQuotedNamespacePlusOperation()
{
    // The action is the namespace and the operation joined with nothing between them, inside
    // double quotes. The second case shows that no slash is added when the namespace does not end
    // in one.
    QCOMPARE(SoapEnvelope::soapAction(Ns, QStringLiteral("get_stream")),
             QByteArray("\"http://tempuri.org/get_stream\""));
    QCOMPARE(SoapEnvelope::soapAction(QStringLiteral("urn:velmar:"), QStringLiteral("send_email")),
             QByteArray("\"urn:velmar:send_email\""));
}

void tst_SoapEnvelope::unsetFieldsAreNotWritten()
{
    live_update_version_scripts script;
    // Only id is set, so every other field keeps its default or unset state.
    script.id = 3;
    const QByteArray body = writeResult(script, QStringLiteral("op"));
    // Numbers and the date are always written; texts and bytes only once set.
    QVERIFY(
        body.contains("<id>3</id><category>0</category><version_control>0</version_control>"
                      "<create_date>0001-01-01T00:00:00</create_date><deleterow>0</deleterow>"));
    // The element names are looked for without a closing bracket, so an empty pair of tags or a
    // self-closing form would also fail these checks.
    QVERIFY(!body.contains("<name"));
    QVERIFY(!body.contains("<pcname"));
    QVERIFY(!body.contains("<script"));
    const live_update_version_scripts back =
        readResult<live_update_version_scripts>(body, QStringLiteral("op"));
    // After reading back, the unwritten text and byte fields are unspecified, not merely empty.
    QVERIFY(!back.name_.isSpecified());
    QVERIFY(!back.script.isSpecified());
}

void tst_SoapEnvelope::setEmptyFieldsAreWritten()
{
    dir_info folder;
    // Assigning an empty text and an empty array marks both fields as specified even though they
    // hold nothing.
    folder.name_ = QString();
    folder.files = ArrayOfFile_information();
    const QByteArray body = writeResult(folder, QStringLiteral("op"));
    // An empty text is written as an opening and closing tag pair and an empty array as a
    // self-closing element, in field order. directories, never assigned, does not appear at all.
    QVERIFY2(body.contains("<opResult><name></name><files/></opResult>"), body);
    const dir_info back = readResult<dir_info>(body, QStringLiteral("op"));
    QVERIFY(back.name_.isSpecified());
    QVERIFY(back.files.isSpecified());
    // The field never assigned stays unspecified after the round trip, while the empty ones keep
    // their specified state.
    QVERIFY(!back.directories.isSpecified());
}

void tst_SoapEnvelope::everyClassReadsBackWhatItWrites()
{
    const QString op = QStringLiteral("op");
    // The literal begins with a NUL byte, so the explicit length of 6 is needed; without it the
    // QByteArray would stop at the first byte. It also holds a 0xff byte and markup characters.
    const QByteArray binary("\0\x01\xff<&>", 6);

    dir_info tree;
    tree.name_ = QStringLiteral("root");
    file_information file;
    file.file_name = QStringLiteral("Bin\\a.exe");
    // The length is above the 32-bit range, so the round trip only holds if it is carried as a
    // 64-bit value.
    file.length = 5000000000LL;
    dir_info sub;
    sub.name_ = QStringLiteral("Bin");
    // A default-constructed entry with nothing set sits in each array, so empty items must also
    // survive writing and reading.
    sub.files = ArrayOfFile_information{file, file_information()};
    tree.directories = ArrayOfDir_info{sub, dir_info()};
    // For each class, a value written as a result element and read back must compare equal to the
    // original, with nested arrays and unset fields included.
    QCOMPARE(readResult<dir_info>(writeResult(tree, op), op), tree);

    update_file_information update;
    update.file_ = binary;
    update.control_version = -7;
    update.file_name = QStringLiteral("\u0444\u0430\u0439\u043b");
    QCOMPARE(readResult<update_file_information>(writeResult(update, op), op), update);

    options_ex_data option;
    option.file_stream = binary;
    option.file_name = QByteArray("name");
    predefine_database_data data;
    // database_stream is set to an empty array, which must come back as specified and empty rather
    // than unset.
    data.database_stream = QByteArray();
    data.options_ex = ArrayOfOptions_ex_data{option, option};
    QCOMPARE(readResult<predefine_database_data>(writeResult(data, op), op), data);

    predefine_database_info info;
    info.database_name = binary;
    QCOMPARE(readResult<predefine_database_info>(writeResult(info, op), op), info);

    live_update_metadata metadata;
    // The int fields hold the extremes of their range.
    metadata.id = INT_MIN;
    metadata.script_type = INT_MAX;
    // XML parsers turn a literal CR LF in text into LF. This round trip therefore only holds if
    // the carriage return leaves the writer in a form the parser keeps.
    metadata.script_name = QStringLiteral("a\r\nb");
    metadata.script_metadata = binary;
    QCOMPARE(readResult<live_update_metadata>(writeResult(metadata, op), op), metadata);

    live_update_store_proc proc;
    proc.id = 1;
    proc.store_name = QStringLiteral("P");
    proc.store_source = binary;
    proc.store_empty_source = QByteArray();
    QCOMPARE(readResult<live_update_store_proc>(writeResult(proc, op), op), proc);

    live_update_patches_info patch;
    patch.file_name = QStringLiteral("f");
    patch.folder = QStringLiteral("d\\e");
    // The largest qint64 must come back unchanged.
    patch.version_control = LLONG_MAX;
    patch.file_type_id = 2;
    QCOMPARE(readResult<live_update_patches_info>(writeResult(patch, op), op), patch);

    live_update_version_scripts script;
    script.id = 1;
    script.category = 2;
    script.name_ = QStringLiteral("n");
    script.version_control = 3;
    // A leap day with milliseconds in UTC, so both the date and the millisecond part must survive
    // the round trip.
    script.create_date = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123), QTimeZone::utc());
    script.pcname = QStringLiteral("PC");
    script.script = binary;
    script.deleterow = 1;
    QCOMPARE(readResult<live_update_version_scripts>(writeResult(script, op), op), script);

    live_update_trigers trigger;
    trigger.id = 9;
    trigger.trigger_name = QStringLiteral("T");
    trigger.table_name = QStringLiteral("TAB");
    trigger.trigger_source = binary;
    QCOMPARE(readResult<live_update_trigers>(writeResult(trigger, op), op), trigger);
}

void tst_SoapEnvelope::readsAnAsmxTree()
{
    // The reply is written by hand in the shape an ASMX service returns. It has dir_info elements
    // nested in directories, file_information elements in files, and spaced self-closing
    // directories and files on the innermost folder.
    const QByteArray reply = soapEnvelope(
        "<get_install_files_informationResponse xmlns=\"http://tempuri.org/\">"
        "<get_install_files_informationResult><name>root</name>"
        "<directories><dir_info><name>Bin</name>"
        "<directories><dir_info><name>Empty</name><directories /><files /></dir_info></directories>"
        "<files><file_information><file_name>Bin\\a.exe</file_name><length>12</length>"
        "</file_information></files></dir_info></directories>"
        "<files><file_information><file_name>LOGIN.GDB</file_name><length>0</length>"
        "</file_information><file_information><file_name>b.ini</file_name><length>3</length>"
        "</file_information></files>"
        "</get_install_files_informationResult></get_install_files_informationResponse>");
    const dir_info root =
        readResult<dir_info>(reply, QStringLiteral("get_install_files_information"));
    QCOMPARE(*root.name_, u"root"_qs);
    // The root's files come in document order: LOGIN.GDB first, then b.ini with length 3.
    QCOMPARE(int(root.files->size()), 2);
    QCOMPARE(*root.files->at(0).file_name, u"LOGIN.GDB"_qs);
    QCOMPARE(root.files->at(1).length, qint64(3));
    QCOMPARE(int(root.directories->size()), 1);
    const dir_info &bin = root.directories->front();
    QCOMPARE(*bin.files->front().file_name, u"Bin\\a.exe"_qs);
    QCOMPARE(bin.files->front().length, qint64(12));
    const dir_info &empty = bin.directories->front();
    QCOMPARE(*empty.name_, u"Empty"_qs);
    // The self-closing arrays read as empty, just as absent ones do in absentArraysReadAsEmpty.
    QVERIFY(empty.directories->empty());
    QVERIFY(empty.files->empty());
}

void tst_SoapEnvelope::absentArraysReadAsEmpty()
{
    const QByteArray reply = soapEnvelope(
        "<opResponse "
        "xmlns=\"http://tempuri.org/\"><opResult><name>x</name></opResult></opResponse>");
    const dir_info folder = readResult<dir_info>(reply, QStringLiteral("op"));
    // An absent array is unspecified, yet it dereferences to an empty array, so its contents can
    // be read without checking isSpecified first.
    QVERIFY(!folder.directories.isSpecified());
    QVERIFY(folder.directories->empty());
    QVERIFY(folder.files->empty());
}

void tst_SoapEnvelope::nilElementsReadAsAbsent()
{
    // nil is written once as "true" and once as "1", and the second element uses a separate
    // closing tag rather than a self-closing one.
    const QByteArray reply =
        soapEnvelope("<opResponse xmlns=\"http://tempuri.org/\"><opResult>"
                     "<file xsi:nil=\"true\" /><control_version>5</control_version>"
                     "<file_name xsi:nil=\"1\"></file_name></opResult></opResponse>");
    const update_file_information value =
        readResult<update_file_information>(reply, QStringLiteral("op"));
    QVERIFY(!value.file_.isSpecified());
    QVERIFY(!value.file_name.isSpecified());
    // A field between the nil elements still reads its value.
    QCOMPARE(value.control_version, qint64(5));
}

void tst_SoapEnvelope::readsDotNetDateTimes()
{
    // .NET writes seven fraction digits and the local offset.
    const QByteArray reply = soapEnvelope(
        "<opResponse xmlns=\"http://tempuri.org/\"><opResult>"
        "<create_date>2023-11-05T14:30:15.1234567+02:00</create_date></opResult></opResponse>");
    const live_update_version_scripts value =
        readResult<live_update_version_scripts>(reply, QStringLiteral("op"));
    // 14:30:15 at +02:00 is 12:30:15 in UTC. The seven fraction digits .1234567 compare as 123
    // milliseconds, the precision QDateTime keeps.
    QCOMPARE(value.create_date.toUTC(),
             QDateTime(QDate(2023, 11, 5), QTime(12, 30, 15, 123), QTimeZone::utc()));
}

void tst_SoapEnvelope::invalidValuesAreRefused_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("message");

    // The full message names both the element and its text, as in this row.
    QTest::newRow("text-in-long") << QByteArray("<file_name>f</file_name><length>12a</length>")
                                  << u"\"length\" holds \"12a\", which is not a valid xs:long"_qs;
    // This is one past the largest qint64, so reading it must fail rather than wrap around.
    QTest::newRow("long-overflow")
        << QByteArray("<length>9223372036854775808</length>") << u"xs:long"_qs;
    // An empty element is not a valid long either, rather than reading as zero.
    QTest::newRow("empty-long") << QByteArray("<length></length>") << u"xs:long"_qs;
    // The '$' character is outside the base64 alphabet.
    QTest::newRow("bad-base64") << QByteArray("<file_name>f</file_name><file>QU$D</file>")
                                << u"Invalid base64"_qs;
}

void tst_SoapEnvelope::invalidValuesAreRefused()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, message);
    const QByteArray reply = soapEnvelope("<opResponse xmlns=\"http://tempuri.org/\"><opResult>"
                                          + result + "</opResult></opResponse>");
    const QString failure = failureOf([&] {
        // Rows that have a file element are read as update_file_information, which has that base64
        // field. The others are read as file_information, which has length.
        if (result.contains("<file>"))
            readResult<update_file_information>(reply, QStringLiteral("op"));
        else
            readResult<file_information>(reply, QStringLiteral("op"));
    });
    // Only part of the message is matched, so the rows can leave out the surrounding wording.
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void tst_SoapEnvelope::faultsRaiseTheirText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");

    // The faultstring escapes the arrow's '>' as &gt;, and the expected message shows the
    // unescaped text after a fixed prefix.
    QTest::newRow("asmx-fault") << soapEnvelope(
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to "
        "process request. ---&gt; File not found</faultstring><detail /></soap:Fault>")
                                << u"The live-update service reported a fault: Server was unable "
                                   "to process request. ---> File not found"_qs;
    // faultcode and faultstring qualified with the envelope's soap prefix are still found.
    QTest::newRow("qualified-fault-parts")
        << soapEnvelope("<soap:Fault><soap:faultcode>soap:Client</soap:faultcode>"
                        "<soap:faultstring>bad</soap:faultstring></soap:Fault>")
        << u"reported a fault: bad"_qs;
    // Without a faultstring, the message shows the fault code in parentheses instead.
    QTest::newRow("fault-without-text")
        << soapEnvelope("<soap:Fault><faultcode>soap:Server</faultcode></soap:Fault>")
        << u"reported a fault (soap:Server)"_qs;
}

void tst_SoapEnvelope::faultsRaiseTheirText()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    const XmlElement document = parseXmlDocument(reply, QStringLiteral("The reply"));
    // isFault is asked of the parsed tree. responseElement then raises the fault as an error,
    // although get_stream was the operation asked for.
    QVERIFY(SoapEnvelope::isFault(document));
    const QString failure = failureOf(
        [&] { SoapEnvelope::responseElement(document, Ns, QStringLiteral("get_stream")); });
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void tst_SoapEnvelope::faultCodesSayWhetherTheyLast_data()
{
    QTest::addColumn<QByteArray>("faultcode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("lasting");

    // lasting is true only for codes whose prefix resolves to the SOAP envelope namespace with the
    // local name Client, Client with a dotted refinement, or VersionMismatch. Server, unqualified
    // names, undeclared prefixes and prefixes bound elsewhere are all false.
    QTest::newRow("server") << QByteArray("<faultcode>soap:Server</faultcode>") << u"soap:Server"_qs
                            << false;
    QTest::newRow("client") << QByteArray("<faultcode>soap:Client</faultcode>") << u"soap:Client"_qs
                            << true;
    // The blanks around the code are trimmed from what code() returns.
    QTest::newRow("client-refined")
        << QByteArray("<faultcode> soap:Client.Authentication </faultcode>")
        << u"soap:Client.Authentication"_qs << true;
    QTest::newRow("version-mismatch") << QByteArray("<faultcode>soap:VersionMismatch</faultcode>")
                                      << u"soap:VersionMismatch"_qs << true;
    // The prefix is judged by its declaration, not its spelling: e is bound to the envelope
    // namespace right on the element, so the code counts.
    QTest::newRow("prefix-of-its-own")
        << QByteArray("<faultcode xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">e:Client"
                      "</faultcode>")
        << u"e:Client"_qs << true;
    // The element's default namespace applies to an unprefixed code in its text.
    QTest::newRow("default-namespace")
        << QByteArray("<faultcode xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\">Client"
                      "</faultcode>")
        << u"Client"_qs << true;
    // soap is rebound to another namespace on faultcode itself, and that binding wins over the
    // envelope's, so the code is not lasting.
    QTest::newRow("prefix-bound-elsewhere")
        << QByteArray("<faultcode xmlns:soap=\"urn:app\">soap:Client</faultcode>")
        << u"soap:Client"_qs << false;
    QTest::newRow("application-code")
        << QByteArray("<faultcode xmlns:app=\"urn:app\">app:Client</faultcode>") << u"app:Client"_qs
        << false;
    QTest::newRow("undeclared-prefix")
        << QByteArray("<faultcode>zz:Client</faultcode>") << u"zz:Client"_qs << false;
    QTest::newRow("unqualified") << QByteArray("<faultcode>Client</faultcode>") << u"Client"_qs
                                 << false;
    // With no faultcode at all, the code is empty and the fault is not lasting.
    QTest::newRow("no-code") << QByteArray() << QString() << false;
}

void tst_SoapEnvelope::faultCodesSayWhetherTheyLast()
{
    QFETCH(QByteArray, faultcode);
    QFETCH(QString, code);
    QFETCH(bool, lasting);
    // Each row's faultcode is placed before a fixed faultstring, so the message is the same in
    // every row and only the code differs.
    const XmlElement document = parseXmlDocument(
        soapEnvelope("<soap:Fault>" + faultcode + "<faultstring>No.</faultstring></soap:Fault>"),
        QStringLiteral("The reply"));
    try {
        SoapEnvelope::responseElement(document, Ns, QStringLiteral("get_stream"));
        // Reached only if responseElement returned instead of throwing.
        QFAIL("a fault was taken for a reply");
    } catch (const ServiceFault &fault) {
        // With a faultstring present, the message carries only that text and not the code.
        QCOMPARE(fault.message(), u"The live-update service reported a fault: No."_qs);
        QCOMPARE(fault.code(), code);
        QCOMPARE(fault.lasting(), lasting);
    }
}

void tst_SoapEnvelope::listingReadAsItArrivesIsTheTreesListing_data()
{
    QTest::addColumn<QByteArray>("reply");

    // Wraps the given result children into a whole envelope, under the operation op's response and
    // result in Ns.
    const auto listing = [](const QByteArray &result) {
        return soapEnvelope("<opResponse xmlns=\"http://tempuri.org/\"><opResult>" + result
                            + "</opResult></opResponse>");
    };
    // Valid and invalid listing replies follow. For each one, the streamed reader must give the
    // same listing as the tree, and an error exactly where the tree gives one.
    QTest::newRow("asmx-tree") << listing(
        "<name>root</name><directories><dir_info><name>Bin</name><directories><dir_info>"
        "<name>Empty</name><directories /><files /></dir_info></directories><files>"
        "<file_information><file_name>Bin\\a.exe</file_name><length>12</length>"
        "</file_information></files></dir_info></directories><files><file_information>"
        "<file_name>LOGIN.GDB</file_name><length>0</length></file_information></files>");
    // nil entries inside the arrays, with nil given as "true" and as "1".
    QTest::newRow("nil-items") << listing(
        "<files><file_information xsi:nil=\"true\"/><file_information><file_name>a</file_name>"
        "</file_information></files><directories><dir_info xsi:nil=\"1\"><name>x</name>"
        "</dir_info></directories>");
    // nil on fields and on a whole array, each with content that both readers must treat alike.
    QTest::newRow("nil-fields") << listing(
        "<name xsi:nil=\"true\">x</name><directories xsi:nil=\"true\"><dir_info/></directories>"
        "<files><file_information><file_name xsi:nil=\"true\"/><length xsi:nil=\"true\">x"
        "</length></file_information></files>");
    // A name and a length each appear twice, the first name being nil and the second length
    // invalid, and files appears twice, so both readers must settle on the same occurrence.
    QTest::newRow("first-of-a-name-fills-the-field") << listing(
        "<name xsi:nil=\"true\"/><name>b</name><files><file_information><length>1</length>"
        "<length>x</length></file_information></files><files><file_information/></files>");
    // Unknown elements, including a name nested in one, a dir_info inside files and a size inside
    // file_information.
    QTest::newRow("other-elements-are-skipped") << listing(
        "<extra><name>x</name></extra><name>y</name><files><dir_info><name>z</name></dir_info>"
        "<file_information><size>3</size><length>4</length></file_information></files>");
    // Elements with the right local names in another namespace, and a prefixed element bound to
    // the service namespace, which must be matched by namespace rather than by prefix.
    QTest::newRow("other-namespaces-hold-no-fields") << listing(
        "<name xmlns=\"urn:other\">x</name><files><file_information xmlns=\"urn:other\"/>"
        "<t:file_information xmlns:t=\"http://tempuri.org/\"><t:file_name>q</t:file_name>"
        "</t:file_information></files>");
    // Mixed content: text around markup, plus a child element, a comment, CDATA that holds markup
    // and character references inside name.
    QTest::newRow("text-around-markup")
        << listing("text<name>a<b>x</b>c<!--d-->e<![CDATA[<f>]]>&amp;&#x41;</name>more");
    // Carriage return, newline, spaces and a tab around a number.
    QTest::newRow("blanks-around-a-length") << listing(
        "<files><file_information><length>\r\n 12 \t</length></file_information></files>");
    QTest::newRow("empty-texts") << listing(
        "<name/><files><file_information><file_name></file_name></file_information></files>");
    // 200 levels of nested folders, with the opening and closing parts repeated the same number of
    // times so the tags balance.
    QTest::newRow("nested-folders")
        << listing(QByteArray("<directories><dir_info><name>d</name>").repeated(200)
                   + QByteArray("</dir_info></directories>").repeated(200));
    // The rows from here on vary the result element itself: nil, in another namespace, given twice
    // or missing.
    QTest::newRow("nil-result") << soapEnvelope(
        "<opResponse xmlns=\"http://tempuri.org/\"><opResult xsi:nil=\"true\">"
        "<name>x</name></opResult></opResponse>");
    QTest::newRow("result-in-another-namespace")
        << soapEnvelope("<opResponse xmlns=\"http://tempuri.org/\"><opResult xmlns=\"urn:x\">"
                        "<name>x</name></opResult></opResponse>");
    QTest::newRow("second-result") << soapEnvelope(
        "<opResponse xmlns=\"http://tempuri.org/\"><opResult><name>a</name></opResult>"
        "<opResult><name>b</name></opResult></opResponse>");
    QTest::newRow("no-result") << soapEnvelope("<opResponse xmlns=\"http://tempuri.org/\"><other>"
                                               "<name>x</name></other></opResponse>");
    QTest::newRow("invalid-length")
        << listing("<files><file_information><length>12a</length></file_information></files>");
    // A 40000-character name, so a long text arrives across many slices.
    QTest::newRow("long-name") << listing("<name>" + QByteArray(40000, 'n') + "</name>");
    QTest::newRow("fault") << soapEnvelope("<soap:Fault><faultcode>soap:Client</"
                                           "faultcode><faultstring>No.</faultstring></soap:Fault>");
    // A second body after a first that holds an empty response.
    QTest::newRow("second-body") << QByteArray(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<opResponse xmlns=\"http://tempuri.org/\"/></soap:Body><soap:Body><opResponse "
        "xmlns=\"http://tempuri.org/\"><opResult><name>x</name></opResult></opResponse>"
        "</soap:Body></soap:Envelope>");
    // Another element comes before the response in the body.
    QTest::newRow("response-not-first") << soapEnvelope(
        "<note/><opResponse xmlns=\"http://tempuri.org/\"><opResult><name>x</name></opResult>"
        "</opResponse>");
    // Cutting off 20 bytes leaves the closing tags of the envelope incomplete.
    QTest::newRow("cut-short") << listing("<name>x</name>").chopped(20);
    // Only blanks follow the end of the document here, but text follows it in the next row.
    QTest::newRow("blanks-after-the-end") << listing("<name>x</name>") + "\r\n \r\n";
    QTest::newRow("text-after-the-end") << listing("<name>x</name>") + "\r\nx";
}

void tst_SoapEnvelope::listingReadAsItArrivesIsTheTreesListing()
{
    QFETCH(QByteArray, reply);
    // The tree read is taken as the reference for every slicing of the same reply.
    const std::pair<dir_info, QString> expected = treeListing(reply);
    // The reply is fed whole, then in 7-byte slices and then one byte at a time.
    for (qsizetype piece : {reply.size(), qsizetype(7), qsizetype(1)}) {
        const std::pair<dir_info, QString> streamed = streamedListing(reply, piece);
        // Where text after the document's end came later than its end, the reader is not
        // asked to say where it is.
        if (piece == reply.size())
            QCOMPARE(streamed.second, expected.second);
        else
            QCOMPARE(streamed.second.isEmpty(), expected.second.isEmpty());
        // The listings must also match when there is an error, since both readers then return a
        // default dir_info.
        QVERIFY(streamed.first == expected.first);
    }
}

void tst_SoapEnvelope::unexpectedDocumentsAreRefused_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");

    // Each row is parsed and then checked for a get_stream response, and the error text must
    // contain the row's message.
    QTest::newRow("not-xml") << QByteArray("Server Error") << u"not well-formed XML"_qs;
    QTest::newRow("empty") << QByteArray() << u"The reply is empty"_qs;
    QTest::newRow("mismatched-tags") << QByteArray("<a><b></a>") << u"not well-formed XML"_qs;
    // Cutting at 200 bytes leaves elements open, so parsing reports that the document ended before
    // it was complete.
    QTest::newRow("truncated")
        << soapEnvelope("<get_streamResponse xmlns=\"http://tempuri.org/\">").left(200)
        << u"ended before it was complete"_qs;
    // A document type declaration is refused as such, even when it only declares an internal
    // entity.
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>")
                             << u"document type declaration"_qs;
    // An external entity is refused at its document type declaration in the same way.
    QTest::newRow("external-entity")
        << QByteArray("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>")
        << u"document type declaration"_qs;
    QTest::newRow("undeclared-entity") << soapEnvelope("&e;") << u"not well-formed XML"_qs;
    // Well-formed XML that is not a SOAP 1.1 envelope is refused after parsing.
    QTest::newRow("html-page") << QByteArray("<html><body>Error</body></html>")
                               << u"not a SOAP 1.1 envelope"_qs;
    // An envelope in the SOAP 1.2 namespace is refused as not being SOAP 1.1.
    QTest::newRow("soap12-envelope")
        << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"/>")
        << u"not a SOAP 1.1 envelope"_qs;
    QTest::newRow("no-body") << QByteArray(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"/>")
                             << u"has no SOAP body"_qs;
    QTest::newRow("empty-body") << soapEnvelope("") << u"has an empty SOAP body"_qs;
    // The message gives both names in {namespace}local form, the one found and the one expected.
    QTest::newRow("other-namespace") << soapEnvelope("<get_streamResponse xmlns=\"urn:other\"/>")
                                     << u"The reply holds {urn:other}get_streamResponse where "
                                        u"{http://tempuri.org/}get_streamResponse was expected."_qs;
    QTest::newRow("other-operation")
        << soapEnvelope("<get_stream_lengthResponse xmlns=\"http://tempuri.org/\"/>")
        << u"where {http://tempuri.org/}get_streamResponse was expected"_qs;
}

void tst_SoapEnvelope::unexpectedDocumentsAreRefused()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    const QString failure = failureOf([&] {
        const XmlElement document = parseXmlDocument(reply, QStringLiteral("The reply"));
        SoapEnvelope::responseElement(document, Ns, QStringLiteral("get_stream"));
    });
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

void tst_SoapEnvelope::streamFrameEnclosesThePayload()
{
    const SoapEnvelope::Frame frame = SoapEnvelope::responseFrame(
        Ns, QStringLiteral("get_stream"), QStringLiteral("get_streamResult"));
    // The prefix ends with the response and result opening tags, so a payload can be written
    // between prefix and suffix without building a tree.
    QVERIFY(frame.prefix.endsWith("<get_streamResponse><get_streamResult>"));
    const QByteArray reply = frame.prefix + QByteArray("payload").toBase64() + frame.suffix;
    const XmlElement document = parseXmlDocument(reply, QStringLiteral("The reply"));
    const XmlElement &response =
        SoapEnvelope::responseElement(document, Ns, QStringLiteral("get_stream"));
    // The base64 payload placed between the two parts reads back through the ordinary reply path.
    QCOMPARE(readBase64(*response.child(u"get_streamResult")), QByteArray("payload"));
}

void tst_SoapEnvelope::requestElementIsCheckedForTheNamespace()
{
    const QByteArray request =
        SoapEnvelope::request(Ns, QStringLiteral("get_stream_length"), [](SoapWriter &) {});
    const XmlElement document = parseXmlDocument(request, QStringLiteral("The request"));
    // requestElement returns the body's child in the given namespace, whose name is the operation.
    QCOMPARE(SoapEnvelope::requestElement(document, Ns).name, u"get_stream_length"_qs);
    const QString failure = failureOf([&] { SoapEnvelope::requestElement(document, u"urn:x"_qs); });
    // A namespace other than the request's own is refused, and the message names the namespace
    // that was asked for.
    QVERIFY2(failure.contains(u"not in the service namespace urn:x"_qs), qPrintable(failure));
}

void tst_SoapEnvelope::templateWritesWhatTheWriterWrites_data()
{
    QTest::addColumn<QString>("name");
    // false means fill must decline, giving no bytes, so the request is left to SoapWriter.
    QTest::addColumn<bool>("filled"); // else left to the writer

    QTest::newRow("plain") << u"Bin\\big.bin"_qs << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("markup-characters") << u"a<b>&c\"d'e"_qs << true;
    QTest::newRow("entity-lookalike") << u"&amp;&#13;"_qs << true;
    QTest::newRow("cyrillic-and-spaces") << u"Отчети  2024\\шаблон.txt"_qs << true;
    // Private-use characters are filled in a value, while the namespace row at the end is
    // declined.
    QTest::newRow("private-use-character") << u"a\uE000b\uE001"_qs << true;
    // The last four rows, with a carriage return, a tab and surrogates lone or paired, are
    // declined.
    QTest::newRow("carriage-return") << u"a\rb"_qs << false;
    QTest::newRow("tab") << u"a\tb"_qs << false;
    QTest::newRow("lone-surrogate") << QString(QChar(0xD800)) << false;
    QTest::newRow("pair-of-surrogates") << u"a😀b"_qs << false;
}

void tst_SoapEnvelope::templateWritesWhatTheWriterWrites()
{
    QFETCH(QString, name);
    QFETCH(bool, filled);
    const QString ns = u"http://tempuri.org/"_qs;
    const SoapEnvelope::RequestTemplate request(ns, u"get_stream"_qs,
                                                {u"file_name"_qs, u"offset"_qs, u"count"_qs});
    // The offsets cover zero, a typical value and 2 to the power of 40, which needs more than 32
    // bits.
    for (const qint64 offset : {qint64(0), qint64(50000000), qint64(1) << 40}) {
        const std::optional<QByteArray> bytes =
            request.fill({name, QString::number(offset), u"50000000"_qs});
        QCOMPARE(bytes.has_value(), filled);
        if (!filled)
            continue;
        // Whenever the template fills, its bytes must be identical to what the writer produces for
        // the same values.
        QCOMPARE(*bytes, SoapEnvelope::request(ns, u"get_stream"_qs, [&](SoapWriter &writer) {
            writer.text(u"file_name"_qs, name);
            writer.int64(u"offset"_qs, offset);
            writer.int64(u"count"_qs, 50000000);
        }));
    }
    // A namespace that holds the characters the template marks its places with is left to the
    // writer.
    const SoapEnvelope::RequestTemplate odd(u"urn:\uE000"_qs, u"get_stream"_qs, {u"file_name"_qs});
    QVERIFY(!odd.fill({name}));
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object, which these tests do
// not need.
QTEST_APPLESS_MAIN(tst_SoapEnvelope)
#include "tst_soapenvelope.moc"
