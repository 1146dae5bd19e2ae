/*
 * Hands out one process-wide store of secrets by key, backed by the system keychain unless another
 * one was installed. Both implementations reduce their outcome to the same Result and pass it to
 * the caller's callback. The keychain one builds a job for each call and answers when that job
 * finishes; the in-memory one answers before its method returns, so code placed after a call must
 * cope with either order.
 */
#include "settings/SecretStore.h"

#include <qt6keychain/keychain.h>

namespace {
// Built at the first call, so it is usable whatever order static objects are initialised in.
std::unique_ptr<SecretStore> &storeSlot()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

const QString kService = QStringLiteral("Kelvoran");

// A missing entry sets notFound and also Failure::Other, because it falls into the default case;
// test notFound before choosing a message by failure.
SecretStore::Result resultOf(QKeychain::Job *job)
{
    SecretStore::Result r;
    r.ok = job->error() == QKeychain::NoError;
    r.notFound = job->error() == QKeychain::EntryNotFound;
    if (!r.ok)
        r.error = job->errorString();
    switch (job->error()) {
    case QKeychain::NoError:
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        r.failure = SecretStore::Failure::NoService;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        r.failure = SecretStore::Failure::Denied;
        break;
    default:
        r.failure = SecretStore::Failure::Other;
    }
    return r;
}

// Returns the job not yet started, so the caller can still set its data. `finish` runs before
// `done`, which puts a read's secret into the Result before the caller sees it. The job deletes
// itself after finishing, so its pointer must not be kept.
template <typename JobType>
JobType *startJob(const QString &key, SecretStore::Callback done,
                  std::function<void(JobType *, SecretStore::Result &)> finish = {})
{
    auto *job = new JobType(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done, finish](QKeychain::Job *j) {
        SecretStore::Result r = resultOf(j);
        if (finish)
            finish(static_cast<JobType *>(j), r);
        if (done)
            done(r);
    });
    return job;
}
} // namespace

SecretStore &SecretStore::current()
{
    auto &store = storeSlot();
    if (!store)
        store = std::make_unique<KeychainSecretStore>();
    return *store;
}

// Destroys the previous store, so references from current() do not outlive this call. Installing
// null makes the next current() build a keychain store.
void SecretStore::install(std::unique_ptr<SecretStore> store) { storeSlot() = std::move(store); }

void MemorySecretStore::read(const QString &key, Callback done)
{
    Result r;
    if (!available) {
        r.error = QStringLiteral("No secret service is available");
        r.failure = unavailableAs;
    } else if (auto it = secrets.find(key); it != secrets.end()) {
        r.ok = true;
        r.value = it->second;
    } else {
        r.notFound = true;
        r.error = QStringLiteral("Entry not found");
        r.failure = Failure::Other;
    }
    done(r);
}

void MemorySecretStore::write(const QString &key, const QString &secret, Callback done)
{
    Result r;
    r.ok = available;
    if (available) {
        secrets[key] = secret;
    } else {
        r.error = QStringLiteral("No secret service is available");
        r.failure = unavailableAs;
    }
    done(r);
}

void MemorySecretStore::remove(const QString &key, Callback done)
{
    Result r;
    r.ok = available;
    if (available) {
        // Erasing an absent key does nothing, so removal still reports ok.
        secrets.erase(key);
    } else {
        r.error = QStringLiteral("No secret service is available");
        r.failure = unavailableAs;
    }
    done(r);
}

void KeychainSecretStore::read(const QString &key, Callback done)
{
    auto *job = startJob<QKeychain::ReadPasswordJob>(
        key, std::move(done),
        [](QKeychain::ReadPasswordJob *j, Result &r) { r.value = j->textData(); });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &secret, Callback done)
{
    auto *job = startJob<QKeychain::WritePasswordJob>(key, std::move(done));
    job->setTextData(secret);
    job->start();
}

void KeychainSecretStore::remove(const QString &key, Callback done)
{
    startJob<QKeychain::DeletePasswordJob>(key, std::move(done))->start();
}
