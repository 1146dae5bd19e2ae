#include "alert/AlertBoard.h"

#include "settings/ColorTexts.h"

AlertBoard::AlertBoard(TilePlanner &planner, Hooks hooks, const Clock *clock)
    : m_planner(planner),
      m_hooks(std::move(hooks)),
      m_filter(m_hooks.onlyCQ, m_hooks.stationCall,
               [this](const QString &first, const QString &call, const QString &mode, const QString &third, int left,
                      int) { Decodage(first, call, mode, third, left); }),
      m_clearing(clock)
{
}

void AlertBoard::decodeReceived(const wsjtx::DecodeMessage &decode)
{
    handleDecode(decode.mode, decode.message, decode.snr);
}

void AlertBoard::handleDecode(const QString &modeCode, const QString &message, int snr)
{
    const QString mode = ModeFromCode(modeCode);
    const auto roles = RolesFromWords(DecodeWords(message));
    if (!roles)
        return;
    m_filter.FilterDecode(roles->first, roles->call, mode, roles->third, snr);
}

void AlertBoard::Decodage(const QString &first, const QString &call, const QString &mode, const QString &third,
                          int left)
{
    auto text = [](const std::function<QString()> &f) { return f ? f() : QString(); };
    const TilePlanner::Context context{text(m_hooks.frequency), text(m_hooks.languageCode),
                                       text(m_hooks.stationCall)};
    const TilePlan plan = m_planner.plan(first, call, mode, third, left, context, ColorTexts::instance());
    if (plan.appendHeardLocator && m_hooks.appendHeardLocator)
        m_hooks.appendHeardLocator(plan.call, plan.third);
    if (plan.answerToMe && m_hooks.answerToMe)
        m_hooks.answerToMe(plan.call, plan.third);
    if (m_hooks.draw)
        m_hooks.draw(plan);
}

QString AlertBoard::Timer1Timer(const QString &contactMode)
{
    if (m_clearing.tick(contactMode)) {
        if (m_hooks.clear)
            m_hooks.clear();
        m_filter.resetTileLeft();
    }
    return m_clearing.secondText();
}
