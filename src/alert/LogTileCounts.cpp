#include "alert/LogTileCounts.h"

#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

template <typename Count>
int LogTileCounts::guarded(Count &&count)
{
    if (!m_failure)
        return count();
    try {
        return count();
    } catch (const KelvoranError &e) {
        m_failure(e.message());
        return 0;
    }
}

int LogTileCounts::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                  const QString &band)
{
    return guarded([&] { return m_log.CountConfirmed(column, value, mode, band); });
}

int LogTileCounts::CountWorked(const QString &column, const QString &value, const QString &mode,
                               const QString &band, const QString &dxcc)
{
    return guarded([&] { return m_log.CountWorked(column, value, mode, band, dxcc); });
}

int LogTileCounts::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                     const QString &band)
{
    return guarded([&] { return m_log.CountWorkedSquare(column, value, mode, band); });
}

int LogTileCounts::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                      const QString &qsl)
{
    return guarded([&] { return m_log.CountCallConfirmed(call, mode, band, qsl); });
}
