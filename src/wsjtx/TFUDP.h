#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QTimer;
class WsjtxLink;

// The UDP log window: shows the link's log, one line per message, and is cleared with it.
class TFUDP : public QWidget {
    Q_OBJECT
public:
    explicit TFUDP(WsjtxLink &link, QWidget *parent = nullptr);
    ~TFUDP() override;

    WsjtxLink &link() const { return m_link; }

    // Messages to WSJT-X through the link (see WsjtxLink); both throw KelvoranError on failure.
    void sentToWsjtxFreeText(const QString &text);
    void sentWsjtxMT4(const QString &call);

private:
    void flushLines();

    WsjtxLink &m_link;
    QPlainTextEdit *Memo1;
    QStringList m_pending; // lines of the link not yet in the memo
    QTimer *m_flush;
};
