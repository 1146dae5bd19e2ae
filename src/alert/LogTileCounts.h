#pragma once

#include "alert/TilePlan.h"

#include <functional>
#include <vector>

class WorkedBefore;

// The board's questions answered by the log. The tile only asks whether each count reaches 1,
// so every question is an existence question that stops at the first matching row; the
// questions of one decode run inside one read of the log, and the band row's eight questions
// (with the call's question on the current band among them) are asked in one statement.
// Answers are 0 or 1 (-1: the log could not answer).
class LogTileCounts : public TileCounts {
public:
    explicit LogTileCounts(WorkedBefore &log) : m_log(log) {}

    // With a handler, a log that cannot answer does not stop the tile: the handler is told what
    // failed and the count is -1, unknown (the tile shows the decode without what the log knows).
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
    void beginDecode() override;
    void endDecode() noexcept override;

private:
    template <typename Count>
    int guarded(Count &&count);
    // 1 or 0, or -1 when the log left the question unanswered (busy or damaged).
    int answer(bool found) const;

    WorkedBefore &m_log;
    std::function<void(const QString &)> m_failure;
    bool m_inDecode = false;
    // The band row of the decode being answered (call, mode and entity it was asked for).
    bool m_haveBands = false;
    bool m_bandsUnknown = false;
    QString m_bandsCall, m_bandsMode, m_bandsDxcc;
    std::vector<bool> m_bands;
};

// The full counts, one statement counting every matching row per question: what the tile's
// answers must agree with, and what the benchmarks compare against.
class LogCountStatements : public TileCounts {
public:
    explicit LogCountStatements(WorkedBefore &log) : m_log(log) {}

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
