#pragma once

#include "refdata/ReferenceInstall.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QThread;

// Section [RefData] of the configuration file: where the reference data is downloaded from and
// when. Read at each use; written by the preferences window.
struct ReferenceSettings {
    QUrl countryUrl; // CountryUrl: the country file in CSV form
    QUrl lotwUrl;    // LotwUrl: the LoTW user activity list
    QUrl eqslUrl;    // EqslUrl: the eQSL authenticity-guaranteed members
    bool weekly = false;  // Weekly: update by itself once a week (off unless the operator turns it on)
    QDate lastUpdate;     // LastUpdate: the day of the last successful update
    int lotwDays = 365;   // LotwDays: a LoTW user counts when the last upload is this recent
    int timeoutMs = 600000; // TimeoutMs: a download not complete this long after it was asked fails (the
                            // LoTW list is tens of megabytes: ten minutes leave room for a slow line)

    static ReferenceSettings read();
    void write() const;
    // True when the weekly schedule is on and the last update is a week old or more.
    bool dueOn(const QDate &today) const;
};

inline constexpr const char *kDefaultCountryUrl = "https://www.country-files.com/cty/cty.csv";
inline constexpr const char *kDefaultLotwUrl = "https://lotw.arrl.org/lotw-user-activity.csv";
inline constexpr const char *kDefaultEqslUrl = "https://www.eqsl.cc/qslcard/DownloadedFiles/AGMemberList.txt";

// "Update reference data": downloads the three files one after the other (never waiting on the
// GUI thread), builds the new tables on a worker thread, then puts them in place. A failure at
// any step, or Cancel, leaves the previous files as they were.
class ReferenceUpdate : public QObject {
    Q_OBJECT
public:
    enum class Step { Idle, Country, Lotw, Eqsl, Building };

    // `baseDir` empty: the program's directory.
    explicit ReferenceUpdate(QNetworkAccessManager *manager, QObject *parent = nullptr, const QString &baseDir = {});
    ~ReferenceUpdate() override;

    bool running() const { return m_step != Step::Idle; }
    Step step() const { return m_step; }

    // The last update failed only because its country file loses too many entities or prefixes
    // (RefData::MaxLostPercent): startAcceptingLosses() installs it anyway.
    bool refusedForLosses() const { return m_refusedForLosses; }

public slots:
    void start(); // ignored while one runs
    void startAcceptingLosses();
    void cancel();

signals:
    // Bytes of the current download (total -1 when the server does not say).
    void progress(ReferenceUpdate::Step step, qint64 received, qint64 total);
    // ok false: `message` says why (in the interface language); nothing changed.
    void finished(bool ok, const QString &message);

private:
    void download(Step step);
    void downloaded(QNetworkReply *reply);
    void build();
    void built();
    void fail(const QString &message);

    QNetworkAccessManager *m_manager;
    QString m_baseDir;
    ReferenceSettings m_settings;
    Step m_step = Step::Idle;
    QPointer<QNetworkReply> m_reply;
    QThread *m_worker = nullptr;
    RefData::Downloads m_downloads;
    RefData::PreparedUpdate m_prepared;
    // A failure of the build, told in the operator's language (RefData::BuildError's key).
    struct Failure {
        QString key; // empty: `english` is told as it is
        QString english;
        QStringList args;
        bool isEmpty() const { return english.isEmpty(); }
        void clear() { *this = {}; }
        QString text() const;
    };
    Failure m_buildError;
    bool m_cancelled = false;
    bool m_acceptLosses = false;
    bool m_refusedForLosses = false;
};
