#include "alert/LogTileCounts.h"

#include "log/WorkedBefore.h"

int LogTileCounts::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                  const QString &band)
{
    return m_log.CountConfirmed(column, value, mode, band);
}

int LogTileCounts::CountWorked(const QString &column, const QString &value, const QString &mode,
                               const QString &band, const QString &dxcc)
{
    return m_log.CountWorked(column, value, mode, band, dxcc);
}

int LogTileCounts::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                     const QString &band)
{
    return m_log.CountWorkedSquare(column, value, mode, band);
}

int LogTileCounts::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                      const QString &qsl)
{
    return m_log.CountCallConfirmed(call, mode, band, qsl);
}
