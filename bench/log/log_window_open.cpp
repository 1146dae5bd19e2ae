// The log window as the operator opens it: the whole program is set up as its main() does, on the
// program folder FOLDER (its log), under the platform given (the bench script runs an X server);
// once the main window is painted, Trafic > Log is chosen and the time to the log window's rows
// painted is measured. Beside it, in the same process, a stock QSqlTableModel + QTableView on
// the same log file, from its opening to its rows painted. STOCK_FIRST=1 measures the stock view
// first.
//   bench_log_window_open FOLDER [STOCK_FIRST]
#include "app/KelvoranApp.h"
#include "app/KelvoranApplication.h"
#include "settings/AppPaths.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {
// Waits (in the event loop) for a viewport of an item view holding rows, in a window other than
// `except`, to be painted; returns the milliseconds since `since`.
class RowsPainted : public QObject {
public:
    RowsPainted(const QWidget *except, const QElapsedTimer &since) : m_except(except), m_since(since)
    {
        qApp->installEventFilter(this);
    }
    double wait()
    {
        QTimer::singleShot(120000, &m_loop, [this] { m_loop.exit(1); });
        if (m_loop.exec() != 0)
            return -1;
        return m_ms;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *view = widget ? qobject_cast<QAbstractItemView *>(widget->parentWidget()) : nullptr;
        if (!view || view->viewport() != widget || widget->window() == m_except || !view->model() ||
            view->model()->rowCount() == 0)
            return false;
        m_seen = true;
        // The rows are painted once this paint event is handled.
        QTimer::singleShot(0, this, [this] {
            m_ms = m_since.nsecsElapsed() / 1e6;
            m_loop.exit(0);
        });
        return false;
    }

private:
    const QWidget *m_except;
    QElapsedTimer m_since;
    QEventLoop m_loop;
    bool m_seen = false;
    double m_ms = -1;
};

QWidget *mainWindowOf(const QAction *action)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChildren<QAction *>().contains(const_cast<QAction *>(action)))
            return w;
    return nullptr;
}

double stockView(const QString &log)
{
    QElapsedTimer t;
    t.start();
    double ms = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stock"));
        db.setDatabaseName(log);
        db.open();
        QSqlTableModel model(nullptr, db);
        model.setTable(QStringLiteral("adif"));
        QTableView view;
        view.resize(900, 600);
        RowsPainted painted(nullptr, t);
        model.select();
        view.setModel(&model);
        view.show();
        ms = painted.wait();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stock"));
    return ms;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_log_window_open FOLDER [STOCK_FIRST]\n");
        return 2;
    }
    AppPaths::setBaseDir(QString::fromLocal8Bit(argv[1]));
    const bool stockFirst = argc > 2 && QByteArray(argv[2]) == "1";
    KelvoranApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvoran"));
    const QString log = AppPaths::file(QStringLiteral("sqlite/log.sqlite"));

    double stock = -1;
    if (stockFirst)
        stock = stockView(log);
    KelvoranApp kelvoran;
    kelvoran.createWindows();
    kelvoran.showMainWindow();
    QAction *menuLog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!menuLog)
            menuLog = w->findChild<QAction *>(QStringLiteral("MenuLog"));
    if (!menuLog) {
        std::fprintf(stderr, "no Trafic > Log action\n");
        return 1;
    }
    // The main window painted and the start's own work done before the choice.
    QEventLoop settle;
    QTimer::singleShot(3000, &settle, &QEventLoop::quit);
    settle.exec();
    QElapsedTimer t;
    t.start();
    RowsPainted painted(mainWindowOf(menuLog), t);
    menuLog->trigger();
    const double program = painted.wait();
    if (!stockFirst)
        stock = stockView(log);
    std::printf("menu_to_rows_ms %.1f stock_rows_ms %.1f\n", program, stock);
    return 0;
}
