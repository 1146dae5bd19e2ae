// libFuzzer target: any bytes as a datagram from WSJT-X. Parsing must never read outside the
// buffer nor fail other than by returning what it read; the log lines of what it read must
// format as one line each, holding no control character, and the Reply to a decode must build.
#include "settings/PlainText.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void checkLine(const QString &line)
{
    for (const QChar c : line)
        if (!IsPlainLineChar(c))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const wsjtx::ParsedDatagram parsed = wsjtx::parseDatagram(datagram);
    for (const wsjtx::Message &message : parsed.messages) {
        if (const auto *d = std::get_if<wsjtx::DecodeMessage>(&message)) {
            checkLine(wsjtx::decodeLine(*d));
            const QStringList words = d->message.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (wsjtx::decodeSentBy(*d, words.value(1)))
                (void)wsjtx::buildReply(wsjtx::replyToDecode(*d));
        } else if (const auto *s = std::get_if<wsjtx::StatusMessage>(&message)) {
            checkLine(wsjtx::statusLine(*s));
        } else if (const auto *q = std::get_if<wsjtx::QsoLoggedMessage>(&message)) {
            checkLine(wsjtx::qsoLoggedLine(*q));
        }
    }
    return 0;
}
