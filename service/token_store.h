#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// The user's Hugging Face access token, for private or rate-limited Spaces. It is kept in the
// platform's credential store (Secret Service, Credential Manager, Keychain), never in the
// settings file and never in the log. Without a credential store it lasts for the session only,
// and says so.
class TokenStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY tokenChanged)
    // True when there is no credential store to keep the token in.
    Q_PROPERTY(bool sessionOnly READ sessionOnly NOTIFY sessionOnlyChanged)

public:
    // `entry` names the token in the credential store.
    explicit TokenStore(QString entry, QObject* parent = nullptr);

    // Reads the stored token; afterwards token() holds it (empty when none is stored).
    QCoro::Task<void> load();
    // Stores a token, or forgets it when `token` is empty. The new token holds at once.
    Q_INVOKABLE void setToken(const QString& token);
    QCoro::Task<void> store(QString token);

    QString token() const { return m_token; }
    bool hasToken() const { return !m_token.isEmpty(); }
    bool sessionOnly() const { return m_sessionOnly; }

signals:
    void tokenChanged();
    void sessionOnlyChanged();

private:
    void noStore(const QString& why);

    QString m_entry;
    QString m_token;
    bool m_sessionOnly = false;
};
