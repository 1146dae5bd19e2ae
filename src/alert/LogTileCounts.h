#pragma once

#include "alert/TilePlan.h"
#include "log/WorkedBefore.h"

#include <functional>
#include <vector>

// The board's questions answered by the log. The tile only asks whether each count reaches 1,
// so every question is an existence question that stops at the first matching row; the
// questions of one decode run inside one read of the log, and the ones announced by
// beginDecode are asked together in one statement at the first of them (a question asked
// otherwise is asked on its own). Answers are 0 or 1 (-1: the log could not answer, or a log
// found damaged did not find it: that "none" is not known either).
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
    void beginDecode(const TileQuestions &questions) override;
    void endDecode() noexcept override;

private:
    template <typename Count>
    int guarded(Count &&count);
    // 1 or 0, or -1 when the log left the question unanswered (busy or damaged).
    int answer(bool found) const;
    int announcedAnswer(bool found) const; // the same for the announced questions' answer

    WorkedBefore &m_log;
    std::function<void(const QString &)> m_failure;
    // The answers of the announced questions, asked at the first of them.
    const WorkedBefore::DecodeAnswer *announced();
    bool isAnnounced(const QString &value, const QString &mode, const QString &band) const;
    const QStringList &bandRow() const; // the announced band row

    bool m_inDecode = false;
    TileQuestions m_questions; // announced for the decode being answered
    bool m_asked = false;
    bool m_unknown = false;    // the log could not answer them
    bool m_doubtful = false;   // a damaged log answered them: "none" is unknown
    WorkedBefore::DecodeAnswer m_answer;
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
