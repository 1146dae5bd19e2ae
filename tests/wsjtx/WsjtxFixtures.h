/*
 * Turns spaced hexadecimal text, from a fixture file or a literal, into the raw bytes of a
 * datagram.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A datagram from tests/wsjtx/fixtures, written there as hexadecimal text.
inline QByteArray wsjtxFixture(const QString &name)
{
    QFile file(QStringLiteral(KELVORAN_SOURCE_DIR "/tests/wsjtx/fixtures/") + name);
    // qFatal ends the whole test program, so a caller never gets an empty datagram for a missing
    // file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    QByteArray hex = file.readAll();
    hex.replace(' ', "").replace('\n', "");
    return QByteArray::fromHex(hex);
}

inline QByteArray hexBytes(const char *hex)
{
    QByteArray h(hex);
    h.replace(' ', "");
    return QByteArray::fromHex(h);
}
