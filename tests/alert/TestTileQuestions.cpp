/*
 * Compares the yes/no answers of WorkedBefore with its row counts, directly and through whole
 * tiles. One SQLite log of 3000 generated rows is filled before the first test and shared by the
 * rest through its path. The tile tests give two planners the same reference and decodes but
 * different log sources, LogTileCounts against LogCountStatements, and compare the cells one by
 * one. The last three tests write to the same log over a second connection, with calls outside the
 * generated ones, and check when the answers change.
 */
#include "alert/BoardFakes.h"
#include "alert/LogTileCounts.h"
#include "common/TestDataTree.h"
#include "log/LogDatabase.h"
#include "log/LogSchema.h"
#include "log/WorkedBefore.h"
#include "settings/ShownModes.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// The tile's existence questions against the full counts they replace, on a generated log where
// calls, entities, states and squares repeat across bands, modes and confirmations.
class TestTileQuestions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answersAgreeWithTheCounts();
    void tilesAgreeWithTheCounts();
    void hiddenBandsKeepTheAnswers_data();
    void hiddenBandsKeepTheAnswers();
    void answersInsideOneReadSeeItsRows();
    void answersFollowEveryWrite();
    void tilesFollowEveryWrite();

private:
    struct Decode {
        QString first, call, mode, band, third;
    };
    // Builds the same 600 decodes at each call, because the generator starts from a fixed seed, so
    // the tests see one sample and a failure can be repeated.
    std::vector<Decode> decodes() const;

    std::unique_ptr<TestDataTree> m_tree;
    QString m_path;
};

namespace {
const QStringList kBands{"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", ""};
const QStringList kModes{"FT8", "FT8", "JT65", "JT9", "ft8"};
const QStringList kQsl{"Y", "N", "N", "R", "", "y"};
const QStringList kPrefixes{"Q1", "Q2", "Q3", "Q4", "Q5", "Q6"};

// The prefix repeats every 6 numbers and the suffix every 40, so the call repeats every 120: 5 and
// 125 both give Q6X5. The 240 numbers used for the log therefore make 120 calls, about 25 rows
// each.
QString callOf(quint32 i) { return kPrefixes[i % 6] + QStringLiteral("X%1").arg(i % 40); }
// Gives the entity number for the call's first two characters, or 999 when salt is a multiple of
// 17. Callers that want the plain entity pass 1, which is no such multiple: Q2X7 with salt 1 gives
// 339.
QString dxccOf(const QString &call, quint32 salt)
{
    // A few rows carry another entity than the call's, as after a change of the prefix table.
    static const QMap<QString, QString> entity{{"Q1", "230"}, {"Q2", "339"}, {"Q3", "291"},
                                               {"Q4", "227"}, {"Q5", "230"}, {"Q6", "110"}};
    return salt % 17 == 0 ? QStringLiteral("999") : entity.value(call.left(2));
}
} // namespace

void TestTileQuestions::initTestCase()
{
    m_tree = std::make_unique<TestDataTree>();
    m_path = m_tree->file("sqlite/log.sqlite");
    ensureLogDatabase(m_path);
    QRandomGenerator rng(1717);
    {
        // The connection and its query live in their own block, because removeDatabase below needs
        // the handles on the connection gone first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(m_path);
        QVERIFY(db.open());
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO adif (QSO_DATE,TIME_ON,CALL,BAND,MODE,GRIDSQUARE,DXCC,STATE,QSL_RCVD) "
                  "VALUES ('20260101','1200',?,?,?,?,?,?,?)");
        for (int i = 0; i < 3000; ++i) {
            const quint32 c = rng.bounded(240u);
            const QString call = callOf(c);
            // Odd numbers get six characters, so the square questions meet both lengths. One call
            // also gets different squares: 5 and 125 are both Q6X5, but give JN52AB and JN62AB.
            const QString grid = QStringLiteral("JN%1%2").arg(c % 7).arg(c % 3) + (c % 2 ? QStringLiteral("AB") : QString());
            q.addBindValue(call);
            q.addBindValue(kBands[rng.bounded(int(kBands.size()))]);
            q.addBindValue(kModes[rng.bounded(int(kModes.size()))]);
            q.addBindValue(grid);
            q.addBindValue(dxccOf(call, rng.generate()));
            // The same remainder picks the prefix in callOf, so the state goes with the prefix: Q1
            // calls get BY, Q4 calls 75 and Q6 calls an empty text.
            q.addBindValue(QStringList{"BY", "CA", "NV", "75", "-", ""}[int(c % 6)]);
            q.addBindValue(kQsl[rng.bounded(int(kQsl.size()))]);
            QVERIFY(q.exec());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    LogConnection indexes(QStringLiteral("indexes"), m_path);
    indexes.open();
}

std::vector<TestTileQuestions::Decode> TestTileQuestions::decodes() const
{
    QRandomGenerator rng(99);
    std::vector<Decode> out;
    const QStringList firsts{"CQ", "QRZ", "Q9ME", "Q2ZZZ"};
    for (int i = 0; i < 600; ++i) {
        // Calls of the log and calls outside it (numbers past the generated ones).
        const quint32 c = rng.bounded(300u);
        const QString third = QStringList{"JN00", "JN11", "JN52", "JN61AB", "RR73", "-12", "JN3"}[rng.bounded(7)];
        // Numbers from 240 on would repeat calls of the log, 240 being Q1X0 again, so the added N
        // is what makes them unknown: Q1X0N.
        out.push_back({firsts[rng.bounded(4)], callOf(c) + (c >= 240 ? QStringLiteral("N") : QString()),
                       kModes[rng.bounded(int(kModes.size()))], kBands[rng.bounded(int(kBands.size()))], third});
    }
    return out;
}

void TestTileQuestions::answersAgreeWithTheCounts()
{
    WorkedBefore log(m_path);
    int worked = 0;
    for (const Decode &d : decodes()) {
        const QString dxcc = dxccOf(d.call, 1);
        const QString state = QStringList{"BY", "CA", "NV", "75", "-", ""}[int(d.call.size() % 6)];
        const QString square = d.third.left(4);
        const QString what = d.call + " " + d.mode + " " + d.band;
        QCOMPARE(log.HasWorked("CALL", d.call, d.mode, d.band, dxcc), log.CountWorked("CALL", d.call, d.mode, d.band, dxcc) >= 1);
        QCOMPARE(log.HasWorked("STATE", state, d.mode, d.band, dxcc), log.CountWorked("STATE", state, d.mode, d.band, dxcc) >= 1);
        QCOMPARE(log.HasConfirmed("DXCC", dxcc, d.mode, d.band), log.CountConfirmed("DXCC", dxcc, d.mode, d.band) >= 1);
        QCOMPARE(log.HasWorkedSquare("GRIDSQUARE", square, d.mode, d.band),
                 log.CountWorkedSquare("GRIDSQUARE", square, d.mode, d.band) >= 1);
        QCOMPARE(log.HasCallConfirmed(d.call, d.mode, d.band, "Y"), log.CountCallConfirmed(d.call, d.mode, d.band, "Y") >= 1);
        // The band row is answered in one call, one entry per band in the order asked. The size is
        // checked first because the loop reads the band name and the answer by the same index.
        const std::vector<bool> bands = log.WorkedOnBands(d.call, d.mode, dxcc, TilePlanner::bandNames());
        QCOMPARE(int(bands.size()), int(TilePlanner::bandNames().size()));
        for (int i = 0; i < int(bands.size()); ++i) {
            const int count = log.CountWorked("CALL", d.call, d.mode, TilePlanner::bandNames()[i], dxcc);
            QVERIFY2(bands[size_t(i)] == (count >= 1), qPrintable(what));
            worked += count >= 1;
        }
    }
    QVERIFY(worked > 50); // the sample meets both answers many times
}

void TestTileQuestions::tilesAgreeWithTheCounts()
{
    WorkedBefore log(m_path);
    LogTileCounts questions(log);
    LogCountStatements counts(log);
    FakeReference reference;
    TilePlanner fast(reference, questions), literal(reference, counts);
    const ColorTexts colors = distinctColors();
    // In Hz, on 20, 40, 160, 6 and 10 m in turn. The counter moves only for decodes that are kept,
    // so i also tells how many were compared.
    const quint64 frequencies[] = {14074000, 7074000, 1840000, 50313000, 29600000};
    int i = 0;
    for (const Decode &d : decodes()) {
        if (reference.entityFields(d.call).isEmpty())
            continue;
        TilePlanner::Context context;
        context.frequency = frequencies[i++ % 5];
        context.languageCode = "EN";
        context.stationCall = "Q9ME";
        const TilePlan a = fast.plan(d.first, d.call, d.mode, d.third, context, colors);
        const TilePlan b = literal.plan(d.first, d.call, d.mode, d.third, context, colors);
        QCOMPARE(a.cells.size(), b.cells.size());
        for (size_t c = 0; c < a.cells.size(); ++c)
            QCOMPARE(describe(a.cells[c], colors), describe(b.cells[c], colors));
        QCOMPARE(a.appendHeardLocator, b.appendHeardLocator);
        QCOMPARE(a.answerToMe, b.answerToMe);
    }
    QVERIFY(i > 100);
}

void TestTileQuestions::hiddenBandsKeepTheAnswers_data()
{
    QTest::addColumn<QString>("setting"); // [Affichage] Bandes
    QTest::newRow("30 m hidden") << "160m,80m,60m,40m,20m,17m,15m,12m,10m,6m,2m";
    QTest::newRow("80 m and 17 m hidden") << "40m,30m,20m,15m,12m,10m";
    QTest::newRow("one band left") << "15m";
    QTest::newRow("none of the row's bands") << "160m,6m";
}

void TestTileQuestions::hiddenBandsKeepTheAnswers()
{
    // The band row asked together with the decode's other questions, with bands hidden, against
    // the full counts of the bands shown: every shown cell lit as the log says, every answer right.
    QFETCH(QString, setting);
    const QStringList shown = ShownModes::pick(setting, ShownModes::knownBands());
    WorkedBefore log(m_path);
    LogTileCounts questions(log);
    LogCountStatements counts(log);
    FakeReference reference;
    TilePlanner fast(reference, questions), literal(reference, counts);
    fast.setShownBands(shown);
    literal.setShownBands(shown);
    const ColorTexts colors = distinctColors();
    // On 20, 40, 30, 15 and 80 m, so a decode can also arrive on a band that the row hides:
    // 10136000 does so in the first data row.
    const quint64 frequencies[] = {14074000, 7074000, 10136000, 21074000, 3573000};
    int i = 0, lit = 0;
    for (const Decode &d : decodes()) {
        if (reference.entityFields(d.call).isEmpty())
            continue;
        TilePlanner::Context context;
        context.frequency = frequencies[i++ % 5];
        context.languageCode = "EN";
        context.stationCall = "Q9ME";
        const TilePlan a = fast.plan(d.first, d.call, d.mode, d.third, context, colors);
        const TilePlan b = literal.plan(d.first, d.call, d.mode, d.third, context, colors);
        // Ten cells come before the band row, which has one cell for each shown band; the loop
        // below relies on that to find band n at index 10 + n.
        QCOMPARE(a.cells.size(), size_t(10 + fast.bandRow().size()));
        QCOMPARE(a.cells.size(), b.cells.size());
        for (size_t c = 0; c < a.cells.size(); ++c)
            QCOMPARE(describe(a.cells[c], colors), describe(b.cells[c], colors));
        for (int band = 0; band < fast.bandRow().size(); ++band) {
            const TileCell &cell = a.cells[size_t(10 + band)];
            QCOMPARE(cell.name + "m", fast.bandRow()[band]);
            const bool worked = log.CountWorked("CALL", d.call, d.mode, fast.bandRow()[band], dxccOf(d.call, 1)) >= 1;
            QCOMPARE(cell.meaning == "TileBand", worked);
            lit += worked;
        }
    }
    QVERIFY(i > 100);
    // With 160m,6m the row is expected to be empty, so lit stays 0 and both sides are false; for
    // the other settings more than 20 lit cells are required.
    QCOMPARE(lit > 20, !fast.bandRow().isEmpty()); // the sample lights shown bands many times
}

// The first question is asked after beginRead and before the write, so the open read has already
// looked at the log when the row arrives. The answer must stay no until endRead and be yes
// afterwards. The row is left in the log; the tests below ask about other calls.
void TestTileQuestions::answersInsideOneReadSeeItsRows()
{
    // A QSO written while a decode is being answered shows from the next decode on, and the
    // writer is not held up by the open read.
    WorkedBefore log(m_path);
    log.beginRead();
    QVERIFY(!log.HasWorked("CALL", "Q7LATE", "FT8", "20m", "230"));
    {
        LogConnection writer(QStringLiteral("writer"), m_path);
        writer.open();
        QSqlQuery q(writer.database());
        QVERIFY(q.exec("INSERT INTO adif (CALL,MODE,BAND,DXCC) VALUES ('Q7LATE','FT8','20m','230')"));
    }
    QVERIFY(!log.HasWorked("CALL", "Q7LATE", "FT8", "20m", "230"));
    log.endRead();
    QVERIFY(log.HasWorked("CALL", "Q7LATE", "FT8", "20m", "230"));
    log.beginRead();
    // The answers come in the order of the bands asked, 40m first. The outer parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    QCOMPARE(log.WorkedOnBands("Q7LATE", "FT8", "230", {"40m", "20m"}), (std::vector<bool>{false, true}));
    log.endRead();
}

void TestTileQuestions::answersFollowEveryWrite()
{
    // Answers given again from the previous reads must follow each write between two decodes:
    // a QSO added, changed to be confirmed, and deleted, through another connection.
    WorkedBefore log(m_path);
    LogConnection writer(QStringLiteral("writer"), m_path);
    writer.open();
    auto write = [&](const QString &sql) {
        QSqlQuery q(writer.database());
        QVERIFY2(q.exec(sql), qPrintable(sql));
    };
    // Answers one decode inside one read and returns six digits: call worked, state worked, entity
    // 231 confirmed, square worked, call confirmed, call worked on 20m. Both lists are filled
    // before endRead, so they describe the same state of the log.
    auto decode = [&] {
        log.beginRead();
        const QStringList answers{
            QString::number(log.HasWorked("CALL", "Q8NEW", "FT8", "20m", "230")),
            QString::number(log.HasWorked("STATE", "ZZ", "FT8", "20m", "230")),
            QString::number(log.HasConfirmed("DXCC", "231", "FT8", "20m")),
            QString::number(log.HasWorkedSquare("GRIDSQUARE", "KK77", "FT8", "20m")),
            QString::number(log.HasCallConfirmed("Q8NEW", "FT8", "20m", "Y")),
            QString::number(log.WorkedOnBands("Q8NEW", "FT8", "230", {"40m", "20m"})[1])};
        LogCountStatements counts(log);
        const QStringList literal{
            QString::number(counts.CountWorked("CALL", "Q8NEW", "FT8", "20m", "230") >= 1),
            QString::number(counts.CountWorked("STATE", "ZZ", "FT8", "20m", "230") >= 1),
            QString::number(counts.CountConfirmed("DXCC", "231", "FT8", "20m") >= 1),
            QString::number(counts.CountWorkedSquare("GRIDSQUARE", "KK77", "FT8", "20m") >= 1),
            QString::number(counts.CountCallConfirmed("Q8NEW", "FT8", "20m", "Y") >= 1),
            QString::number(counts.CountWorked("CALL", "Q8NEW", "FT8", "20m", "230") >= 1)};
        log.endRead();
        // QCOMPARE returns without a value when it fails, which a lambda that returns a QString
        // can't do; the inner lambda gives it a void function to leave.
        [&] { QCOMPARE(answers, literal); }();
        return answers.join(QString());
    };
    QCOMPARE(decode(), QString("000000"));
    QCOMPARE(decode(), QString("000000")); // given again without a write
    write("INSERT INTO adif (CALL,MODE,BAND,DXCC,STATE,GRIDSQUARE,QSL_RCVD) "
          "VALUES ('Q8NEW','FT8','20m','230','ZZ','KK77AA','N')");
    // The new QSO counts for call, state, square KK77 (stored as KK77AA) and band, but not as
    // confirmed, since its mark is N.
    QCOMPARE(decode(), QString("110101"));
    write("UPDATE adif SET QSL_RCVD='Y', DXCC='231' WHERE CALL='Q8NEW'");
    // With entity 231 the questions that name 230 turn to no, while entity 231 and the call are
    // now confirmed. The square stays, as it is asked without an entity.
    QCOMPARE(decode(), QString("001110"));
    write("DELETE FROM adif WHERE CALL='Q8NEW'");
    QCOMPARE(decode(), QString("000000"));
}

void TestTileQuestions::tilesFollowEveryWrite()
{
    // The tile's answers, asked together and given again while the log stands still, against
    // the literal counts after each write of another connection between two decodes.
    WorkedBefore log(m_path);
    LogTileCounts questions(log);
    LogCountStatements counts(log);
    FakeReference reference;
    TilePlanner fast(reference, questions), literal(reference, counts);
    const ColorTexts colors = distinctColors();
    LogConnection writer(QStringLiteral("writer"), m_path);
    writer.open();
    // An empty write leaves the log alone. An empty meaning doesn't ask for an empty cell, only
    // for one that isn't TileCallB4.
    struct Step {
        const char *write;
        const char *callMeaning; // of the tile of "CQ Q1WRT JN58" on 20 m
    };
    // Q1WRT counts as worked before on 20 m only while its row has that band and entity 230: the
    // insert is on 40m, the next step moves it to 20m, entity 231 takes the mark away, 230 brings
    // it back and the delete ends it.
    const Step steps[] = {
        {"", ""},
        {"INSERT INTO adif (CALL,MODE,BAND,DXCC,STATE,GRIDSQUARE,QSL_RCVD) "
         "VALUES ('Q1WRT','FT8','40m','230','BY','JN58AA','N')", ""},
        {"UPDATE adif SET BAND='20m' WHERE CALL='Q1WRT'", "TileCallB4"},
        {"UPDATE adif SET QSL_RCVD='Y', DXCC='231' WHERE CALL='Q1WRT'", ""},
        {"UPDATE adif SET DXCC='230', STATE='XX', GRIDSQUARE='JN59' WHERE CALL='Q1WRT'", "TileCallB4"},
        {"DELETE FROM adif WHERE CALL='Q1WRT'", ""},
    };
    const QStringList decodes[] = {{"CQ", "Q1WRT", "FT8", "JN58"}, {"Q9ME", "Q1WRT", "FT8", "-10"},
                                   {"CQ", "Q3NEW", "FT8", "JN58"}, {"CQ", "Q1WRT", "JT65", "JN58"}};
    for (const Step &step : steps) {
        if (*step.write)
            QVERIFY(QSqlQuery(writer.database()).exec(QString::fromLatin1(step.write)));
        // The first pass meets the log just after a write, the second meets it unchanged, where
        // answers may be given again; both must match the counts.
        for (int twice = 0; twice < 2; ++twice) {
            for (const QStringList &d : decodes) {
                TilePlanner::Context context;
                context.frequency = 14074000;
                context.languageCode = "EN";
                context.stationCall = "Q9ME";
                const TilePlan a = fast.plan(d[0], d[1], d[2], d[3], context, colors);
                const TilePlan b = literal.plan(d[0], d[1], d[2], d[3], context, colors);
                for (size_t c = 0; c < a.cells.size(); ++c)
                    QCOMPARE(describe(a.cells[c], colors), describe(b.cells[c], colors));
            }
            TilePlanner::Context context;
            context.frequency = 14074000;
            context.languageCode = "EN";
            const TilePlan tile = fast.plan("CQ", "Q1WRT", "FT8", "JN58", context, colors);
            QCOMPARE(tile.cell("call").meaning == "TileCallB4", QLatin1String(step.callMeaning) == "TileCallB4");
        }
    }
}

QTEST_GUILESS_MAIN(TestTileQuestions)
#include "TestTileQuestions.moc"
