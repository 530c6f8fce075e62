#include <QtTest>
class PeerReaderTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(PeerReaderTest)
#include "PeerReaderTest.moc"
