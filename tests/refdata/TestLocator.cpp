/*
 * Runs one table of words through IsMaidenheadLocator and CanonicalLocator and checks that the two
 * agree. The second column is the stored form, with capitals in front and a lower-case subsquare;
 * left empty, it means that the first function must say no and the second must return empty text.
 */
#include "refdata/Locator.h"

#include <QTest>

// Which words are Maidenhead locators, and the form they are stored in.
class TestLocator : public QObject {
    Q_OBJECT
private slots:
    void locators_data();
    void locators();
};

void TestLocator::locators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical"); // empty: not a locator
    QTest::newRow("square") << "JN18" << "JN18";
    QTest::newRow("subsquare") << "JN18eu" << "JN18eu";
    QTest::newRow("typed in lower case") << "jn18eu" << "JN18eu";
    QTest::newRow("typed in upper case") << "JN18EU" << "JN18eu";
    QTest::newRow("last field and subsquare") << "RR99xx" << "RR99xx";
    QTest::newRow("field past R") << "JS18" << "";
    QTest::newRow("subsquare past X") << "JN18ey" << "";
    QTest::newRow("report") << "R-10" << "";
    // The letters and digits make a well-formed square, so the text alone does not tell it from a
    // sign-off.
    QTest::newRow("RR73 is a sign-off") << "RR73" << "RR73";
    QTest::newRow("a call") << "K1DXB" << "";
    QTest::newRow("a whole message") << "CQ DX K1DXB" << "";
    QTest::newRow("five characters") << "JN18e" << "";
    QTest::newRow("eight characters") << "JN18eu45" << "";
    QTest::newRow("input mask placeholder") << "XX##" << "";
    QTest::newRow("empty") << "" << "";
    // The digits have to be ASCII ones.
    QTest::newRow("full-width digits") << QString::fromUtf8("JN\xef\xbc\x91\xef\xbc\x98") << "";
}

void TestLocator::locators()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QCOMPARE(IsMaidenheadLocator(text), !canonical.isEmpty());
    QCOMPARE(CanonicalLocator(text), canonical);
}

QTEST_GUILESS_MAIN(TestLocator)
#include "TestLocator.moc"
