/*
 * Answers a tile's questions about the log with 1, 0 or -1 for unknown; a second class hands full
 * counts straight through. Between beginDecode and endDecode, a question that matches the
 * announced ones is served from a single AskDecode answer, fetched at the first such question and
 * kept in m_answer. A question that does not match goes to the log on its own. Both paths run
 * inside guarded, which decides whether a failure is thrown or becomes -1.
 */
#include "alert/LogTileCounts.h"

#include "log/WorkedBefore.h"
#include "settings/KelvoranError.h"

template <typename Count>
int LogTileCounts::guarded(Count &&count)
{
    // Without a handler the exception reaches the caller. With one, only KelvoranError becomes -1;
    // other exception types still pass through.
    if (!m_failure)
        return count();
    try {
        return count();
    } catch (const KelvoranError &e) {
        m_failure(e.message());
        return -1;
    }
}

// Reads the flags of the log's latest query, so it must run right after that query. A row that was
// found counts even in a doubtful log; only "not found" turns from 0 into -1 there.
int LogTileCounts::answer(bool found) const
{
    return m_log.lastUnanswered() ? -1 : found ? 1 : m_log.lastDoubtful() ? -1 : 0;
}

// Uses the doubt saved by announced(), because a question asked on its own in between may have
// changed the log's flags.
int LogTileCounts::announcedAnswer(bool found) const { return found ? 1 : m_doubtful ? -1 : 0; }

void LogTileCounts::beginDecode(const TileQuestions &questions)
{
    m_inDecode = true;
    m_questions = questions;
    // Makes the next announced() query again. m_unknown and m_doubtful need no reset, since
    // announced() sets them before they are read.
    m_asked = false;
    m_log.beginRead();
}

void LogTileCounts::endDecode() noexcept
{
    m_inDecode = false;
    m_asked = false;
    m_log.endRead();
}

const WorkedBefore::DecodeAnswer *LogTileCounts::announced()
{
    if (!m_asked) {
        // Asked once: a failure (told once by guarded) leaves the decode's other questions unknown.
        m_asked = true;
        // Set before the query, so that an exception leaves the answer unknown: later calls skip
        // the query and return null, which the callers turn into -1.
        m_unknown = true;
        const QString &region = m_questions.region, &square = m_questions.square;
        m_answer = m_log.AskDecode({m_questions.call, m_questions.mode, m_questions.band, m_questions.dxcc,
                                    m_questions.asksRegion ? &region : nullptr,
                                    m_questions.asksSquare ? &square : nullptr, bandRow()});
        m_unknown = m_log.lastUnanswered();
        m_doubtful = m_log.lastDoubtful();
    }
    return m_unknown ? nullptr : &m_answer;
}

const QStringList &LogTileCounts::bandRow() const
{
    // Bit i of the answer's bands stands for entry i of this row, so the query and CountWorked
    // must both take the row from here.
    return m_questions.bands ? *m_questions.bands : TilePlanner::bandNames();
}

bool LogTileCounts::isAnnounced(const QString &value, const QString &mode, const QString &band) const
{
    return m_inDecode && value == m_questions.call && mode == m_questions.mode && band == m_questions.band;
}

int LogTileCounts::CountConfirmed(const QString &column, const QString &value, const QString &mode,
                                  const QString &band)
{
    if (m_inDecode && column == QLatin1String("DXCC") && value == m_questions.dxcc && mode == m_questions.mode &&
        band == m_questions.band)
        return guarded([&] {
            const auto *a = announced();
            return a ? announcedAnswer(a->entityConfirmed) : -1;
        });
    return guarded([&] { return answer(m_log.HasConfirmed(column, value, mode, band)); });
}

int LogTileCounts::CountWorked(const QString &column, const QString &value, const QString &mode,
                               const QString &band, const QString &dxcc)
{
    if (m_inDecode && dxcc == m_questions.dxcc && mode == m_questions.mode) {
        if (column == QLatin1String("CALL") && value == m_questions.call) {
            const qsizetype i = bandRow().indexOf(band);
            // The decode's own band is answered by a->worked even when the row lacks it (i is then
            // -1 and is not used as a shift). Another band reads its bit: in the full row "20m"
            // has i = 3, so bands = 8 gives (8 >> 3) & 1 = 1.
            if (band == m_questions.band || i >= 0)
                return guarded([&] {
                    const auto *a = announced();
                    if (!a)
                        return -1;
                    return announcedAnswer(band == m_questions.band ? a->worked : ((a->bands >> i) & 1) != 0);
                });
        } else if (column == QLatin1String("STATE") && m_questions.asksRegion && value == m_questions.region &&
                   band == m_questions.band) {
            return guarded([&] {
                const auto *a = announced();
                return a ? announcedAnswer(a->regionWorked) : -1;
            });
        }
    }
    return guarded([&] { return answer(m_log.HasWorked(column, value, mode, band, dxcc)); });
}

int LogTileCounts::CountWorkedSquare(const QString &column, const QString &value, const QString &mode,
                                     const QString &band)
{
    if (m_inDecode && m_questions.asksSquare && column == QLatin1String("GRIDSQUARE") && value == m_questions.square &&
        mode == m_questions.mode && band == m_questions.band)
        return guarded([&] {
            const auto *a = announced();
            return a ? announcedAnswer(a->squareWorked) : -1;
        });
    return guarded([&] { return answer(m_log.HasWorkedSquare(column, value, mode, band)); });
}

int LogTileCounts::CountCallConfirmed(const QString &call, const QString &mode, const QString &band,
                                      const QString &qsl)
{
    // The shared answer covers only the "Y" question; another qsl value is asked on its own.
    if (isAnnounced(call, mode, band) && qsl == QLatin1String("Y"))
        return guarded([&] {
            const auto *a = announced();
            return a ? announcedAnswer(a->callConfirmed) : -1;
        });
    return guarded([&] { return answer(m_log.HasCallConfirmed(call, mode, band, qsl)); });
}

// Neither guarded nor shared: the log's number is returned as it is, and an exception from it
// reaches the caller.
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
