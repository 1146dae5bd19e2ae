/*
 * Writes, reads and removes one entry in the desktop's secret store, or checks the refusal when no
 * store is expected. The store answers through callbacks, which wait() turns into plain return
 * values so the steps run in order.
 */
#include "settings/SecretStore.h"

#include <QtTest>

// Runs against the real desktop secret store: inside a D-Bus session with an unlocked
// gnome-keyring (KELVORAN_KEYRING=1, see run_in_keyring.sh), or with no secret service at all.
class TestKeychainStore : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();

private:
    SecretStore::Result wait(const std::function<void(SecretStore::Callback)> &start)
    {
        std::optional<SecretStore::Result> result;
        start([&](const SecretStore::Result &r) { result = r; });
        // On a timeout the macro executes a bare return, which only a void function accepts, hence
        // the lambda. The caller then gets a default Result.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
        return result.value_or(SecretStore::Result{});
    }
};

void TestKeychainStore::roundTrip()
{
    KeychainSecretStore store;
    // The process id keeps runs at the same time off each other's entry.
    const QString key = QStringLiteral("TEST") + QString::number(QCoreApplication::applicationPid());
    const bool serviceExpected = qEnvironmentVariableIsSet("KELVORAN_KEYRING");

    const auto written = wait([&](auto done) { store.write(key, QStringLiteral("pa ss;'\"é"), done); });
    if (!serviceExpected) {
        QVERIFY(!written.ok);
        QVERIFY(!written.error.isEmpty());
        // An error text must not give away the secret.
        QVERIFY(!written.error.contains(QStringLiteral("pa ss")));
        return;
    }
    QVERIFY2(written.ok, qPrintable(written.error));
    const auto read = wait([&](auto done) { store.read(key, done); });
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.value, QStringLiteral("pa ss;'\"é"));
    QVERIFY(wait([&](auto done) { store.remove(key, done); }).ok);
    const auto gone = wait([&](auto done) { store.read(key, done); });
    QVERIFY(!gone.ok);
    QVERIFY(gone.notFound);
}

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "TestKeychainStore.moc"
