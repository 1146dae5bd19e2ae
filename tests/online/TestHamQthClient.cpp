#include "FakeHttpServer.h"
#include "common/TestDataTree.h"
#include "online/HamQthClient.h"
#include "refdata/CallsignDb.h"
#include "settings/Clock.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

namespace {
const QString kPassword = QStringLiteral("pa&ss w0rd");
const QString kSession = QStringLiteral("0123456789abcdef");

QByteArray sessionReply(const QString &id)
{
    return "<?xml version=\"1.0\"?><HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\"><session><session_id>" +
           id.toUtf8() + "</session_id></session></HamQTH>";
}
QByteArray searchReply(const QString &call, const QString &nick)
{
    return "<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\"><search><callsign>" + call.toUtf8() +
           "</callsign><nick>" + nick.toUtf8() + "</nick><lotw>Y</lotw></search></HamQTH>";
}
QByteArray errorReply(const char *text)
{
    return QByteArray("<HamQTH xmlns=\"https://www.hamqth.com\"><session><error>") + text +
           "</error></session></HamQTH>";
}
QString nickOf(const QList<QVariant> &signal)
{
    const auto reply = signal.at(0).value<hamqth::LookupReply>();
    for (const auto &[name, text] : reply.elements)
        if (name == QLatin1String("nick"))
            return text;
    return reply.error;
}
} // namespace

Q_DECLARE_METATYPE(hamqth::LookupReply)

// The service as the tests need it: sessions handed out, calls known by name.
struct FakeService {
    FakeHttpServer server;
    QString liveSession = kSession;
    QStringList holdCalls; // look-ups of these calls get no answer until released
    int sessionsGiven = 0;
    bool expireEverySession = false; // sessions handed out, none accepted

    FakeService()
    {
        server.handler = [this](const QUrl &url) -> FakeHttpServer::Response {
            const QString user = FakeHttpServer::query(url, "u");
            if (!user.isEmpty()) {
                if (FakeHttpServer::query(url, "p") != kPassword)
                    return {200, errorReply("Wrong user name or password")};
                ++sessionsGiven;
                return {200, sessionReply(liveSession)};
            }
            const QString call = FakeHttpServer::query(url, "callsign");
            if (expireEverySession || FakeHttpServer::query(url, "id") != liveSession)
                return {200, errorReply("Session does not exist or expired")};
            if (holdCalls.contains(call))
                return {200, {}, true};
            if (call == QLatin1String("BAD"))
                return {200, "<HamQTH><search><nick>x</search>"};
            if (call == QLatin1String("ODD"))
                return {200, errorReply("Something else went wrong")};
            if (call == QLatin1String("FAIL"))
                return {500, "oops"};
            if (call.startsWith(QLatin1Char('N')))
                return {200, errorReply("Callsign not found")};
            if (call == QLatin1String("W6XYZ") || call == QLatin1String("K7OPR") || call == QLatin1String("VE3ABC"))
                return {200, "<HamQTH xmlns=\"https://www.hamqth.com\"><search><callsign>" + call.toUtf8() +
                                 "</callsign><nick>Op</nick><adif>" + (call.startsWith('V') ? "1" : "291") +
                                 "</adif><us_state>" + (call.startsWith('V') ? "ON" : "CA") + "</us_state></search></HamQTH>"};
            return {200, searchReply(call, QStringLiteral("Op ") + call)};
        };
    }
};

class TestHamQthClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<hamqth::LookupReply>(); }
    void init();
    void cleanup();
    void firstContactIsShownAfterTheSession();
    void ft8PeriodSendsEachLookupOnce();
    void expiredSessionIsRenewedAndTheCallLookedUp();
    void lateExpiredReplyKeepsTheNewSession();
    void serviceThatAlwaysExpiresIsNotHammered();
    void pausedClientSendsNothing();
    void hostileReplies_data();
    void hostileReplies();
    void failures_data();
    void failures();
    void hungRequestTimesOutWhileTheLoopTurns();
    void lateReplyIsNotShownOverTheNewerCall();
    void passwordArrivesLater();
    void usStateOfAReplyIsLearned();

private:
    HamQthClient *makeClient(int timeoutMs = 30000, bool withPassword = true);
    TestDataTree *tree = nullptr;
    FakeService *service = nullptr;
    HamQthClient *client = nullptr;
    ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(9, 0), QTimeZone::utc())};
};

void TestHamQthClient::init()
{
    tree = new TestDataTree;
    service = new FakeService;
    QVERIFY(service->server.listening());
    Clock::install(&clock);
}

void TestHamQthClient::cleanup()
{
    delete client;
    client = nullptr;
    delete service;
    delete tree;
    Clock::install(nullptr);
}

HamQthClient *TestHamQthClient::makeClient(int timeoutMs, bool withPassword)
{
    client = new HamQthClient;
    client->setAccount({service->server.base(), QStringLiteral("F4XYZ"), QStringLiteral("KelvoranTest"),
                        tree->file(QStringLiteral("init/haminfo.kvl")), timeoutMs});
    if (withPassword)
        client->setPassword(kPassword);
    return client;
}

void TestHamQthClient::firstContactIsShownAfterTheSession()
{
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QVERIFY(shown.wait(30000));
    QCOMPARE(nickOf(shown.at(0)), QStringLiteral("Op K1ABC"));
    QCOMPARE(service->server.requests.size(), 2);
    const QUrl lookup = service->server.requests.at(1);
    QCOMPARE(FakeHttpServer::query(lookup, "id"), kSession);
    QCOMPARE(FakeHttpServer::query(lookup, "prg"), QStringLiteral("KelvoranTest"));
    QVERIFY(client->sessionTimer()->isActive());
    QCOMPARE(client->sessionAge(), 0);
    // The reply file holds the last reply, readable by its owner only.
    const QFileInfo file(tree->file(QStringLiteral("init/haminfo.kvl")));
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(tree->readFile(QStringLiteral("init/haminfo.kvl")).contains("Op K1ABC"));
}

// WSJT-X sends a status message at every change (several a second while it decodes and
// transmits): a look-up is asked for each of them.
void TestHamQthClient::ft8PeriodSendsEachLookupOnce()
{
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    QSignalSpy cleared(client, &HamQthClient::cleared);
    const QStringList period = {"",      "",      "K1ABC", "K1ABC", "K1ABC", "K1ABC", "K1ABC", "K1ABC",
                                "K1ABC", "K1ABC", "JA1XYZ", "JA1XYZ", "JA1XYZ", "K1ABC", "K1ABC", "N0CALL"};
    QString previous = QStringLiteral("-");
    int expectedShown = 0;
    for (const QString &call : period) {
        client->display(call);
        if (call != previous) { // the reply comes before the next status message
            ++expectedShown;
            QTRY_COMPARE_WITH_TIMEOUT(shown.size(), expectedShown, 30000);
        }
        previous = call;
    }
    QCOMPARE(shown.size(), 5); // "", K1ABC, JA1XYZ, K1ABC again, N0CALL
    QCOMPARE(cleared.size(), 5);
    // One session, then one look-up per call met: K1ABC again is shown from its kept reply.
    QStringList asked;
    for (const QUrl &url : service->server.requests)
        asked << (FakeHttpServer::query(url, "u").isEmpty() ? FakeHttpServer::query(url, "callsign")
                                                              : QStringLiteral("session"));
    QCOMPARE(asked, (QStringList{"session", "", "K1ABC", "JA1XYZ", "N0CALL"}));
    QCOMPARE(nickOf(shown.at(3)), QStringLiteral("Op K1ABC"));
    QCOMPARE(nickOf(shown.at(4)), QStringLiteral("Callsign not found"));
}

void TestHamQthClient::expiredSessionIsRenewedAndTheCallLookedUp()
{
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QVERIFY(shown.wait(30000));
    service->liveSession = QStringLiteral("fresh");
    client->display(QStringLiteral("DL1AAA"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 30000);
    QCOMPARE(nickOf(shown.at(1)), QStringLiteral("Op DL1AAA"));
    QCOMPARE(service->sessionsGiven, 2);
    QCOMPARE(client->sessionIdForTests(), QStringLiteral("fresh"));
    QCOMPARE(service->server.requests.size(), 5); // session, look-up, expired look-up, session, look-up
}

void TestHamQthClient::lateExpiredReplyKeepsTheNewSession()
{
    service->holdCalls << QStringLiteral("K1ABC");
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(service->server.heldCount(), 1, 30000);
    service->liveSession = QStringLiteral("fresh");
    client->display(QStringLiteral("DL1AAA"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
    // The look-up sent with the old session now hears that it expired.
    service->server.answerHeld(0, {200, errorReply(hamqth::kSessionExpired)});
    QTest::qWait(300);
    QCOMPARE(client->sessionIdForTests(), QStringLiteral("fresh"));
    QCOMPARE(service->sessionsGiven, 2);
}

// A service that answers "Session does not exist or expired" to every look-up once made the
// client log in and look up again without end (about 70 requests a second, half of them with
// the password).
void TestHamQthClient::serviceThatAlwaysExpiresIsNotHammered()
{
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    QSignalSpy failed(client, &HamQthClient::failed);
    client->display(QStringLiteral("K1ABC"));
    QVERIFY(shown.wait(30000));
    QCOMPARE(service->server.requests.size(), 2);

    service->expireEverySession = true;
    auto logIns = [&] {
        int n = 0;
        for (const QUrl &url : service->server.requests)
            n += FakeHttpServer::query(url, "p").isEmpty() ? 0 : 1;
        return n;
    };
    // The expired look-up gets one new session, whose look-up expires too: given up, said once.
    client->display(QStringLiteral("DL1AAA"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
    QTest::qWait(300); // nothing more comes
    QCOMPARE(service->server.requests.size(), 5); // look-up, session, look-up
    QCOMPARE(logIns(), 2);
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().startsWith(QStringLiteral("HamQTH refuse la session")));
    QCOMPARE(shown.size(), 1);

    // Within the minute a new call makes no log-in at all.
    clock.now = clock.now.addSecs(59);
    client->display(QStringLiteral("JA1XYZ"));
    QTest::qWait(300);
    QCOMPARE(service->server.requests.size(), 5);

    // A minute later, one log-in and one look-up, then given up again.
    clock.now = clock.now.addSecs(2);
    client->display(QStringLiteral("VK2AAA"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 30000);
    QTest::qWait(300);
    QCOMPARE(service->server.requests.size(), 7);
    QCOMPARE(logIns(), 3);

    // The service mends: after the minute the next call is shown again.
    service->expireEverySession = false;
    clock.now = clock.now.addSecs(61);
    client->display(QStringLiteral("G4BBB"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 30000);
    QCOMPARE(nickOf(shown.at(1)), QStringLiteral("Op G4BBB"));
}

// A hidden window: a reply still under way starts no new request, and the next call shown
// when the window comes back is asked for normally.
void TestHamQthClient::pausedClientSendsNothing()
{
    service->holdCalls << QStringLiteral("K1ABC");
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(service->server.heldCount(), 1, 30000);
    client->pause();
    service->server.answerHeld(0, {200, errorReply(hamqth::kSessionExpired)});
    QTest::qWait(300);
    QCOMPARE(service->server.requests.size(), 2);
    service->holdCalls.clear();
    client->display(QStringLiteral("K1ABC"));
    QVERIFY(shown.wait(30000));
    QCOMPARE(nickOf(shown.at(0)), QStringLiteral("Op K1ABC"));
}

// Replies that never end, announce a gigabyte or come one byte at a time: each is stopped at
// 64 KB or at the time-out of the whole request, said in the window, and nothing is written.
void TestHamQthClient::hostileReplies_data()
{
    QTest::addColumn<bool>("onSession");
    QTest::addColumn<int>("flow");
    QTest::addColumn<qint64>("announce");
    QTest::addColumn<QString>("said");
    const int endless = FakeHttpServer::Response::Endless, trickle = FakeHttpServer::Response::Trickle;
    QTest::newRow("endless session reply") << true << endless << qint64(-1) << "64 Ko";
    QTest::newRow("session reply announcing 1 GB") << true << endless << (qint64(1) << 30) << "64 Ko";
    QTest::newRow("endless look-up reply") << false << endless << qint64(-1) << "64 Ko";
    QTest::newRow("session one byte at a time") << true << trickle << qint64(-1) << "après 1 s";
    QTest::newRow("look-up one byte at a time") << false << trickle << qint64(-1) << "après 1 s";
}

void TestHamQthClient::hostileReplies()
{
    QFETCH(bool, onSession);
    QFETCH(int, flow);
    QFETCH(qint64, announce);
    QFETCH(QString, said);
    auto normal = service->server.handler;
    service->server.handler = [=](const QUrl &url) -> FakeHttpServer::Response {
        if (FakeHttpServer::query(url, "u").isEmpty() != onSession) {
            FakeHttpServer::Response r{200, {}};
            r.flow = FakeHttpServer::Response::Flow(flow);
            r.announce = announce;
            return r;
        }
        return normal(url);
    };
    tree->writeFile(QStringLiteral("init/haminfo.kvl"), "old reply");
    // The silence between two bytes stays far below the time-out: only a bound on the whole
    // request stops them.
    makeClient(flow == FakeHttpServer::Response::Trickle ? 1000 : 30000);
    QSignalSpy failed(client, &HamQthClient::failed);
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(said), qPrintable(message));
    QVERIFY(!message.contains(kPassword) && !message.contains(QLatin1String("p=")));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(service->server.requests.size(), onSession ? 1 : 2);
    // The file keeps the last whole reply: the old one, or the session reply before the look-up.
    const QByteArray kept = tree->readFile(QStringLiteral("init/haminfo.kvl"));
    QVERIFY(onSession ? kept == "old reply" : kept.contains("<session_id>"));
    qInfo("bytes the server managed to send before the client stopped: %lld", service->server.streamed);
}

void TestHamQthClient::failures_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("sessionStatus");
    QTest::addColumn<QString>("message");
    QTest::newRow("malformed reply") << "BAD" << kPassword << 200 << QString::fromUtf8("Les infos HamQTH de cet indicatif ne peuvent pas être affichées (réponse illisible).");
    QTest::newRow("HTTP 500 on a look-up") << "FAIL" << kPassword << 200 << "";
    QTest::newRow("other service error") << "ODD" << kPassword << 200
                                         << "HamQTH répond par une erreur :\nSomething else went wrong";
    QTest::newRow("HTTP 500 on the session") << "K1ABC" << kPassword << 500 << QString::fromUtf8("Connexion à HamQTH impossible : aucune session reçue.");
    QTest::newRow("wrong password") << "K1ABC" << "nope" << 200 << QString::fromUtf8("HamQTH refuse la connexion : vérifiez l'indicatif et le mot de passe HamQTH dans les Préférences.\nWrong user name or password");
}

void TestHamQthClient::failures()
{
    QFETCH(QString, call);
    QFETCH(QString, password);
    QFETCH(int, sessionStatus);
    QFETCH(QString, message);
    if (sessionStatus != 200) {
        auto normal = service->server.handler;
        service->server.handler = [normal, sessionStatus](const QUrl &url) -> FakeHttpServer::Response {
            if (!FakeHttpServer::query(url, "u").isEmpty())
                return {sessionStatus, "<html>error</html>"};
            return normal(url);
        };
    }
    tree->writeFile(QStringLiteral("init/haminfo.kvl"), errorReply("Callsign not found"));
    makeClient(30000, false);
    client->setPassword(password);
    QSignalSpy shown(client, &HamQthClient::replyReady);
    QSignalSpy failed(client, &HamQthClient::failed);
    client->display(call);
    const int expectedRequests = sessionStatus == 200 && password == kPassword ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(service->server.requests.size(), expectedRequests, 30000);
    if (!message.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
    QTest::qWait(200); // nothing more comes
    QCOMPARE(shown.size(), 0);
    QCOMPARE(failed.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(failed.at(0).at(0).toString(), message);
    // A failed session never takes its id from an older reply left in the file.
    if (sessionStatus != 200)
        QVERIFY(!client->hasSession());
}

void TestHamQthClient::hungRequestTimesOutWhileTheLoopTurns()
{
    service->holdCalls << QStringLiteral("K1ABC");
    makeClient(300);
    QSignalSpy failed(client, &HamQthClient::failed);
    QSignalSpy shown(client, &HamQthClient::replyReady);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    client->display(QStringLiteral("K1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(service->server.heldCount(), 1, 30000);
    const int ticksWhileHeld = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > ticksWhileHeld + 3, 30000); // the interface keeps turning
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000); // the time-out is said
    QCOMPARE(shown.size(), 0);
    // The next call is looked up normally.
    client->display(QStringLiteral("DL1AAA"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
}

void TestHamQthClient::lateReplyIsNotShownOverTheNewerCall()
{
    service->holdCalls << QStringLiteral("K1ABC");
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(service->server.heldCount(), 1, 30000);
    client->display(QStringLiteral("DL1AAA"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 30000);
    service->server.answerHeld(0, {200, searchReply(QStringLiteral("K1ABC"), QStringLiteral("Late"))});
    QTest::qWait(300);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(nickOf(shown.at(0)), QStringLiteral("Op DL1AAA"));
    // Its reply is kept: going back to K1ABC shows it without a request.
    const qsizetype before = service->server.requests.size();
    client->display(QStringLiteral("K1ABC"));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(nickOf(shown.at(1)), QStringLiteral("Late"));
    QCOMPARE(service->server.requests.size(), before);
}

void TestHamQthClient::passwordArrivesLater()
{
    makeClient(30000, false);
    QSignalSpy shown(client, &HamQthClient::replyReady);
    client->display(QStringLiteral("K1ABC"));
    QTest::qWait(100);
    QCOMPARE(service->server.requests.size(), 0); // the session waits for the secret store
    client->setPassword(kPassword);
    QVERIFY(shown.wait(30000));
    QCOMPARE(FakeHttpServer::query(service->server.requests.at(0), "p"), kPassword);
}

// HamQTH's us_state for a US station is kept for the call, but never over the operator's own.
void TestHamQthClient::usStateOfAReplyIsLearned()
{
    QVERIFY(tree->layProgramTree());
    QVERIFY(CallsignFacts::learnState(QStringLiteral("K7OPR"), QStringLiteral("MA"), CallsignFacts::Source::Log));
    makeClient();
    QSignalSpy shown(client, &HamQthClient::replyReady);
    for (const char *call : {"W6XYZ", "K7OPR", "VE3ABC"}) {
        shown.clear();
        client->display(QLatin1String(call));
        QVERIFY(shown.wait(30000));
    }
    QCOMPARE(LookupDataState(QStringLiteral("W6XYZ")), QStringLiteral("CA"));
    QCOMPARE(LookupDataState(QStringLiteral("K7OPR")), QStringLiteral("MA"));
    QCOMPARE(LookupDataState(QStringLiteral("VE3ABC")), QString());
}

QTEST_GUILESS_MAIN(TestHamQthClient)
#include "TestHamQthClient.moc"
