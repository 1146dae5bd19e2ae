/*
 * Fetches three files over the network one at a time, turns them into new tables on a worker
 * thread and installs them from the GUI thread. start() reads the settings and asks for the first
 * file; downloaded() checks each reply, keeps its body in m_downloads and asks for the next, the
 * third leading to build(). The worker's end calls built(), which commits or discards the result.
 * m_step tells which stage a run is in, and Idle means that a new one may start. Failures go
 * through fail(), which resets the state before it tells the listener.
 */
#include "online/ReferenceUpdate.h"

#include "online/ReplyLimits.h"
#include "refdata/RefDataBuild.h"

#include "settings/AppPaths.h"
#include "settings/Captions.h"
#include "settings/SafeFile.h"
#include "settings/IniFile.h"
#include "settings/KelvoranError.h"
#include "settings/Settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {
const QString Section = QStringLiteral("RefData");

QUrl urlOr(const IniFile &config, const char *key, const char *fallback)
{
    // The default covers a missing key, and the test after trimmed() covers a key that is present
    // but blank, which also gives the fallback.
    const QString text = config.readText(Section, QLatin1String(key), QLatin1String(fallback)).trimmed();
    return QUrl(text.isEmpty() ? QLatin1String(fallback) : text);
}

// A text of section [RefData] of the language file, its %1, %2... filled with `args`; the
// English text when no language file has the key.
QString told(const QString &key, const QString &english, const QStringList &args = {})
{
    return RefData::FillText(Captions(Section).text(key, english), args);
}

QString stepName(ReferenceUpdate::Step step)
{
    switch (step) {
    case ReferenceUpdate::Step::Country:
        return told(QStringLiteral("NPays"), QStringLiteral("country file"));
    case ReferenceUpdate::Step::Lotw:
        return told(QStringLiteral("NLotw"), QStringLiteral("LoTW user list"));
    case ReferenceUpdate::Step::Eqsl:
        return told(QStringLiteral("NEqsl"), QStringLiteral("eQSL member list"));
    default:
        return QString();
    }
}

qint64 maxBytes(ReferenceUpdate::Step step)
{
    return step == ReferenceUpdate::Step::Country ? replylimits::kCountryFile
           : step == ReferenceUpdate::Step::Lotw  ? replylimits::kLotwList
                                                  : replylimits::kEqslList;
}

QString cancelledText() { return told(QStringLiteral("EAnnule"), QStringLiteral("Cancelled")); }
} // namespace

// Reads the language file when there is a key, so it belongs on the GUI thread; the worker only
// fills the fields.
QString ReferenceUpdate::Failure::text() const
{
    return key.isEmpty() ? english : told(key, english, args);
}

ReferenceSettings ReferenceSettings::read()
{
    const IniFile config = openConfig();
    ReferenceSettings s;
    s.countryUrl = urlOr(config, "CountryUrl", kDefaultCountryUrl);
    s.lotwUrl = urlOr(config, "LotwUrl", kDefaultLotwUrl);
    s.eqslUrl = urlOr(config, "EqslUrl", kDefaultEqslUrl);
    s.weekly = config.readBool(Section, QStringLiteral("Weekly"), false);
    s.lastUpdate = QDate::fromString(config.readText(Section, QStringLiteral("LastUpdate"), QString()), Qt::ISODate);
    // qMax keeps this and the timeout at 1 or more: a LotwDays of 0 or -5 becomes 1.
    s.lotwDays = qMax(1, config.readInt(Section, QStringLiteral("LotwDays"), 365));
    s.timeoutMs = qMax(1, config.readInt(Section, QStringLiteral("TimeoutMs"), 600000));
    return s;
}

// timeoutMs is read by read() but not written here. An invalid lastUpdate is stored as an empty
// text, which read() turns back into an invalid date.
void ReferenceSettings::write() const
{
    IniFile config = openConfig();
    config.beginUpdate();
    config.writeText(Section, QStringLiteral("CountryUrl"), countryUrl.toString());
    config.writeText(Section, QStringLiteral("LotwUrl"), lotwUrl.toString());
    config.writeText(Section, QStringLiteral("EqslUrl"), eqslUrl.toString());
    config.writeBool(Section, QStringLiteral("Weekly"), weekly);
    config.writeText(Section, QStringLiteral("LastUpdate"), lastUpdate.toString(Qt::ISODate));
    config.writeInt(Section, QStringLiteral("LotwDays"), lotwDays);
    config.endUpdate();
}

bool ReferenceSettings::dueOn(const QDate &today) const
{
    // With the last update on the 1st, the 7th is not due (6 days) and the 8th is (7 days). A date
    // in the future, as after a clock was set back, counts as due; otherwise daysTo() would be
    // negative and hold the schedule until a week past that date.
    return weekly && (!lastUpdate.isValid() || lastUpdate.daysTo(today) >= 7 || lastUpdate > today);
}

ReferenceUpdate::ReferenceUpdate(QNetworkAccessManager *manager, QObject *parent, const QString &baseDir)
    : QObject(parent), m_manager(manager), m_baseDir(baseDir)
{
}

ReferenceUpdate::~ReferenceUpdate()
{
    if (m_reply)
        m_reply->abort();
    // The worker's lambda writes into m_prepared and m_buildError, so these members must outlive
    // it.
    if (m_worker) {
        // The build cannot be interrupted; its files are thrown away.
        m_worker->wait();
        delete m_worker;
        RefData::DiscardUpdate(m_prepared);
    }
}

void ReferenceUpdate::start()
{
    if (running())
        return;
    // Read once per run, so a change of the settings counts from the next start. m_acceptLosses is
    // not reset with the flags below, since startAcceptingLosses() sets it just before calling.
    m_settings = ReferenceSettings::read();
    m_downloads = {};
    m_cancelled = false;
    m_refusedForLosses = false;
    download(Step::Country);
}

void ReferenceUpdate::startAcceptingLosses()
{
    if (running())
        return;
    m_acceptLosses = true;
    start();
}

void ReferenceUpdate::cancel()
{
    if (!running())
        return;
    // Set before abort(), which can emit finished() before it returns: downloaded() must already
    // see the cancel.
    m_cancelled = true;
    if (m_reply) {
        m_reply->abort(); // finishes the reply, which reports the cancel
    } else if (!m_worker) {
        fail(cancelledText());
    }
    // While building, the result is thrown away when the worker ends.
}

void ReferenceUpdate::download(Step step)
{
    m_step = step;
    const QUrl url = step == Step::Country ? m_settings.countryUrl : step == Step::Lotw ? m_settings.lotwUrl : m_settings.eqslUrl;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    replylimits::apply(reply, maxBytes(step), m_settings.timeoutMs);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, step](qint64 received, qint64 total) { emit progress(step, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloaded(reply); });
    emit progress(step, 0, -1);
}

void ReferenceUpdate::downloaded(QNetworkReply *reply)
{
    // The reply is still emitting finished() and is read below, so it can only go once control is
    // back in the event loop.
    reply->deleteLater();
    m_reply = nullptr;
    const QString what = stepName(m_step);
    // The order of the checks matters: a cancel and a breached limit both end in abort() and so in
    // OperationCanceledError, which further down would be told as no answer from the server.
    if (m_cancelled)
        return fail(cancelledText());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString host = reply->url().host().isEmpty() ? reply->url().toString() : reply->url().host();
    switch (replylimits::breachOf(reply)) {
    case replylimits::Breach::TooLarge:
        return fail(told(QStringLiteral("ETropGros"), QStringLiteral("%1 (%2): the file is larger than %3 MB, the download is stopped and nothing is changed"),
                         {what, host, QString::number(maxBytes(m_step) / (1024 * 1024))}));
    case replylimits::Breach::TooSlow:
        // Rounded up to whole seconds: 1500 ms is told as 2 s, and 1 ms as 1 s rather than 0.
        return fail(told(QStringLiteral("ETropLong"), QStringLiteral("%1 (%2): the download is still incomplete after %3 s, stopped, nothing is changed"),
                         {what, host, QString::number((m_settings.timeoutMs + 999) / 1000)}));
    case replylimits::Breach::None:
        break;
    }
    if (reply->error() != QNetworkReply::NoError) {
        if (reply->error() == QNetworkReply::OperationCanceledError)
            return fail(told(QStringLiteral("ESansReponse"), QStringLiteral("%1 (%2): no answer from the server"), {what, host}));
        if (status >= 400)
            return fail(told(QStringLiteral("EServeur"), QStringLiteral("%1 (%2): the server answered %3 %4"),
                             {what, host, QString::number(status),
                              reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()}));
        // Qt's own text, in the interface language through Qt's translations.
        return fail(told(QStringLiteral("EReseau"), QStringLiteral("%1 (%2): %3"), {what, host, reply->errorString()}));
    }
    // A missing Content-Length reads as 0 and skips the comparison. With 5000 bytes announced and
    // 4200 received, the file is refused before it can reach the build.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    QByteArray body = reply->readAll();
    if (announced > 0 && body.size() < announced)
        return fail(told(QStringLiteral("ETronque"), QStringLiteral("%1: the download is cut short (%2 of %3 bytes)"),
                         {what, QString::number(body.size()), QString::number(announced)}));
    switch (m_step) {
    case Step::Country:
        m_downloads.countryCsv = std::move(body);
        return download(Step::Lotw);
    case Step::Lotw:
        m_downloads.lotw = std::move(body);
        return download(Step::Eqsl);
    case Step::Eqsl:
        m_downloads.eqsl = std::move(body);
        return build();
    default:
        return;
    }
}

void ReferenceUpdate::build()
{
    m_step = Step::Building;
    emit progress(Step::Building, 0, -1);
    const QString base = m_baseDir.isEmpty() ? AppPaths::baseDir() : m_baseDir;
    m_buildError.clear();
    RefData::UpdateRules rules;
    // The acceptance serves this one build: it travels in rules, copied into the lambda, and the
    // member is cleared for the next run.
    rules.acceptLosses = m_acceptLosses;
    m_acceptLosses = false;
    // While the worker runs, m_downloads, m_prepared and m_buildError belong to it. The GUI thread
    // must not touch them until built(), which is why cancel() then only sets m_cancelled.
    m_worker = QThread::create([this, base, rules] {
        // Only the failure's parts here: its text is read from the language file on the GUI thread.
        try {
            m_prepared = RefData::PrepareUpdate(m_downloads, base, rules);
        } catch (const RefData::BuildError &e) {
            m_buildError = {e.key(), e.message(), e.args()};
        } catch (const FileWriteError &e) {
            m_buildError = {QStringLiteral("EEcriture"), e.message(), {e.path(), e.reason()}};
        } catch (const KelvoranError &e) {
            m_buildError = {QString(), e.message(), {}};
        } catch (const std::exception &e) {
            m_buildError = {QString(), QString::fromLocal8Bit(e.what()), {}};
        }
    });
    // This object lives on the GUI thread, so the signal from the worker's thread is queued and
    // built() runs there.
    connect(m_worker, &QThread::finished, this, &ReferenceUpdate::built);
    m_worker->start(QThread::LowPriority);
}

void ReferenceUpdate::built()
{
    m_worker->deleteLater();
    m_worker = nullptr;
    m_downloads = {};
    if (!m_buildError.isEmpty()) {
        // Set only for the refusal that startAcceptingLosses() can override; a cancelled run does
        // not offer it.
        m_refusedForLosses = m_buildError.key == QLatin1String(RefData::ShrinkKey) && !m_cancelled;
        return fail(m_buildError.text());
    }
    // cancel() runs on this same thread, so it cannot come between this test and the commit.
    if (m_cancelled) {
        RefData::DiscardUpdate(m_prepared);
        return fail(cancelledText());
    }
    try {
        RefData::CommitUpdate(m_prepared);
    } catch (const RefData::BuildError &e) {
        return fail(Failure{e.key(), e.message(), e.args()}.text());
    } catch (const KelvoranError &e) {
        return fail(e.message());
    }
    try {
        IniFile config = openConfig();
        config.writeText(Section, QStringLiteral("LastUpdate"), QDate::currentDate().toString(Qt::ISODate));
    } catch (const KelvoranError &) {
        // The data is in place; the date of the schedule is only a convenience.
    }
    // Idle before the signal, so that a slot connected to finished() can start a new run.
    m_step = Step::Idle;
    emit finished(true, told(QStringLiteral("LResume"), QStringLiteral("%1 prefixes, %2 calls"),
                             {QString::number(m_prepared.patterns), QString::number(m_prepared.calls)}));
}

void ReferenceUpdate::fail(const QString &message)
{
    m_step = Step::Idle;
    // An acceptance given for a run that ended before build() must not pass to the next start().
    m_acceptLosses = false;
    m_downloads = {};
    emit finished(false, message);
}
