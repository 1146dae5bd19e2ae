// libFuzzer target: any bytes as a datagram from WSJT-X. Parsing must never read outside the
// buffer nor fail other than by returning what it read; the log lines of what it read must
// format, and the reply reading of a decode line must convert or throw KelvoranError.
#include "settings/KelvoranError.h"
#include "wsjtx/UdpLog.h"
#include "wsjtx/WsjtxMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView datagram(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const wsjtx::ParsedDatagram parsed = wsjtx::parseDatagram(datagram);
    for (const wsjtx::Message &message : parsed.messages) {
        if (const auto *d = std::get_if<wsjtx::DecodeMessage>(&message)) {
            const QString line = wsjtx::decodeLine(*d, QLocale::c());
            const QStringList words = wsjtx::logWords(line);
            if (wsjtx::decodeLineHasCall(line, words.value(8))) {
                try {
                    wsjtx::buildReply(wsjtx::replyFromDecodeLine(line, QLocale::c()));
                } catch (const KelvoranError &) {
                }
            }
        } else if (const auto *s = std::get_if<wsjtx::StatusMessage>(&message)) {
            (void)wsjtx::statusLine(*s);
        } else if (const auto *q = std::get_if<wsjtx::QsoLoggedMessage>(&message)) {
            (void)wsjtx::qsoLoggedLine(*q, QLocale::c());
        }
    }
    return 0;
}
