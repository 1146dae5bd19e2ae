/*
 * Checks from tables how a frequency in hertz becomes the text shown in megahertz and which band
 * it belongs to, given either as a number or as that text.
 */
#include "refdata/Band.h"

#include <QTest>

// The frequency texts of the contact window and the band the board colours for a frequency.
class TestBand : public QObject {
    Q_OBJECT
private slots:
    void formatFrequency_data();
    void formatFrequency();
    void bandOfHertz_data();
    void bandOfHertz();
};

void TestBand::formatFrequency_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("frequency");
    QTest::newRow("20 m") << "14074000" << "14.074";
    QTest::newRow("40 m") << "7074000" << "7.074";
    QTest::newRow("2 m") << "144174000" << "144.174";
    // The last six digits are the part below one megahertz, cut to three: 474200 has nothing
    // before them, so the text starts with the point.
    QTest::newRow("630 m") << "474200" << ".474";
    QTest::newRow("empty") << "" << ".";
}

void TestBand::formatFrequency()
{
    QFETCH(QString, text);
    QTEST(FormatFrequency(text), "frequency");
}

void TestBand::bandOfHertz_data()
{
    QTest::addColumn<quint64>("hertz");
    QTest::addColumn<QString>("band");
    QTest::newRow("none yet") << quint64(0) << "";
    QTest::newRow("630 m") << quint64(474200) << "";
    // The band goes by whole megahertz, so 1.000 already counts as 160m.
    QTest::newRow("160 m lower edge") << quint64(1000000) << "160m";
    QTest::newRow("20 m") << quint64(14074000) << "20m";
    QTest::newRow("10 m upper") << quint64(28999999) << "10m";
    QTest::newRow("not a band") << quint64(29600000) << "";
    QTest::newRow("2 m") << quint64(144174000) << "2m";
    QTest::newRow("70 cm") << quint64(432174000) << "";
    // As text this is 1440.000, which must not be taken for 144.
    QTest::newRow("ten digits") << quint64(1440000000) << "";
}

void TestBand::bandOfHertz()
{
    QFETCH(quint64, hertz);
    QFETCH(QString, band);
    QCOMPARE(BandFromFrequency(hertz), band);
    // The same band as the contact window's text of that frequency gives.
    QCOMPARE(BandFromFrequency(FormatFrequency(QString::number(hertz))), band);
}

QTEST_GUILESS_MAIN(TestBand)
#include "TestBand.moc"
