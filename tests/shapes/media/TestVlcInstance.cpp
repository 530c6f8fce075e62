// The shared libvlc instance is made when a player first needs it, not at start.

#include "shapes/media/VlcInstance.h"

#include <QtTest>

class TestVlcInstance : public QObject
{
    Q_OBJECT

private slots:
    void libvlcIsSetUpOnFirstUseOnly()
    {
        // Given an instance as the start-up makes it
        VlcInstance instance(VlcInstance::defaultArguments());
        instance.setHttpProxy(QStringLiteral("proxy.example:3128"));

        // Then libvlc is not loaded yet, and the settings are kept for it
        QVERIFY(!instance.isCreated());
        QCOMPARE(instance.arguments(), VlcInstance::defaultArguments());
        QCOMPARE(instance.mediaOptions(), QStringList{":http-proxy=proxy.example:3128"});
        QVERIFY(!instance.isCreated());

        // When a player asks for the handle, libvlc is set up once
        libvlc_instance_t *first = instance.core();
        QVERIFY(instance.isCreated());
        QCOMPARE(instance.core(), first);
        QCOMPARE(instance.isValid(), first != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestVlcInstance)
#include "TestVlcInstance.moc"
