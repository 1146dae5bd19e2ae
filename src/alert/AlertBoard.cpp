/*
 * Turns decodes into tile plans and hands them on by signal. A decode passes from decodeReceived,
 * which drops repeats from outside the shown period, to handleDecode, which splits the text into
 * roles and filters them, then to Decodage, which asks the planner and does the side effects
 * before tileReady. The filter and the planner work with the state last told by the setters, so
 * that has to be current before a decode arrives.
 */
#include "alert/AlertBoard.h"

#include "alert/DecodeText.h"
#include "settings/Clock.h"
#include "settings/ColorTexts.h"

AlertBoard::AlertBoard(TilePlanner &planner, Hooks hooks, const Clock *clock, QObject *parent)
    : QObject(parent), m_planner(planner), m_hooks(std::move(hooks)), m_clock(clock), m_clearing(clock)
{
}

void AlertBoard::decodeReceived(const wsjtx::DecodeMessage &decode)
{
    if (!decode.isNew && !inShownPeriod(decode.time))
        return;
    handleDecode(decode.mode, decode.message);
}

bool AlertBoard::inShownPeriod(quint32 msecsSinceMidnight) const
{
    const Clock &clock = m_clock ? *m_clock : Clock::current();
    const QDateTime now = clock.nowUtc();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const auto shownStart = m_clearing.shownPeriodStartMs(m_mode, nowMs);
    if (!shownStart)
        return true;
    qint64 decodeMs = QDateTime(now.date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + msecsSinceMidnight;
    // At 00:00:10 a decode stamped 23:59:45 comes out almost a day ahead, and taking a day off
    // puts it 25 s back. Up to 60 s ahead still counts as today.
    if (decodeMs > nowMs + 60000)
        decodeMs -= 86400000; // a decode of yesterday, heard just after midnight
    return decodeMs >= *shownStart;
}

void AlertBoard::handleDecode(const QString &modeCode, const QString &message)
{
    const QString mode = ModeFromCode(modeCode);
    const auto roles = RolesFromWords(DecodeWords(message));
    if (!roles)
        return;
    // Kept in a member because Decodage gets only the roles, yet puts the whole message into the
    // plan.
    m_decodeText = message;
    if (FilterDecode(roles->first, roles->call, m_onlyCQ, m_stationCall))
        Decodage(roles->first, roles->call, mode, roles->third);
}

void AlertBoard::Decodage(const QString &first, const QString &call, const QString &mode, const QString &third)
{
    const TilePlanner::Context context{m_frequency, m_hooks.languageCode ? m_hooks.languageCode() : QString(),
                                       m_stationCall};
    TilePlan plan;
    try {
        plan = m_planner.plan(first, call, mode, third, context, ColorTexts::instance());
    } catch (const UnknownPrefix &) {
        return; // no entity: no tile (the decode's line in the UDP window is all it leaves)
    }
    plan.decode = m_decodeText;
    if (plan.appendHeardLocator && m_hooks.appendHeardLocator)
        m_hooks.appendHeardLocator(plan.call, plan.heardLocator);
    if (plan.answerToMe && m_answers)
        m_answers->answerToMe(plan.call, plan.third);
    emit tileReady(plan);
}

void AlertBoard::Timer1Timer()
{
    if (m_clearing.tick(m_mode))
        emit cleared();
}
