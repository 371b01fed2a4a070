#include "service/token_store.h"

#include "background/detached_task.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// The credential store's service name for Zarnu's entries.
const QString keychainService = QStringLiteral("Zarnu");

// Runs a credential-store job on `entry` to its end. The job stays owned by the caller: an
// automatic deletion could come before the caller reads the answer.
QCoro::Task<void> run(QKeychain::Job& job, const QString& entry) {
    job.setAutoDelete(false);
    job.setKey(entry);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

TokenStore::TokenStore(QString entry, QObject* parent)
    : QObject(parent), m_entry(std::move(entry)) {}

void TokenStore::noStore(const QString& why) {
    if (m_sessionOnly)
        return;
    // The reason comes from the store, never with the token in it.
    qWarning().noquote() << "No credential store for the access token; it lasts for this session "
                            "only:"
                         << why;
    m_sessionOnly = true;
    emit sessionOnlyChanged();
}

QCoro::Task<void> TokenStore::load() {
    QPointer<TokenStore> self(this);
    const std::unique_ptr<QKeychain::ReadPasswordJob> job(
        new QKeychain::ReadPasswordJob(keychainService));
    co_await run(*job, m_entry);
    if (!self)
        co_return;
    if (job->error() == QKeychain::NoError) {
        const QString stored = job->textData();
        if (stored != m_token) {
            m_token = stored;
            emit tokenChanged();
        }
    } else if (job->error() != QKeychain::EntryNotFound) {
        noStore(job->errorString());
    }
}

void TokenStore::setToken(const QString& token) {
    startDetached(store(token.trimmed()), QStringLiteral("Storing the token failed"));
}

QCoro::Task<void> TokenStore::store(QString token) {
    QPointer<TokenStore> self(this);
    if (token != m_token) {
        m_token = token;
        emit tokenChanged();
    }
    std::unique_ptr<QKeychain::Job> job;
    if (token.isEmpty()) {
        job.reset(new QKeychain::DeletePasswordJob(keychainService));
    } else {
        auto* write = new QKeychain::WritePasswordJob(keychainService);
        write->setTextData(token);
        job.reset(write);
    }
    co_await run(*job, m_entry);
    if (!self)
        co_return;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        noStore(job->errorString());
}
