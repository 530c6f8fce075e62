// XML from outside read within bounds: what is refused before it is parsed
// (size, encodings, entity declarations), what is refused while it is read
// (depth, node count, broken XML), and the DOM built from what is read.
#include "app/BoundedXml.h"

#include <QDomDocument>
#include <QTextCodec>
#include <QtTest>

Q_DECLARE_METATYPE(BoundedXml::Refusal)

namespace {

BoundedXml::Limits smallLimits()
{
    BoundedXml::Limits limits;
    limits.maxBytes = 4096;
    limits.maxDepth = 8;
    limits.maxNodes = 50;
    return limits;
}

QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

class TestBoundedXml : public QObject
{
    Q_OBJECT

private slots:
    void documents_data()
    {
        using R = BoundedXml::Refusal;
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<R>("refusal");
        QTest::addColumn<QString>("rootText"); // the root element's text when read

        QTest::newRow("plain, with predefined entities and character references")
            << QByteArray("<a>x &amp; &#65;&#x42;</a>") << R::None << "x & AB";
        QTest::newRow("declared Latin-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>")
                                          << R::None << QString::fromUtf8("\xc3\xa9");
        QTest::newRow("UTF-16 with its byte order mark") << utf16le(QStringLiteral("<a>\u00e9</a>")) << R::None
                                                         << QString::fromUtf8("\xc3\xa9");
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF<a>b</a>") << R::None << "b";
        QTest::newRow("an external subset is named, never fetched")
            << QByteArray("<!DOCTYPE a SYSTEM \"file:///etc/hostname\"><a>b</a>") << R::None << "b";
        QTest::newRow("the words <!ENTITY in a text without a doctype")
            << QByteArray("<a><![CDATA[<!ENTITY x \"y\">]]></a>") << R::None << "<!ENTITY x \"y\">";

        QTest::newRow("larger than the byte cap") << "<a>" + QByteArray(4096, 'x') + "</a>" << R::TooLarge << "";
        QTest::newRow("internal entity") << QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>")
                                         << R::DeclaresEntities << "";
        QTest::newRow("external entity naming a local file")
            << QByteArray("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>")
            << R::DeclaresEntities << "";
        QTest::newRow("parameter entity, declared and unused")
            << QByteArray("<!DOCTYPE a [<!ENTITY % p \"<!ATTLIST a b CDATA 'c'>\">]><a/>") << R::DeclaresEntities << "";
        QTest::newRow("entity in a UTF-16 document")
            << utf16le(QStringLiteral("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>")) << R::DeclaresEntities << "";
        QTest::newRow("invalid UTF-8") << QByteArray("<a>\xc3\x28</a>") << R::BadEncoding << "";
        QTest::newRow("UTF-8 cut inside a character") << QByteArray("<a/>\xe2\x82") << R::BadEncoding << "";
        QTest::newRow("a stateful encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>")
                                             << R::BadEncoding << "";
        QTest::newRow("an unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-none\"?><a/>")
                                             << R::BadEncoding << "";
        QTest::newRow("nested deeper than the cap") << QByteArray("<a><a><a><a><a><a><a><a><a/></a></a></a></a></a></a></a></a>")
                                                    << R::TooDeep << "";
        QTest::newRow("more nodes than the cap") << "<a>" + QByteArray("<b/>").repeated(50) + "</a>" << R::TooManyNodes
                                                 << "";
        QTest::newRow("an undeclared entity") << QByteArray("<a>&e;</a>") << R::NotWellFormed << "";
        QTest::newRow("not closed") << QByteArray("<a><b></a>") << R::NotWellFormed << "";
        QTest::newRow("empty") << QByteArray() << R::NotWellFormed << "";
        QTest::newRow("no root element") << QByteArray("<?xml version=\"1.0\"?>") << R::NotWellFormed << "";
    }

    void documents()
    {
        QFETCH(QByteArray, xml);
        QFETCH(BoundedXml::Refusal, refusal);
        QFETCH(QString, rootText);
        QDomDocument dom;
        QString error;
        BoundedXml::Refusal why = BoundedXml::Refusal::TooLarge;
        const bool ok = BoundedXml::readDocument(xml, smallLimits(), &dom, &error, &why);
        QCOMPARE(why, refusal);
        QCOMPARE(ok, refusal == BoundedXml::Refusal::None);
        QCOMPARE(error.isEmpty(), ok);
        if (ok)
            QCOMPARE(dom.documentElement().text(), rootText);
        else
            QVERIFY(dom.documentElement().isNull());

        // The stream reader refuses the same documents.
        BoundedXml::Reader reader(xml, smallLimits());
        while (!reader.atEnd())
            reader.readNext();
        QCOMPARE(reader.refusal(), refusal);
    }

    void theDomIsTheDocument()
    {
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
                               "<iwb:iwb xmlns:iwb=\"urn:x\" v=\"1\">\n  <svg xlink:href=\"a.png\">\n"
                               "    <text>  two  words </text>\n    <![CDATA[  ]]>\n  </svg>\n"
                               "  <?page next?>\n</iwb:iwb>\n";
        QDomDocument dom;
        QVERIFY(BoundedXml::readDocument(xml, BoundedXml::Limits(), &dom));
        const QDomElement root = dom.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("iwb:iwb"));
        QCOMPARE(root.attribute(QStringLiteral("xmlns:iwb")), QStringLiteral("urn:x"));
        QCOMPARE(root.attribute(QStringLiteral("v")), QStringLiteral("1"));
        const QDomElement svg = root.firstChildElement();
        QCOMPARE(svg.attribute(QStringLiteral("xlink:href")), QStringLiteral("a.png"));
        // Texts of white space alone go, as with QDomDocument::setContent;
        // a CDATA section stays.
        const QDomNodeList children = svg.childNodes();
        QCOMPARE(children.size(), 2);
        QCOMPARE(children.at(0).toElement().text(), QStringLiteral("  two  words "));
        QVERIFY(children.at(1).isCDATASection());
        QVERIFY(root.lastChild().isProcessingInstruction());
        QVERIFY(dom.firstChild().isComment());

        // The same as Qt's own parser gives, as far as the importers look.
        QDomDocument qt;
        QVERIFY(qt.setContent(xml, false));
        QCOMPARE(dom.documentElement().elementsByTagName(QStringLiteral("text")).size(),
                 qt.documentElement().elementsByTagName(QStringLiteral("text")).size());
        QCOMPARE(dom.documentElement().text(), qt.documentElement().text());
    }

    void streamHelpersStayInTheElement()
    {
        BoundedXml::Reader reader("<rss><channel><title>A <b>bold</b> name</title><item/></channel></rss>",
                                  BoundedXml::Limits());
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.stream().name(), QStringLiteral("rss"));
        QVERIFY(reader.readNextStartElement());
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.depth(), 3);
        QCOMPARE(reader.readElementText(), QStringLiteral("A bold name"));
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.stream().name(), QStringLiteral("item"));
        reader.skipCurrentElement();
        QVERIFY(!reader.readNextStartElement()); // end of the channel
        QVERIFY(!reader.hasError());
    }
};

QTEST_GUILESS_MAIN(TestBoundedXml)
#include "TestBoundedXml.moc"
