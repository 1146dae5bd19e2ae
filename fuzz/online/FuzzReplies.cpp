// Feeds arbitrary bytes to the readers of what the network sends: the session and look-up
// replies of the HamQTH service (applied to the window's panels) and the spot list.
#include "online/HamQthWire.h"
#include "online/WebPages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const hamqth::SessionReply session = hamqth::parseSessionReply(bytes);
    (void)session;
    hamqth::InfoPanels panels;
    const hamqth::LookupReply reply = hamqth::parseLookupReply(bytes);
    hamqth::applyReply(panels, reply);
    hamqth::tuCaption(QString::fromUtf8(bytes.left(64)));
    const QList<QStringList> spots = webpages::parseSpots(bytes);
    (void)spots;
    return 0;
}
