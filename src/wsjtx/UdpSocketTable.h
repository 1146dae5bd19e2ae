#pragma once

#include <QList>
#include <QString>
#include <optional>

// What the system tells about UDP sockets (Linux's /proc; elsewhere nothing).
namespace udpsockets {

// Datagrams the system dropped for this socket because its receive buffer was
// full: the program never sees them. nullopt where the system does not tell.
std::optional<quint64> droppedDatagrams(qintptr socketDescriptor);

// A program holding a UDP socket on a port, as far as this user may see (this
// process too).
struct Holder {
  qint64 pid = 0;
  QString name; // the program's name as the system knows it
  bool thisProgram =
      false; // another copy of this very program (not this process)
};
QList<Holder> holdersOfPort(quint16 port);

} // namespace udpsockets
