#include "wsjtx/TFUDP.h"

#include "wsjtx/WsjtxLink.h"

#include <QPlainTextEdit>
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
    connect(&m_link, &WsjtxLink::logLineAdded, Memo1, &QPlainTextEdit::appendPlainText);
    connect(&m_link, &WsjtxLink::logCleared, Memo1, &QPlainTextEdit::clear);
}

TFUDP::~TFUDP() = default;

void TFUDP::sentToWsjtxFreeText(const QString &text) { m_link.sentToWsjtxFreeText(text); }

void TFUDP::sentWsjtxMT4(const QString &call) { m_link.sentWsjtxMT4(call); }
