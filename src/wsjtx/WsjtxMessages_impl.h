#pragma once
// Inline part of WsjtxMessages.h: the scanning loop, shared by parseDatagram and the
// listener so that each message takes effect before the next one is read.

#include "wsjtx/Codec.h"

namespace wsjtx {

namespace detail {
Message readMessage(qint32 type, const QString &id, QByteArrayView in, qint32 &cursor);
}

template <typename Handler>
QString forEachMessage(QByteArrayView in, Handler &&handle)
{
    qint32 cursor = 0;
    try {
        while (cursor < in.size()) {
            if (in.size() - cursor < 4)
                return {}; // too short to hold a magic number: the rest is ignored
            if (UnpackUInt32(in, cursor) != Magic)
                continue;
            if (cursor >= in.size())
                continue;
            if (UnpackInt32(in, cursor) != Schema)
                continue;
            if (cursor >= in.size())
                continue;
            const qint32 type = UnpackInt32(in, cursor);
            const QString id = UnpackString(in, cursor);
            handle(detail::readMessage(type, id, in, cursor));
        }
    } catch (const CodecError &error) {
        return error.message();
    }
    return {};
}

} // namespace wsjtx
