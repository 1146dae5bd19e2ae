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
        return -1;
    }
}

int LogTileCounts::answer(bool found) const
{
    return m_log.lastUnanswered() ? -1 : found ? 1 : 0;
}

void LogTileCounts::beginDecode()
{
    m_inDecode = true;
    m_haveBands = false;
    m_log.beginRead();
}

void LogTileCounts::endDecode() noexcept
{
    m_inDecode = false;
    m_haveBands = false;
    m_log.endRead();
}

int LogTileCounts::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                  const QString &band)
{
    return guarded([&] { return answer(m_log.HasConfirmed(column, value, mode, band)); });
}

int LogTileCounts::CountWorked(const QString &column, const QString &value, const QString &mode,
                               const QString &band, const QString &dxcc)
{
    const QStringList &bands = TilePlanner::bandNames();
    const qsizetype i = column == QLatin1String("CALL") && m_inDecode ? bands.indexOf(band) : -1;
    if (i < 0)
        return guarded([&] { return answer(m_log.HasWorked(column, value, mode, band, dxcc)); });
    return guarded([&] {
        if (!m_haveBands || m_bandsCall != value || m_bandsMode != mode || m_bandsDxcc != dxcc) {
            m_bands = m_log.WorkedOnBands(value, mode, dxcc, bands);
            m_bandsUnknown = m_log.lastUnanswered();
            m_bandsCall = value;
            m_bandsMode = mode;
            m_bandsDxcc = dxcc;
            m_haveBands = true;
        }
        return m_bandsUnknown ? -1 : m_bands[size_t(i)] ? 1 : 0;
    });
}

int LogTileCounts::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                     const QString &band)
{
    return guarded([&] { return answer(m_log.HasWorkedSquare(column, value, mode, band)); });
}

int LogTileCounts::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                      const QString &qsl)
{
    return guarded([&] { return answer(m_log.HasCallConfirmed(call, mode, band, qsl)); });
}

int LogCountStatements::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                       const QString &band)
{
    return m_log.CountConfirmed(column, value, mode, band);
}

int LogCountStatements::CountWorked(const QString &column, const QString &value, const QString &mode,
                                    const QString &band, const QString &dxcc)
{
    return m_log.CountWorked(column, value, mode, band, dxcc);
}

int LogCountStatements::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                          const QString &band)
{
    return m_log.CountWorkedSquare(column, value, mode, band);
}

int LogCountStatements::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                           const QString &qsl)
{
    return m_log.CountCallConfirmed(call, mode, band, qsl);
}
