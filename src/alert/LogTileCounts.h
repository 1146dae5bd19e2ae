#pragma once

#include "alert/TilePlan.h"

class WorkedBefore;

// The board's counts answered by the log's prepared statements.
class LogTileCounts : public TileCounts {
public:
    explicit LogTileCounts(WorkedBefore &log) : m_log(log) {}

    int CountConfirmed(const QString &column, const QString &value, const QString &mode,
                       const QString &band) override;
    int CountWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                    const QString &dxcc) override;
    int CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                          const QString &band) override;
    int CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                           const QString &qsl) override;

private:
    WorkedBefore &m_log;
};
