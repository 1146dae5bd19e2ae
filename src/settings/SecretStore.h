#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

// Where the HamQTH password lives: the desktop secret store in the program, an in-memory one in
// tests. Every operation answers through its callback, on the GUI thread, once the store has
// answered; nothing waits for it.
class SecretStore {
public:
    // What kind of failure: the operator's message is chosen by it, the store's own text
    // (`error`) follows as its detail.
    enum class Failure { None, NoService, Denied, Other };
    struct Result {
        bool ok = false;
        QString value;  // the secret, for reads
        QString error;  // why it failed, never the secret
        bool notFound = false;
        Failure failure = Failure::None;
    };
    using Callback = std::function<void(const Result &)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString &key, Callback done) = 0;
    virtual void write(const QString &key, const QString &secret, Callback done) = 0;
    virtual void remove(const QString &key, Callback done) = 0;

    // The program's store; tests install their own.
    static SecretStore &current();
    static void install(std::unique_ptr<SecretStore> store);
};

class MemorySecretStore : public SecretStore {
public:
    void read(const QString &key, Callback done) override;
    void write(const QString &key, const QString &secret, Callback done) override;
    void remove(const QString &key, Callback done) override;

    bool available = true;
    Failure unavailableAs = Failure::NoService; // how a store that is not available fails
    std::map<QString, QString> secrets;
};

// qtkeychain, service "Kelvoran", one entry per station callsign.
class KeychainSecretStore : public SecretStore {
public:
    void read(const QString &key, Callback done) override;
    void write(const QString &key, const QString &secret, Callback done) override;
    void remove(const QString &key, Callback done) override;
};
