/*
 * Learns about UDP sockets from the kernel's tables under /proc, read afresh at each call. The
 * inode number ties things together: droppedDatagrams matches it with that of an open descriptor,
 * holdersOfPort with the links in the processes' fd directories. What cannot be read is skipped,
 * so an empty list of holders does not prove the port free.
 */
#include "wsjtx/UdpSocketTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

namespace udpsockets {
namespace {

// One line of /proc/net/udp or udp6: sl local_address rem_address st tx:rx
// tr:when retrnsmt uid timeout inode ref pointer drops.
struct Row {
  quint16 localPort = 0;
  quint64 inode = 0;
  quint64 drops = 0;
};

QList<Row> socketRows() {
  QList<Row> rows;
  for (const char *path : {"/proc/net/udp", "/proc/net/udp6"}) {
    QFile table(QString::fromLatin1(path));
    if (!table.open(QIODevice::ReadOnly))
      continue;
    table.readLine(); // the header
    for (QByteArray line = table.readLine(); !line.isEmpty();
         line = table.readLine()) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 13)
        continue;
      Row row;
      // The port is hexadecimal and follows the last colon: 0100007F:08EB gives 2283.
      row.localPort = quint16(
          fields[1].mid(fields[1].lastIndexOf(':') + 1).toUInt(nullptr, 16));
      row.inode = fields[9].toULongLong();
      row.drops = fields[12].toULongLong();
      rows << row;
    }
  }
  return rows;
}

QString programName(const QString &pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  return comm.open(QIODevice::ReadOnly)
             ? QString::fromLocal8Bit(comm.readAll()).trimmed()
             : QString();
}

} // namespace

std::optional<quint64> droppedDatagrams(qintptr socketDescriptor) {
  struct stat info {};
  if (socketDescriptor < 0 || fstat(int(socketDescriptor), &info) != 0 ||
      !S_ISSOCK(info.st_mode))
    return std::nullopt;
  for (const Row &row : socketRows())
    if (row.inode == quint64(info.st_ino))
      return row.drops;
  return std::nullopt;
}

QList<Holder> holdersOfPort(quint16 port) {
  QSet<QString> sockets;
  for (const Row &row : socketRows())
    if (row.localPort == port && row.inode != 0)
      sockets.insert(QStringLiteral("socket:[%1]").arg(row.inode));
  QList<Holder> holders;
  if (sockets.isEmpty())
    return holders;
  const QString self = QString::number(getpid());
  const QString ownName = programName(self);
  const QStringList pids =
      QDir(QStringLiteral("/proc"))
          .entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
  for (const QString &pid : pids) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd :
         fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
      // The link reads socket:[inode], which Qt takes for a relative path and prefixes with the
      // directory; only the part after the last slash can match.
      if (!sockets.contains(QFileInfo(fds.filePath(fd))
                                .symLinkTarget()
                                .section(QLatin1Char('/'), -1)))
        continue;
      const QString name = programName(pid);
      // A process whose name cannot be read is listed with an empty name and not taken for a copy
      // of this program.
      holders << Holder{pid.toLongLong(), name,
                        !name.isEmpty() && name == ownName && pid != self};
      // One entry per process, however many of its descriptors match.
      break;
    }
  }
  return holders;
}

} // namespace udpsockets
