#pragma once

#include "alert/TilePlan.h"

#include <functional>

class WorkedBefore;

// The board's counts answered by the log's prepared statements.
class LogTileCounts : public TileCounts {
public:
    explicit LogTileCounts(WorkedBefore &log) : m_log(log) {}

    // With a handler, a log that cannot answer does not stop the tile: the handler is told what
    // failed and the count is nothing (the tile shows the decode without what the log knows).
    // Without one, the failure is thrown to the decode's caller.
    void setLogFailureHandler(std::function<void(const QString &)> handler) { m_failure = std::move(handler); }

    int CountConfirmed(const QString &column, const QString &value, const QString &mode,
                       const QString &band) override;
    int CountWorked(const QString &column, const QString &value, const QString &mode, const QString &band,
                    const QString &dxcc) override;
    int CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                          const QString &band) override;
    int CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                           const QString &qsl) override;

private:
    template <typename Count>
    int guarded(Count &&count);

    WorkedBefore &m_log;
    std::function<void(const QString &)> m_failure;
};
