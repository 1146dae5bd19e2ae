#pragma once

#include "wsjtx/WsjtxMessages.h"

// What the UDP listener hands over. The contact window takes the status messages, the decode
// filter every decode; both are set on the listener once they exist.
namespace wsjtx {

class StatusReceiver {
public:
    virtual ~StatusReceiver() = default;
    // ContactAffiche: DX call, dial frequency in decimal, Tx mode, report, DX grid,
    // transmitting and decoding as "-1"/"0" (see boolText). An exception thrown here ends the
    // handling of the datagram and is written to the UDP log as a server exception.
    virtual void statusReceived(const StatusMessage &status) = 0;
};

class DecodeReceiver {
public:
    virtual ~DecodeReceiver() = default;
    // Called after the decode's log line is written. The receiver turns the mode character
    // into the mode name, splits the text into words and, when it holds at least two words,
    // filters it (FilterDecode) and builds the tile. An exception thrown here is written to
    // standard output as "ERROR : " and its text; the next message is handled as usual.
    virtual void decodeReceived(const DecodeMessage &decode) = 0;
};

} // namespace wsjtx
