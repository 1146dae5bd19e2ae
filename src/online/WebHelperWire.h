#pragma once

#include <QByteArray>
#include <QList>

// The lines between the program and its web page helper (kelvoran-web), one message a line:
// a word, a space, and the argument percent-encoded so that it holds no space or line end.
//   program -> helper: "load URL", "zoom FACTOR", "size WIDTH HEIGHT"
//   helper -> program: "url URL", "title TEXT", "loaded 1|0", "zoom FACTOR"
namespace webhelper {

inline QByteArray line(const QByteArray &word, const QByteArray &argument)
{
    return word + ' ' + argument.toPercentEncoding() + '\n';
}

// The complete lines at the front of buffer, taken out of it; a partial line stays for the
// next read. Each line is split into its word and its decoded argument.
struct Message {
    QByteArray word;
    QByteArray argument;
};

inline QList<Message> takeMessages(QByteArray &buffer)
{
    QList<Message> messages;
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QByteArray text = buffer.left(end).trimmed();
        buffer.remove(0, end + 1);
        const qsizetype space = text.indexOf(' ');
        if (text.isEmpty())
            continue;
        messages.append(space < 0 ? Message{text, {}}
                                  : Message{text.left(space), QByteArray::fromPercentEncoding(text.mid(space + 1))});
    }
    return messages;
}

} // namespace webhelper
