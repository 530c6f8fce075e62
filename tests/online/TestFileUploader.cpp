// The upload helper against a fake server on 127.0.0.1: the one form-data
// part it sends, which answers count as uploaded, and the ways it fails.

#include "online/FileUploader.h"
#include "online/HttpRequest.h"
#include "tests/online/FakeJsonServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

// Sends small uploads to a loopback server that records each request's head and body. An upload
// ends in one of two signals, uploaded or uploadError, and only after upload() has returned. The
// tests therefore connect both spies first, wait for the signal and then check which one came. The
// transfer time-out is static and shared by all requests, so the test that shortens it puts the
// old value back.
class TestFileUploader : public QObject
{
    Q_OBJECT

    static quint16 closedPort()
    {
        // Listening without a port number makes the system pick a free one. The probe closes when
        // it goes out of scope, so the returned number is a port where nothing listens any more.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

private slots:
    void thePartCarriesBothNamesInQuotes_data()
    {
        // The third column is the complete expected header value. A quotation mark becomes %22, a
        // carriage return %0D and a line feed %0A, while blanks and colons stay as they are.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("disposition");
        QTest::newRow("a blank") << "uploaded_file" << "line up.json"
                                 << QByteArray("form-data; name=\"uploaded_file\"; filename=\"line up.json\"");
        // A name cannot end the header or add one of its own.
        QTest::newRow("quote and line break") << "uploaded_file" << "a\"b\r\nX-Evil: 1.json"
                                              << QByteArray("form-data; name=\"uploaded_file\"; "
                                                            "filename=\"a%22b%0D%0AX-Evil: 1.json\"");
    }

    void thePartCarriesBothNamesInQuotes()
    {
        QFETCH(QString, field);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, disposition);
        FakeJsonServer server;
        server.handler = [](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", "{}"}; };
        FileUploader uploader;
        QSignalSpy uploaded(&uploader, &FileUploader::uploaded);
        QSignalSpy failed(&uploader, &FileUploader::uploadError);
        // The bytes hold line breaks and a line starting with two dashes, much like a part
        // delimiter, so any rewriting or splitting of the content would show.
        const QByteArray bytes("{\"players\": [1, 2, 3]}\r\n--not-a-boundary\r\n");
        uploader.upload(QUrl(server.base() + "/lineup"), field, fileName, bytes);
        // Waiting for the sum ends the wait on failure as well, so a failed upload is reported by
        // the next check instead of by a time-out.
        QTRY_COMPARE(uploaded.count() + failed.count(), 1);
        QCOMPARE(uploaded.count(), 1);

        QCOMPARE(server.requests.size(), 1);
        const QByteArray head = server.requests.first();
        QVERIFY(head.startsWith("POST /lineup HTTP/1.1\r\n"));
        QVERIFY(head.contains("Content-Type: multipart/form-data; boundary="));
        // The 9 is the length of "boundary=", and the value runs to the end of its line. The
        // header may put it in quotes but the body never does, so they are removed: boundary="abc"
        // gives abc.
        const QByteArray boundary = head.mid(head.indexOf("boundary=") + 9).split('\r').first().replace("\"", "");
        const QByteArray body = server.bodies.first();
        // Exactly one part, whose only header is the disposition, then the bytes unchanged.
        QCOMPARE(body, "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n\r\n" + bytes + "\r\n--"
                           + boundary + "--\r\n");
    }

    void onlyA200Counts_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << QByteArray("200 OK") << true;
        // Other 2xx answers are failures too: success means exactly 200, not the whole range.
        QTest::newRow("201") << QByteArray("201 Created") << false;
        QTest::newRow("204") << QByteArray("204 No Content") << false;
        QTest::newRow("302") << QByteArray("302 Found") << false;
        QTest::newRow("404") << QByteArray("404 Not Found") << false;
    }

    void onlyA200Counts()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, ok);
        FakeJsonServer server;
        // Every row sends the Location header, and it points back to this same server, so a
        // followed redirect would show up as a second target.
        server.handler = [status, &server](const QByteArray &) {
            return FakeJsonServer::Answer{status, {}, "text/plain",
                                          "Location: " + server.base().toLatin1() + "/elsewhere\r\n"};
        };
        FileUploader uploader;
        QSignalSpy uploaded(&uploader, &FileUploader::uploaded);
        QSignalSpy failed(&uploader, &FileUploader::uploadError);
        uploader.upload(QUrl(server.base() + "/up"), "uploaded_file", "team.json", "{}");
        QTRY_COMPARE(uploaded.count() + failed.count(), 1);
        // As the sum is one, a count of zero here also means that uploadError was emitted.
        QCOMPARE(uploaded.count(), ok ? 1 : 0);
        // A redirect is not followed with a second post.
        QCOMPARE(server.targets(), QList<QByteArray>{"/up"});
    }

    void failuresEndInUploadError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("stalled server") << "stalled";
        QTest::newRow("not a web address") << "file";
    }

    void failuresEndInUploadError()
    {
        QFETCH(QString, kind);
        FakeJsonServer server;
        // Never answers: the transfer time-out ends the upload.
        server.handler = [](const QByteArray &) { return FakeJsonServer::Answer{"200 OK", "{}", "text/plain", {}, -1}; };
        // The old time-out is kept for the end of the test; 300 ms lets the stalled row fail
        // quickly, well inside the 30 s allowed below.
        const int timeout = HttpRequest::transferTimeoutMs();
        HttpRequest::setTransferTimeoutMs(300);
        QUrl url;
        // Each kind fails at a different stage: no connection, no answer, or an address that is
        // not on the web at all.
        if (kind == "refused")
            url = QUrl(QStringLiteral("http://127.0.0.1:%1/up").arg(closedPort()));
        else if (kind == "stalled")
            url = QUrl(server.base() + "/up");
        else
            url = QUrl::fromLocalFile(QDir::tempPath() + "/upload-target");
        FileUploader uploader;
        QSignalSpy uploaded(&uploader, &FileUploader::uploaded);
        QSignalSpy failed(&uploader, &FileUploader::uploadError);
        uploader.upload(url, "uploaded_file", "team.json", "{}");
        // Never before upload() returns.
        QCOMPARE(failed.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(uploaded.count(), 0);
        // The request did arrive, so this failure comes from waiting for the answer and not from
        // connecting.
        if (kind == "stalled")
            QCOMPARE(server.requests.size(), 1);
        // The setting would otherwise stay at 300 ms for whatever runs next in this process.
        HttpRequest::setTransferTimeoutMs(timeout);
        // An upload to a file address must not write the bytes there.
        QVERIFY(!QFile::exists(QDir::tempPath() + "/upload-target"));
    }
};

QTEST_MAIN(TestFileUploader)
#include "TestFileUploader.moc"
