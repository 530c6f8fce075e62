// The web page card: where its picture goes, what it paints beside it, what
// it stores, and the summary fetched from an encyclopedia extract address
// served on 127.0.0.1.
#include "online/WebPageSummary.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

QPixmap filled(QSize size, const QColor &color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

/// Answers every GET with `body` as JSON.
class ExtractServer : public QObject
{
public:
    explicit ExtractServer(const QByteArray &body) : m_body(body)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/w/api.php").arg(m_server.serverPort())); }

private:
    QByteArray m_body;
    QTcpServer m_server;
};

} // namespace

class TestWebPageSummary : public QObject
{
    Q_OBJECT

private slots:
    void thePictureSitsAtTheLeft()
    {
        WebPageSummary card;
        card.setThumbnail(filled(QSize(40, 20), Qt::red));
        // Taller frame: natural size, centred vertically.
        QCOMPARE(card.pictureRect(QRectF(0, 0, 300, 100)), QRectF(0, 40, 40, 20));
        // Lower frame: scaled to its height.
        QCOMPARE(card.pictureRect(QRectF(10, 0, 300, 10)), QRectF(10, 0, 20, 10));
    }

    void theCardPaintsPictureAndText()
    {
        WebPageSummary card;
        card.setThumbnail(filled(QSize(60, 60), Qt::red));
        card.setTitle(QStringLiteral("Grey wolf"));
        card.setSummary(QStringLiteral("The largest wild member of the dog family."));
        card.setSize(QSizeF(300, 100));
        card.setCenter(QPointF(150, 50));
        QImage image(300, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            card.paintForExport(&painter);
        }
        QCOMPARE(image.pixelColor(30, 50), QColor(Qt::red));
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 80; x < 300; ++x)
                dark += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }

    void kindAndModeAreStored()
    {
        WebPageSummary card;
        QCOMPARE(card.contentType(), 1);
        card.setContentType(3);
        QJsonObject json;
        card.save(json);
        QCOMPARE(json.value(QStringLiteral("contentType")).toInt(), 3);
        QCOMPARE(json.value(QStringLiteral("imageMode")).toBool(true), false);
        WebPageSummary loaded;
        loaded.load(json);
        QCOMPARE(loaded.contentType(), 3);
        json.remove(QStringLiteral("contentType"));
        loaded.load(json);
        QCOMPARE(loaded.contentType(), 0);
    }

    void theSummaryArrivesFromTheExtract_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("summary");
        QTest::newRow("first page with an extract, in key order")
            << QByteArray(R"({"query":{"pages":{"9":{"extract":"later"},"12":{"extract":"first"},"-1":{}}}})")
            << "first";
        QTest::newRow("no extract keeps the text") << QByteArray(R"({"query":{"pages":{"1":{"title":"x"}}}})")
                                                   << "kept";
        QTest::newRow("not json keeps the text") << QByteArray("<html>") << "kept";
    }

    void theSummaryArrivesFromTheExtract()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, summary);
        ExtractServer server(body);
        WebPageSummary card;
        card.setSummary(QStringLiteral("kept"));
        card.fetchSummary(server.url());
        QTRY_COMPARE(card.findChildren<QObject *>().size(), 0);
        QCOMPARE(card.summary(), summary);
    }
};

QTEST_MAIN(TestWebPageSummary)
#include "TestWebPageSummary.moc"
