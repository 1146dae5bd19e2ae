/*
 * Forwards each count to LogCountStatements and passes the result through one helper that
 * disconnects the shared WorkedBefore. That object belongs to the caller and is held by reference
 * here, so it must outlive this one.
 */
#pragma once

#include "alert/LogTileCounts.h"
#include "log/WorkedBefore.h"

// The counts of the literal method: the log connection is closed after every statement, so
// each count connects again.
class ReconnectingCounts : public TileCounts {
public:
    explicit ReconnectingCounts(WorkedBefore &log) : m_log(log), m_inner(log) {}
    int CountConfirmed(const QString &a, const QString &b, const QString &c, const QString &d) override
    {
        return done(m_inner.CountConfirmed(a, b, c, d));
    }
    int CountWorked(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) override
    {
        return done(m_inner.CountWorked(a, b, c, d, e));
    }
    int CountWorkedSquare(const QString &a, const QString &b, const QString &c, const QString &d) override
    {
        return done(m_inner.CountWorkedSquare(a, b, c, d));
    }
    int CountCallConfirmed(const QString &a, const QString &b, const QString &c, const QString &d) override
    {
        return done(m_inner.CountCallConfirmed(a, b, c, d));
    }

private:
    // The count arrives as an argument, so the inner statement has finished before the disconnect
    // runs; n is handed back unchanged.
    int done(int n)
    {
        m_log.disconnect();
        return n;
    }
    WorkedBefore &m_log;
    LogCountStatements m_inner;
};
