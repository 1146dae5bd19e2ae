#include "wsjtx/TFUDP.h"

#include "wsjtx/WsjtxLink.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

TFUDP::TFUDP(WsjtxLink &link, QWidget *parent) : QWidget(parent), m_link(link)
{
    setObjectName(QStringLiteral("FUDP"));
    setWindowTitle(QStringLiteral("UDP"));
    resize(470, 192);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A flood of messages keeps the newest lines only, as the link's own log does.
    Memo1->setMaximumBlockCount(WsjtxLink::MaxLogLines);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    // The lines written before the window existed (the server's start).
    for (const QString &line : m_link.logLines())
        Memo1->appendPlainText(line);
    // A burst of decodes is written in one edit when the event loop turns: the memo lays out
    // its new lines once rather than after each of them.
    m_flush = new QTimer(this);
    m_flush->setSingleShot(true);
    m_flush->setInterval(0);
    connect(m_flush, &QTimer::timeout, this, &TFUDP::flushLines);
    connect(&m_link, &WsjtxLink::logLineAdded, this, [this](const QString &line) {
        m_pending.append(line);
        if (!m_flush->isActive())
            m_flush->start();
    });
    connect(&m_link, &WsjtxLink::logCleared, this, [this] {
        m_pending.clear();
        m_flush->stop();
        Memo1->clear();
    });
}

void TFUDP::flushLines()
{
    if (m_pending.isEmpty())
        return;
    // Only the newest lines can stay in the memo.
    if (m_pending.size() > WsjtxLink::MaxLogLines)
        m_pending.remove(0, m_pending.size() - WsjtxLink::MaxLogLines);
    QTextCursor edit(Memo1->document());
    edit.beginEditBlock();
    for (const QString &line : std::as_const(m_pending))
        Memo1->appendPlainText(line);
    edit.endEditBlock();
    m_pending.clear();
}

TFUDP::~TFUDP() = default;

void TFUDP::sentToWsjtxFreeText(const QString &text) { m_link.sentToWsjtxFreeText(text); }

void TFUDP::sentWsjtxMT4(const QString &call) { m_link.sentWsjtxMT4(call); }
